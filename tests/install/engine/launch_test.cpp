// The product launch and the installed programs.
#include "engine_fixture.h"
#include "install/engine/engine.h"
#include "install/script/settings.h"
#include "platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// LaunchProduct runs each RUNPROGRAM entry in order, with the destination as the working
// directory. FIRST's exit status 3 does not stop it, MISSING is passed over, and the bare name
// SECOND finds SECOND.BAT. With COMSPEC unset, the .BAT files are run here as shell scripts.
TEST_F(EngineTest, RunProgramsRunInOrderInTheDestinationWhateverTheirExitStatus) {
    ReadScript("DESTDIR \"C:\\GAMES\\PROD\\\"\n"
               "FILENAME 1 \"FIRST.BAT\" ?\nFILENAME 1 \"SECOND.BAT\" ?\n"
               "RUNPROGRAM \"FIRST.BAT\"\nRUNPROGRAM \"MISSING\"\nRUNPROGRAM \"SECOND\"\n");
    WriteSource("FIRST.BAT", "pwd > first.txt\nexit 3\n");
    WriteSource("SECOND.BAT", "test -f first.txt && echo second > second.txt\n");
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
    unsetenv("COMSPEC");
    MeasureInstallSize();
    ASSERT_EQ(RunInstallation(), 0);
    LaunchProduct();
    // The path is made canonical because pwd prints the resolved directory.
    std::string where = std::filesystem::canonical(c_dir / "GAMES/PROD").string();
    EXPECT_EQ(ReadC("GAMES/PROD/first.txt"), where + "\n");
    EXPECT_EQ(ReadC("GAMES/PROD/second.txt"), "second\n");
    // At launch the trailing backslash is dropped from dest_dir, and C: (drive 3) becomes the
    // current drive.
    EXPECT_STREQ(install_settings.dest_dir, "C:\\GAMES\\PROD");
    unsigned drive = 0;
    dos_getdrive(&drive);
    EXPECT_EQ(drive, 3u) << "C: is the current drive";
}

// With COMSPEC set, a .BAT file is handed to that interpreter as an argument. The batch text is
// not valid shell, so only the interpreter can produce ran.txt, and it writes its arguments there.
TEST_F(EngineTest, ABatchProgramRunsThroughTheInterpreterThatComspecNames) {
    ReadScript("FILENAME 1 \"GO.BAT\" ?\nRUNPROGRAM \"GO.BAT\"\n");
    WriteSource("GO.BAT", "not a shell script\n");
    std::filesystem::path interpreter = root / "interpreter.sh";
    {
        std::ofstream script(interpreter);
        script << "#!/bin/sh\necho \"$@\" > \"" << (root / "ran.txt").string() << "\"\n";
    }
    // The interpreter gets owner_all so it can be executed.
    std::filesystem::permissions(interpreter, std::filesystem::perms::owner_all);
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
    setenv("COMSPEC", interpreter.c_str(), 1);
    MeasureInstallSize();
    ASSERT_EQ(RunInstallation(), 0);
    LaunchProduct();
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
    unsetenv("COMSPEC");
    EXPECT_NE(ReadHost(root / "ran.txt").find("GO.BAT"), std::string::npos);
}

// The owner execute bit of a source file is carried onto the installed copy, and the data file
// stays without it. A name without .BAT, like RUN, is executed directly.
TEST_F(EngineTest, AnExecutableSourceIsInstalledExecutable) {
    ReadScript("FILENAME 1 \"RUN\" ?\nFILENAME 1 \"DATA.TXT\" ?\nRUNPROGRAM \"RUN\"\n");
    WriteSource("RUN", "#!/bin/sh\necho ran > ran.txt\n");
    WriteSource("DATA.TXT", "data");
    std::filesystem::permissions(d_dir / "SRC/RUN", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    MeasureInstallSize();
    ASSERT_EQ(RunInstallation(), 0);
    auto perms = std::filesystem::status(c_dir / "PROD/RUN").permissions();
    EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    auto data_perms = std::filesystem::status(c_dir / "PROD/DATA.TXT").permissions();
    EXPECT_EQ(data_perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    LaunchProduct();
    EXPECT_EQ(ReadC("PROD/ran.txt"), "ran\n");
}

// A root destination keeps its backslash at launch, so the program runs in the C: directory itself
// and where.txt lands there.
TEST_F(EngineTest, ARootDestinationStaysTheRootAtLaunch) {
    ReadScript("DESTDIR \"C:\\\"\nFILENAME 1 \"W.BAT\" ?\nRUNPROGRAM \"W.BAT\"\n");
    WriteSource("W.BAT", "pwd > where.txt\n");
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
    unsetenv("COMSPEC");
    MeasureInstallSize();
    ASSERT_EQ(RunInstallation(), 0);
    LaunchProduct();
    EXPECT_STREQ(install_settings.dest_dir, "C:\\");
    EXPECT_EQ(ReadC("where.txt"), std::filesystem::canonical(c_dir).string() + "\n");
}
