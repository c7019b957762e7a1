// The installation run on real host directories standing for C: and D:.
#include "engine_fixture.h"
#include "install/engine/engine.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "platform/console.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Keys of the low-space question (items "Go on", "Stop"); the menu opens on
// the item chosen last.
constexpr char GO_ON[] = "\0\x48\r";
// GO_ON sends the key the read-me tests call UP and STOP the one they call DOWN, each followed by
// Enter. Both begin with a zero byte, so they are passed with an explicit length of 3, as at 157
// and 161; a plain C string would stop at the first byte.
constexpr char STOP[] = "\0\x50\r";

// Builds deterministic filler where byte i is (i * 31 + seed) >> 3 cut to a char, so files with
// different seeds differ. For example, with seed 1 byte 0 is 1 >> 3 = 0 and byte 1 is 32 >> 3 = 4.
std::string Bytes(size_t count, unsigned seed) {
    std::string bytes(count, 0);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((i * 31 + seed) >> 3);
    }
    return bytes;
}

} // namespace

// Covers a given size (A.EXE), two measured sizes ("?") and a size of 0. Only the measured
// entries, files[1] and files[3], get their size from the source, and total_bytes is the sum of
// all four: 150000 + 65536 + 200001 + 0 = 415537.
TEST_F(EngineTest, FullRunCopiesEveryFileExactlyAndWritesTheMarkerFiles) {
    ReadScript("DIRECTORY \"DATA\"\nDIRECTORY \"DATA\\SUB\"\n"
               "FILENAME 1 \"A.EXE\" 150000\n"
               "FILENAME 1 \"DATA\\B.DAT\" ?\n"
               "FILENAME 1 \"DATA\\SUB\\C.DAT\" 0\n"
               "FILENAME 1 \"DATA\\SUB\\D.DAT\" ?\n");
    // The sizes sit on and just past multiples of 65536. B is exactly one such unit, and D is
    // three units plus 5 bytes.
    std::string a = Bytes(150000, 1), b = Bytes(65536, 2), d = Bytes(200001, 3);
    WriteSource("A.EXE", a);
    WriteSource("DATA/B.DAT", b);
    WriteSource("DATA/SUB/C.DAT", "");
    WriteSource("DATA/SUB/D.DAT", d);
    // The marker LANGUAGE.TXT must hold this number in decimal after the run, as checked at 54.
    current_language = 3;
    MeasureInstallSize();
    EXPECT_EQ(total_bytes, 150000u + 65536u + 200001u);
    EXPECT_EQ(install_settings.files[1].size, 65536u);
    EXPECT_EQ(install_settings.files[3].size, 200001u);

    // RunInstallation returns 0 on success. Other tests here show 1 for a failed run and 2 when
    // the user stops at the low-space question.
    EXPECT_EQ(RunInstallation(), 0);
    EXPECT_EQ(ReadC("PROD/A.EXE"), a);
    EXPECT_EQ(ReadC("PROD/DATA/B.DAT"), b);
    EXPECT_TRUE(ExistsC("PROD/DATA/SUB/C.DAT"));
    EXPECT_EQ(ReadC("PROD/DATA/SUB/C.DAT"), "");
    EXPECT_EQ(ReadC("PROD/DATA/SUB/D.DAT"), d);
    // With the default product_from_cd, CD_DRIVE.TXT holds the source drive letter, here D.
    EXPECT_EQ(ReadC("PROD/CD_DRIVE.TXT"), "D");
    EXPECT_EQ(ReadC("PROD/LANGUAGE.TXT"), "3");
}

// Any PRODUCTSOURCE other than CD clears product_from_cd, so only LANGUAGE.TXT is written. It
// holds the default language 0.
TEST_F(EngineTest, WithoutProductFromCdOnlyLanguageTxtIsWritten) {
    ReadScript("PRODUCTSOURCE \"DISK\"\n");
    MeasureInstallSize();
    EXPECT_EQ(RunInstallation(), 0);
    EXPECT_FALSE(ExistsC("PROD/CD_DRIVE.TXT"));
    EXPECT_EQ(ReadC("PROD/LANGUAGE.TXT"), "0");
}

