// The copy as the user's files see it: all or nothing, never over its own
// source, never through a link, with the source's modification time.
#include "engine_fixture.h"
#include "install/engine/engine.h"
#include "install/script/settings.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every entry below `directory`, relative to it, with a link's target;
// sorted, one a line.
std::string Listing(const fs::path& directory) {
    std::vector<std::string> lines;
    // recursive_directory_iterator does not follow directory links by default, so a linked
    // directory appears once with its target and never with the contents it points to; sorting
    // removes the iteration order.
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        std::string line = fs::relative(entry.path(), directory).string();
        if (entry.is_symlink()) {
            line += " -> " + fs::read_symlink(entry.path()).string();
        }
        lines.push_back(line + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines) {
        out += line;
    }
    return out;
}

} // namespace

TEST_F(EngineTest, AnInstalledFileKeepsTheSourcesModificationTimeAndNothingTemporaryStays) {
    ReadScript("FILENAME 1 \"A.DAT\" ?\nFILENAME 1 \"B.DAT\" 2\n");
    WriteSource("A.DAT", "abc");
    WriteSource("B.DAT", "bb");
    // 400 days back, so a copy stamped with the time of the run could not match by chance.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(d_dir / "SRC/A.DAT", old_time);
    MeasureInstallSize();
    ASSERT_EQ(RunInstallation(), 0);
    EXPECT_EQ(fs::last_write_time(c_dir / "PROD/A.DAT"), old_time);
    EXPECT_EQ(fs::last_write_time(c_dir / "PROD/B.DAT"), fs::last_write_time(d_dir / "SRC/B.DAT"));
    // Only the two files and the two marker files of the run remain; any temporary or part file
    // left behind would add a line.
    EXPECT_EQ(Listing(c_dir),
              "PROD\nPROD/A.DAT\nPROD/B.DAT\nPROD/CD_DRIVE.TXT\nPROD/LANGUAGE.TXT\n");
}

TEST_F(EngineTest, AFailedRunLeavesNoPartFileAndNoMarkersOfAnEarlierRun) {
    // A.DAT has a stated size while B.DAT is measured; MeasureInstallSize runs while B.DAT is
    // still readable, so the failure comes only during the copy.
    ReadScript("FILENAME 1 \"A.DAT\" 3\nFILENAME 1 \"B.DAT\" ?\n");
    WriteSource("A.DAT", "new");
    WriteSource("B.DAT", std::string(200000, 'b'));
    fs::create_directories(c_dir / "PROD");
    for (const char* name : {"A.DAT", "B.DAT", "CD_DRIVE.TXT", "LANGUAGE.TXT"}) {
        std::ofstream(c_dir / "PROD" / name) << "old";
    }
    MeasureInstallSize();
    // B.DAT cannot be read: the run fails after A.DAT.
    chmod((d_dir / "SRC/B.DAT").c_str(), 0);
    // Running as root, chmod 0 does not stop reading, so the file is removed instead and the copy
    // fails either way.
    if (access((d_dir / "SRC/B.DAT").c_str(), R_OK) == 0) {
        fs::remove(d_dir / "SRC/B.DAT");
    }
    EXPECT_EQ(RunInstallation(), 1);
    EXPECT_EQ(ReadC("PROD/A.DAT"), "new");
    EXPECT_EQ(ReadC("PROD/B.DAT"), "old") << "the earlier file stays whole";
    // The markers from the earlier run are gone, not left with their old contents.
    EXPECT_FALSE(ExistsC("PROD/CD_DRIVE.TXT"));
    EXPECT_FALSE(ExistsC("PROD/LANGUAGE.TXT"));
    EXPECT_EQ(Listing(c_dir / "PROD"), "A.DAT\nB.DAT\n");
}

TEST_F(EngineTest, TheSourceDirectoryAsDestinationIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"the source directory", "DESTDIR \"D:\\SRC\\\"\nFILENAME 1 \"A.DAT\" 3\n"},
        {"a link to it", "DESTDIR \"C:\\LINK\\\"\nFILENAME 1 \"A.DAT\" 3\n"},
        {"a file linked to its source", "FILENAME 1 \"A.DAT\" 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(c_dir);
        fs::create_directories(c_dir / "PROD");
        WriteSource("A.DAT", "abc");
        // A LANGUAGE.TXT in the source lets the test see that no marker was written over it.
        WriteSource("LANGUAGE.TXT", "7");
        // Both links are made in every case, so each case also holds the other two layouts.
        fs::create_hard_link(d_dir / "SRC/A.DAT", c_dir / "PROD/A.DAT");
        fs::create_directory_symlink(d_dir / "SRC", c_dir / "LINK");
        ReadScript(c.script);
        MeasureInstallSize();
        EXPECT_EQ(RunInstallation(), 1);
        EXPECT_EQ(ReadHost(d_dir / "SRC/A.DAT"), "abc");
        EXPECT_EQ(ReadHost(d_dir / "SRC/LANGUAGE.TXT"), "7");
        // Engine state is global, so each case starts as SetUp leaves it.
        ResetEngineState();
        source_drive = 'D';
    }
}

TEST_F(EngineTest, ALinkInTheDestinationIsAFailureAndNothingOutsideIsWritten) {
    struct Case {
        const char* what;
        const char* link;   // below C:, made a link to `target`
        const char* target; // below the scratch root
    };
    const Case cases[] = {
        {"a file", "PROD/A.DAT", "outside/file"},
        {"a dangling name", "PROD/A.DAT", "outside/none"},
        {"a directory", "PROD/SUB", "outside"},
        {"the destination itself", "PROD", "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(c_dir);
        fs::remove_all(root / "outside");
        fs::create_directories(c_dir / "PROD");
        fs::create_directories(root / "outside");
        std::ofstream(root / "outside/file") << "mine";
        // Clears the entry first: in the last case PROD was just created as a directory, and
        // create_symlink fails on an existing name.
        fs::remove_all(c_dir / c.link);
        fs::create_symlink(root / c.target, c_dir / c.link);
        const std::string before = Listing(root / "outside");
        // Files go into PROD and PROD\SUB, so a link at either level lies on the path of a write.
        ReadScript("DIRECTORY \"SUB\"\nFILENAME 1 \"A.DAT\" 3\nFILENAME 1 \"SUB\\B.DAT\" 3\n");
        WriteSource("A.DAT", "abc");
        WriteSource("SUB/B.DAT", "bcd");
        MeasureInstallSize();
        EXPECT_EQ(RunInstallation(), 1);
        EXPECT_EQ(Listing(root / "outside"), before);
        EXPECT_EQ(ReadHost(root / "outside/file"), "mine");
        ResetEngineState();
        source_drive = 'D';
    }
}
