/*
 * Checks the translation between DOS paths and host paths under mapped drives. host_path matches
 * existing names without regard to case, accepts short ~N aliases, resolves . and .., and refuses
 * anything that escapes a drive, wildcards, reserved characters and overlong input. dos_path gives
 * the upper-case 8.3 form from the deepest drive that holds a host path.
 * configure_from_environment sets up C:, D:, further drives and the current drive from HOME, the
 * DOS_DRIVE_ variables and the working directory. Two guards restore the environment and the
 * working directory after each test.
 */
#include "disk_fixture.h"

#include <cstdlib>
#include <optional>
#include <unistd.h>

using namespace platform;

namespace {

class DrivesTest : public DiskTest {
  protected:
    void SetUp() override {
        DiskTest::SetUp();
        // Mixed-case names, a long name and a name with a space cover each way a host name can
        // differ from its DOS form.
        c = drive('C', "home");
        d = drive('D', "cd");
        write_file(d / "Readme.txt", "r");
        write_file(d / "Games" / "Prod" / "x.exe", "x");
        write_file(d / "longfilename.text", "l");
        write_file(d / "sub dir" / "a.txt", "a");
        dos_setdrive(4, nullptr);
    }
    std::filesystem::path c, d;
};

} // namespace

TEST_F(DrivesTest, DosPathsFindHostFiles) {
    struct Case {
        const char* dos;
        std::optional<std::string> host; // below scratch; nothing = refused
    };
    // An existing component keeps its host spelling, while a new last component keeps the case it
    // was given (NEW.DAT, New.Dat). A missing middle directory, a file used as a directory, ".."
    // above the drive root, and "..." are all refused. "D:games" resolves from D:'s root, and a
    // trailing dot is dropped.
    const Case cases[] = {
        {"D:\\README.TXT", "cd/Readme.txt"},
        {"d:/readme.txt", "cd/Readme.txt"},
        {"readme.txt", "cd/Readme.txt"},
        {"\\README.TXT", "cd/Readme.txt"},
        {"D:\\GAMES\\PROD\\X.EXE", "cd/Games/Prod/x.exe"},
        {"D:\\Games\\Prod\\x.exe", "cd/Games/Prod/x.exe"},
        {"D:\\Games\\Prod\\X.EXE", "cd/Games/Prod/x.exe"},
        {"D:\\Games\\PROD\\x.exe", "cd/Games/Prod/x.exe"},
        {"D:\\Games\\Prod\\NEW.DAT", "cd/Games/Prod/NEW.DAT"},
        {"D:\\sub dir\\A.TXT", "cd/sub dir/a.txt"},
        {"D:\\Readme.txt\\X", std::nullopt},
        {"D:\\Games\\Missing\\X", std::nullopt},
        {"D:games\\prod\\X.exe", "cd/Games/Prod/x.exe"},
        {"D:\\GAMES\\.\\..\\README.TXT", "cd/Readme.txt"},
        {"D:\\LONGFI~1.TEX", "cd/longfilename.text"},
        {"D:\\SUBDIR~1\\A.TXT", "cd/sub dir/a.txt"},
        {"D:\\NEW.TXT", "cd/NEW.TXT"},
        {"D:\\GAMES.\\PROD\\X.EXE", "cd/Games/Prod/x.exe"},
        {"D:\\NOEXT.", "cd/NOEXT"},
        {"D:\\GAMES\\New.Dat", "cd/Games/New.Dat"},
        {"C:\\FILE.TXT", "home/FILE.TXT"},
        {"D:", "cd"},
        {"D:\\", "cd"},
        {"D:\\..\\home\\FILE.TXT", std::nullopt},
        {"D:\\GAMES\\..\\..\\X", std::nullopt},
        {"..\\X", std::nullopt},
        {"D:\\MISSING\\NEW.TXT", std::nullopt},
        {"D:\\README.TXT\\X", std::nullopt},
        {"Q:\\X", std::nullopt},
        {"1:\\X", std::nullopt},
        {"D:\\A*B", std::nullopt},
        {"D:\\A?B", std::nullopt},
        {"D:\\A:B", std::nullopt},
        {"D:\\...", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& k : cases) {
        const auto host = drives::host_path(k.dos);
        if (!k.host) {
            // value_or("") only feeds the failure message, so a refused path prints as empty.
            EXPECT_FALSE(host.has_value()) << k.dos << " gave " << host.value_or("");
            continue;
        }
        ASSERT_TRUE(host.has_value()) << k.dos;
        EXPECT_EQ(std::filesystem::path(*host), scratch / *k.host) << k.dos;
    }
}

TEST_F(DrivesTest, OverlongPathsAndNamesAreRefused) {
    EXPECT_FALSE(drives::host_path("D:\\" + std::string(300, 'A')).has_value());
    EXPECT_FALSE(drives::host_path("D:\\" + std::string(256, 'A')).has_value());
    std::string deep = "D:";
    // Each "\GAMES\.." adds 9 characters, so 31 repeats reach 281 characters. The path would
    // resolve to the root, yet it is refused on its raw length.
    while (deep.size() < 280) {
        deep += "\\GAMES\\..";
    }
    EXPECT_FALSE(drives::host_path(deep).has_value());
    // 200 characters pass where 256 fail, so the limit lies in between.
    EXPECT_TRUE(drives::host_path("D:\\" + std::string(200, 'A')).has_value());
}

TEST_F(DrivesTest, HostPathsInDosForm) {
    struct Case {
        std::filesystem::path host;
        std::optional<std::string> dos;
    };
    // Long names come back shortened (LONGFI~1.TEX), a file that does not yet exist still
    // translates, and paths outside every drive give nothing.
    const Case cases[] = {
        {d / "Games" / "Prod", "D:\\GAMES\\PROD"},
        {d / "Games" / "Prod" / "x.exe", "D:\\GAMES\\PROD\\X.EXE"},
        {d / "longfilename.text", "D:\\LONGFI~1.TEX"},
        {d, "D:\\"},
        {c / "new.txt", "C:\\NEW.TXT"},
        {scratch, std::nullopt},
        {"/", std::nullopt},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(drives::dos_path(k.host.string()), k.dos) << k.host;
    }
}

TEST_F(DrivesTest, MostSpecificDriveHoldsAHostPath) {
    // E: lies inside D:, so host paths under both belong to E:.
    drive('E', "cd/Games");
    EXPECT_EQ(drives::dos_path((d / "Games" / "Prod").string()), "E:\\PROD");
    EXPECT_EQ(drives::dos_path((d / "Readme.txt").string()), "D:\\README.TXT");
}

namespace {

// Sets or clears an environment variable for one test and puts it back.
class EnvironmentGuard {
  public:
    EnvironmentGuard(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string, because setenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
            setenv(name, value, 1);
        } else {
            // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
            unsetenv(name);
        }
    }
    ~EnvironmentGuard() {
        if (old_) {
            // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
            setenv(name_, old_->c_str(), 1);
        } else {
            // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

class WorkingDirectoryGuard {
  public:
    explicit WorkingDirectoryGuard(const std::filesystem::path& to)
        : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~WorkingDirectoryGuard() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

} // namespace

TEST_F(DrivesTest, EnvironmentSetsTheDrives) {
    const std::filesystem::path start = d / "Games";
    // C: follows HOME and D: follows the working directory, since both DOS_DRIVE_C and DOS_DRIVE_D
    // are unset.
    EnvironmentGuard home("HOME", c.c_str());
    EnvironmentGuard no_d("DOS_DRIVE_D", nullptr);
    EnvironmentGuard no_c("DOS_DRIVE_C", nullptr);
    EnvironmentGuard e("DOS_DRIVE_E", (scratch / "cd").c_str());
    WorkingDirectoryGuard cwd(start);
    drives::configure_from_environment();
    EXPECT_EQ(drives::dos_path((c / "x").string()), "C:\\X") << "C: is the home directory";
    EXPECT_EQ(drives::dos_path((start / "Prod").string()), "D:\\PROD") << "D: is the start";
    EXPECT_EQ(drives::dos_path((d / "Readme.txt").string()), "E:\\README.TXT");
    unsigned current = 0;
    dos_getdrive(&current);
    // dos_getdrive counts from 1, so 4 is D:.
    EXPECT_EQ(current, 4u) << "the start directory's drive";
    // program_path keeps only the base name, puts it in the start directory and adds .EXE. A long
    // base name is shortened, so "tonebench" becomes TONEBE~1.EXE.
    EXPECT_EQ(drives::program_path("/usr/local/bin/install"), "D:\\INSTALL.EXE");
    EXPECT_EQ(drives::program_path("./tonebench"), "D:\\TONEBE~1.EXE");
    // A relative path resolves from the start directory.
    EXPECT_EQ(drives::host_path("PROD"), (start / "Prod").string());
}

TEST_F(DrivesTest, StartDirectoryBelowASetDriveMakesThatDriveCurrent) {
    EnvironmentGuard set_c("DOS_DRIVE_C", (scratch / "cd").c_str());
    EnvironmentGuard set_d("DOS_DRIVE_D", c.c_str());
    WorkingDirectoryGuard cwd(d / "Games" / "Prod");
    drives::configure_from_environment();
    unsigned current = 0;
    dos_getdrive(&current);
    // The start directory lies under C:'s mapping, so C: (3) becomes current, and program_path
    // places the program in C:\GAMES\PROD.
    EXPECT_EQ(current, 3u);
    EXPECT_EQ(drives::program_path("install"), "C:\\GAMES\\PROD\\INSTALL.EXE");
}