// Even with no files, every level of DESTDIR and each DIRECTORY entry is created. Text 19 keeps
// the last "Creating directory" message, which names the full path without a trailing backslash.
TEST_F(EngineTest, AnEmptyFileListCreatesTheDirectoriesAndTheMarkerFiles) {
    ReadScript("DESTDIR \"C:\\GAMES\\PROD\\\"\nDIRECTORY \"X\"\n");
    MeasureInstallSize();
    EXPECT_EQ(RunInstallation(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(c_dir / "GAMES"));
    EXPECT_TRUE(std::filesystem::is_directory(c_dir / "GAMES/PROD/X"));
    EXPECT_EQ(ReadC("GAMES/PROD/LANGUAGE.TXT"), "0");
    EXPECT_EQ(Text(19), "Creating directory 'C:\\GAMES\\PROD\\X'");
}

// A bare root like "C:\" creates nothing and leaves dest_dir unchanged. A deep path creates each
// level and keeps its trailing backslash in dest_dir.
TEST_F(EngineTest, CreateDestinationPathCreatesEachLevelAndNothingForARoot) {
    ReadScript("DESTDIR \"C:\\\"\n");
    CreateDestinationPath();
    EXPECT_TRUE(std::filesystem::is_empty(c_dir));
    EXPECT_STREQ(install_settings.dest_dir, "C:\\");

    // dest_dir is overwritten directly, so the second call runs on the same settings without a new
    // script.
    strcpy(install_settings.dest_dir, "C:\\ONE\\TWO\\THREE\\");
    CreateDestinationPath();
    EXPECT_TRUE(std::filesystem::is_directory(c_dir / "ONE/TWO/THREE"));
    EXPECT_STREQ(install_settings.dest_dir, "C:\\ONE\\TWO\\THREE\\");
    EXPECT_EQ(Text(19), "Creating directory 'C:\\ONE\\TWO\\THREE'");
}

// The missing backslash is appended to dest_dir before file names are joined onto it. Without
// that, A.DAT would land beside the folder as PRODA.DAT.
TEST_F(EngineTest, ADestinationWithoutItsFinalBackslashGetsOne) {
    ReadScript("DESTDIR \"C:\\PROD\"\nFILENAME 1 \"A.DAT\" 3\n");
    WriteSource("A.DAT", "abc");
    MeasureInstallSize();
    EXPECT_EQ(RunInstallation(), 0);
    EXPECT_STREQ(install_settings.dest_dir, "C:\\PROD\\");
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc");
    EXPECT_FALSE(ExistsC("PRODA.DAT"));
}

// Each shape lacks the "letter, colon, backslash" form. A digit before the colon does not count as
// a drive letter. Each one must return 1 and leave both drive directories untouched.
TEST_F(EngineTest, ADestinationWithoutDriveFormFailsBeforeTouchingTheDisk) {
    const char* const shapes[] = {"", "C", "C:", "C:PROD\\", "\\PROD\\", "PROD\\", "1:\\PROD\\"};
    for (const char* shape : shapes) {
        // Settings are reset for every shape so that dest_dir from the previous pass cannot carry
        // over.
        ResetInstallSettings();
        ReadScript("FILENAME 1 \"A.DAT\" 3\n");
        WriteSource("A.DAT", "abc");
        strcpy(install_settings.dest_dir, shape);
        EXPECT_EQ(RunInstallation(), 1) << '"' << shape << '"';
        EXPECT_TRUE(std::filesystem::is_empty(c_dir)) << '"' << shape << '"';
        EXPECT_FALSE(std::filesystem::exists(d_dir / "PROD")) << '"' << shape << '"';
    }
}

TEST_F(EngineTest, AMissingSourceFailsTheRunWithoutMarkerFilesAndKeepsWhatWasCopied) {
    ReadScript("FILENAME 1 \"A.DAT\" 3\nFILENAME 1 \"MISSING.DAT\" 5\nFILENAME 1 \"C.DAT\" 1\n");
    WriteSource("A.DAT", "abc");
    WriteSource("C.DAT", "c");
    MeasureInstallSize();
    EXPECT_EQ(RunInstallation(), 1);
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc");
    EXPECT_FALSE(ExistsC("PROD/MISSING.DAT"));
    EXPECT_FALSE(ExistsC("PROD/C.DAT"));
    EXPECT_FALSE(ExistsC("PROD/LANGUAGE.TXT"));
    EXPECT_FALSE(ExistsC("PROD/CD_DRIVE.TXT"));
}

// The measured size is stored when measuring. Growing the file afterwards makes the copy end the
// whole program with both numbers, and no copy of A.DAT is left behind.
TEST_F(EngineTest, AMeasuredFileThatChangedSinceEndsTheProgramNamingBothSizes) {
    ReadScript("FILENAME 1 \"A.DAT\" ?\n");
    WriteSource("A.DAT", "abc");
    MeasureInstallSize();
    WriteSource("A.DAT", "abcd");
    EXPECT_EQ(FatalOutput([] { RunInstallation(); }),
              "\nERROR : File size mismatch\n'D:\\SRC\\A.DAT': 3 bytes expected, 4 found\n\n");
    EXPECT_FALSE(ExistsC("PROD/A.DAT"));
    EXPECT_FALSE(ExistsC("PROD/LANGUAGE.TXT"));
}

// A wrong given size is fatal, unlike a missing source, which only returns 1. Files copied before
// it are kept.
TEST_F(EngineTest, ASizeMismatchEndsTheProgramWithTheMessage) {
    ReadScript("FILENAME 1 \"A.DAT\" 3\nFILENAME 1 \"B.DAT\" 4\n");
    WriteSource("A.DAT", "abc");
    WriteSource("B.DAT", "bbb");
    MeasureInstallSize();
    EXPECT_EQ(FatalOutput([] { RunInstallation(); }),
              "\nERROR : File size mismatch\n'D:\\SRC\\B.DAT': 4 bytes expected, 3 found\n\n");
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc") << "the files before it stay copied";
}

TEST_F(EngineTest, AMissingMeasuredFileEndsTheProgramWithItsFullPath) {
    ReadScript("FILENAME 1 \"DATA\\NOTHERE.DAT\" ?\n");
    EXPECT_EQ(FatalOutput([] { MeasureInstallSize(); }),
              "\n\nERROR : Could not locate file 'D:\\SRC\\DATA\\NOTHERE.DAT'.\n\n");
}

TEST_F(EngineTest, LowSpaceQuestionStopOrGoOn) {
    ReadScript("FILENAME 1 \"A.DAT\" 3\n");
    WriteSource("A.DAT", "abc");
    MeasureInstallSize();
    // Setting the maximum total guarantees that no drive has enough free space, which forces the
    // low-space question.
    total_bytes = ~0ull;

    // STOP makes the run return 2 before anything is created on C:. After this the menu opens on
    // Stop, which is why GO_ON moves one item up to reach Go on.
    ArmKeys(std::string(STOP, 3));
    EXPECT_EQ(RunInstallation(), 2);
    EXPECT_TRUE(std::filesystem::is_empty(c_dir));

    ArmKeys(std::string(GO_ON, 3));
    EXPECT_EQ(RunInstallation(), 0);
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc");

    // The earlier copy is removed so the Esc run has to copy A.DAT again for the check at 168 to
    // mean anything.
    std::filesystem::remove_all(c_dir / "PROD");
    ArmKeys("\x1b");
    EXPECT_EQ(RunInstallation(), 0) << "Esc goes on with the installation";
    EXPECT_EQ(ReadC("PROD/A.DAT"), "abc");
}

TEST_F(EngineTest, FreeSpaceIsCountedInWhole64KiBUnitsAndUnknownDrivesHaveNone) {
    // Other work on the same disk may change its free space between two
    // readings: the letter's case is compared in a window where the
    // lower-case readings on either side of it agree.
    uint64_t free = 0;
    // The loop retries up to 1000 times until two lower-case readings taken around the upper-case
    // one are equal.
    uint64_t upper = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        free = FreeDiskSpace('c');
        upper = FreeDiskSpace('C');
        if (FreeDiskSpace('c') == free) {
            break;
        }
    }
    EXPECT_GT(free, 0u);
    // Free space is reported in whole 65536-byte units. Unknown letters, digits and NUL all give
    // 0.
    EXPECT_EQ(free % 65536, 0u);
    EXPECT_EQ(upper, free);
    EXPECT_EQ(FreeDiskSpace('Q'), 0u) << "an unmapped drive";
    EXPECT_EQ(FreeDiskSpace('1'), 0u);
    EXPECT_EQ(FreeDiskSpace('\0'), 0u);
}

