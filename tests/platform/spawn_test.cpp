/*
 * Tests dos_spawn_wait, which runs a host program named by a DOS path on the fixture's drive map
 * and returns its exit status, or -1 for the names it cannot run. SetUp maps C: and D: to the host
 * directories c and d and makes D: current. script writes /bin/sh scripts with or without the
 * execute bit. The tests cover the directory and environment the program gets, the order in which
 * extensions are tried, and batch files handed to the COMSPEC interpreter.
 */
#include "disk_fixture.h"

#include <sys/stat.h>

using namespace platform;

namespace {

class SpawnTest : public DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        c = drive('C', "c");
        d = drive('D', "d");
        dos_setdrive(4, nullptr);
    }
    static void script(const std::filesystem::path& path, const std::string& body,
                       bool executable) {
        write_file(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), executable ? 0755 : 0644);
    }
    std::filesystem::path c, d;
};

} // namespace

TEST_F(SpawnTest, RunsInTheCurrentDirectoryAndReturnsTheExitStatus) {
    std::filesystem::create_directories(c / "Games" / "Prod");
    std::filesystem::copy_file(SPAWN_PROBE, c / "Games" / "Prod" / "probe.exe");
    ASSERT_EQ(dos_chdir("C:\\GAMES\\PROD"), 0);
    dos_setdrive(3, nullptr);
    // The probe's argv[0] is the second argument as given, and its working directory is the host
    // path of the DOS current directory. DOS_DRIVE_C holds C:'s host root, and the upper-case DOS
    // names match the mixed-case host names.
    EXPECT_EQ(dos_spawn_wait("C:\\GAMES\\PROD\\PROBE", "C:\\GAMES\\PROD\\PROBE.EXE"), 7);
    const std::string c_root = std::filesystem::canonical(c).string();
    EXPECT_EQ(read_file(c / "Games" / "Prod" / "probe.txt"),
              "C:\\GAMES\\PROD\\PROBE.EXE\n" + c_root + "/Games/Prod\n" + c_root + "\n");
}

TEST_F(SpawnTest, TriesComExeAndBatInTurn) {
    script(d / "first.com", "exit 1\n", true);
    script(d / "first.exe", "exit 2\n", true);
    script(d / "second.exe", "exit 3\n", true);
    write_file(d / "third.bat", "exit 4\n");
    script(d / "fourth.exe", "exit 5\n", false);
    script(d / "fourth.bat", "exit 6\n", false);
    struct Case {
        const char* name;
        int status;
    };
    // Traced: FIRST finds .com before .exe, and THIRD runs its batch file without an execute bit.
    // fourth skips the non-executable .exe for the .bat. FOURTH.EXE named outright fails, as do a
    // missing name, an empty name, a path climbing above the drive and an unmapped drive.
    const Case cases[] = {{"FIRST", 1},       {"FIRST.EXE", 2},   {"SECOND", 3}, {"THIRD", 4},
                          {"fourth", 6},      {"FOURTH.EXE", -1}, {"NONE", -1},  {"", -1},
                          {"..\\ESCAPE", -1}, {"Q:\\X", -1}};
    for (const Case& k : cases) {
        EXPECT_EQ(dos_spawn_wait(k.name, k.name), k.status) << k.name;
    }
    EXPECT_EQ(dos_spawn_wait(nullptr, nullptr), -1);
}

TEST_F(SpawnTest, ABatchFileGoesToTheInterpreterNamedByComspec) {
    write_file(d / "run.bat", "echo hello\n");
    // The interpreter writes the arguments it got into args.txt.
    script(c / "command.com", "echo \"$0|$*\" > args.txt\nexit 9\n", true);
    script(c / "myshell", "echo \"$0|$*\" > args.txt\nexit 8\n", true);
    const std::string c_root = std::filesystem::canonical(c).string();
    const std::string d_root = std::filesystem::canonical(d).string();
    struct Case {
        std::string comspec;
        int status;
        std::string arguments;
    };
    const Case cases[] = {
        {c_root + "/command.com", 9, c_root + "/command.com|/C D:\\RUN.BAT"},
        // Found through the drive map; a script sees its host path as $0.
        {"C:\\COMMAND.COM", 9, c_root + "/command.com|/C D:\\RUN.BAT"},
        {c_root + "/myshell", 8, c_root + "/myshell|" + d_root + "/run.bat"},
    };
    for (const Case& k : cases) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
        setenv("COMSPEC", k.comspec.c_str(), 1);
        // The file is removed first, so one left by the previous case cannot make this case pass.
        std::filesystem::remove(d / "args.txt");
        EXPECT_EQ(dos_spawn_wait("D:\\RUN", "D:\\RUN"), k.status) << k.comspec;
        EXPECT_EQ(read_file(d / "args.txt"), k.arguments + "\n") << k.comspec;
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
    unsetenv("COMSPEC");
}