// IdentifyDisk returns the lowest n for which a DISKn tag file exists in the source, or -1 when
// there is none.
TEST_F(EngineTest, IdentifyDiskFindsTheLowestTagFile) {
    ReadScript("");
    EXPECT_EQ(IdentifyDisk(), -1);
    WriteSource("DISK2", "");
    EXPECT_EQ(IdentifyDisk(), 2);
    WriteSource("DISK1", "");
    EXPECT_EQ(IdentifyDisk(), 1) << "a disk with the tags of 1 and 2 is disk 1";
    WriteSource("DISK0", "");
    EXPECT_EQ(IdentifyDisk(), 0);
}

// Reaching a disk-2 entry shows text 52 and waits for a key. Any key is accepted, and current_disk
// is 2 afterwards.
TEST_F(EngineTest, AFileOnDisk2IsAskedForAndTheKeyIsNotLookedAt) {
    ReadScript("FILENAME 1 \"A.DAT\" 1\nFILENAME 2 \"B.DAT\" 1\n");
    WriteSource("A.DAT", "a");
    WriteSource("B.DAT", "b");
    WriteSource("DISK2", "");
    MeasureInstallSize();
    ArmKeys("x");
    EXPECT_EQ(RunInstallation(), 0);
    EXPECT_EQ(current_disk, 2);
    EXPECT_EQ(Text(52), "Insert disk 2");
    EXPECT_EQ(ReadC("PROD/B.DAT"), "b");
}

// Measuring a disk-2 entry asks for that disk already. total_bytes is 1 given byte plus 2 measured
// bytes, which is 3. A.DAT's given size is not checked while measuring.
TEST_F(EngineTest, AMeasuredFileOnDisk2IsAskedForBeforeTheMainMenu) {
    ReadScript("FILENAME 1 \"A.DAT\" 1\nFILENAME 2 \"B.DAT\" ?\n");
    WriteSource("B.DAT", "bb");
    WriteSource("DISK2", "");
    ArmKeys(" ");
    MeasureInstallSize();
    EXPECT_EQ(current_disk, 2);
    EXPECT_EQ(install_settings.files[1].size, 2u);
    EXPECT_EQ(total_bytes, 3u);
}

// WriteMarkerFiles does not create the destination. It returns 1 when the destination is missing
// and leaves no NOTMADE folder.
TEST_F(EngineTest, WriteMarkerFilesReportsADestinationThatCannotBeCreated) {
    ReadScript("DESTDIR \"C:\\NOTMADE\\\"\n");
    EXPECT_EQ(WriteMarkerFiles(), 1);
    EXPECT_FALSE(ExistsC("NOTMADE"));
}
