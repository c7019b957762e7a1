/*
 * Tests installset-make. A 300-file product is spread over floppies; each disk must fit an
 * estimate of FAT space and carry its tag file, and together the disks must hold the product once,
 * in folder order. Other tests check that a template's file list is replaced where it stood.
 * Products that cannot be laid out, and output folders inside the product or already holding
 * files, are refused.
 */
#include "product_tree.h"
#include "tools/installset/check.h"
#include "tools/installset/make.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using installset_test::ReadFile;
using installset_test::Tree;

namespace {

// 2847 sectors of 512 bytes.
constexpr uint64_t floppy_bytes = 1457664;

// Bytes in use on a FAT disk whose root is `root`: whole 512-byte clusters
// for each file, and for each folder below the root one cluster per 16
// entries, "." and ".." included.
uint64_t FatBytes(const fs::path& root) {
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            bytes += (entry.file_size() + 511) / 512 * 512;
        } else if (entry.is_directory()) {
            // The directory iterator skips "." and "..", so the next line adds 2 for them.
            const auto entries = std::distance(fs::directory_iterator(entry.path()), {});
            bytes += static_cast<uint64_t>(entries + 2 + 15) / 16 * 512;
        }
    }
    return bytes;
}

installset::MakeOptions Options(const fs::path& source, const fs::path& out, uint64_t disk_bytes) {
    installset::MakeOptions options;
    options.source = source;
    options.out = out;
    options.disk_bytes = disk_bytes;
    options.template_name = "template";
    options.template_text = installset_test::TemplateWithoutPrograms();
    return options;
}

TEST(InstallSetMake, ThreeHundredFilesSpreadOverFloppiesThatEachFitAndTogetherHoldTheTree) {
    installset_test::ScratchDir scratch;
    const Tree product = installset_test::MadeUpProduct(300);
    installset_test::WriteTree(scratch.path() / "product", product);
    const fs::path out = scratch.path() / "out";
    std::ostringstream errors;
    ASSERT_TRUE(
        installset::MakeInstallSet(Options(scratch.path() / "product", out, floppy_bytes), errors))
        << errors.str();

    Tree together;
    int disks = 0;
    // Disks are read DISK1, DISK2 and so on, up to the first missing number.
    for (int disk = 1; fs::exists(out / ("DISK" + std::to_string(disk))); ++disk) {
        const fs::path root = out / ("DISK" + std::to_string(disk));
        EXPECT_LE(FatBytes(root), floppy_bytes) << "disk " << disk;
        const std::string tag = "DISK" + std::to_string(disk);
        EXPECT_TRUE(fs::exists(root / "TONEBNCH" / tag)) << "disk " << disk;
        // The tag file is skipped. A failed emplace means the same path sits on two disks.
        for (const auto& [name, bytes] : installset_test::ReadTree(root / "TONEBNCH")) {
            if (name == tag) {
                continue;
            }
            EXPECT_TRUE(together.emplace(name, bytes).second) << name << " on two disks";
        }
        disks = disk;
    }
    EXPECT_EQ(disks, 2);
    EXPECT_TRUE(together == product) << "the disks together hold the product, byte for byte";
    // DISK1 holds a copy of the script identical to the one at the top of the output.
    EXPECT_EQ(ReadFile(out / "DISK1/INSTALL.SET"), ReadFile(out / "INSTALL.SET"));

    const installset::CheckReport report = installset::CheckInstallSet(out);
    std::ostringstream problems;
    installset::WriteCompilerForm(report, problems);
    EXPECT_EQ(problems.str(), "");
}

TEST(InstallSetMake, FilesKeepTheProductsFolderOrderAcrossTheDisks) {
    installset_test::ScratchDir scratch;
    installset_test::WriteTree(scratch.path() / "product", installset_test::MadeUpProduct(300));
    const fs::path out = scratch.path() / "out";
    std::ostringstream errors;
    ASSERT_TRUE(
        installset::MakeInstallSet(Options(scratch.path() / "product", out, floppy_bytes), errors));
    std::istringstream script(ReadFile(out / "INSTALL.SET"));
    std::vector<std::string> folders;
    int last_disk = 1;
    for (std::string line; std::getline(script, line);) {
        if (line.rfind("FILENAME ", 0) != 0) {
            continue;
        }
        // The text after "FILENAME " starts with the disk number, and stoi stops at the space
        // after it.
        const int disk = std::stoi(line.substr(9));
        EXPECT_GE(disk, last_disk) << line;
        last_disk = disk;
        const size_t quote = line.find('"');
        const std::string name = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
        // A name without a backslash gives npos + 1 = 0, so root files fall in the folder "".
        const std::string folder = name.substr(0, name.find_last_of('\\') + 1);
        // A new folder is recorded only when it differs from the last one, so a folder seen a
        // second time means its files were split up.
        if (folders.empty() || folders.back() != folder) {
            EXPECT_EQ(std::count(folders.begin(), folders.end(), folder), 0)
                << "the files of " << folder << " are kept together";
            folders.push_back(folder);
        }
    }
    // The root comes first, then folders in name order, each subfolder straight after its parent.
    const std::vector<std::string> order = {"",        "DATA\\",   "DATA\\SOUNDS\\",
                                            "DOCS\\",  "LEVELS\\", "LEVELS\\MAPS\\",
                                            "MUSIC\\", "TOOLS\\"};
    EXPECT_EQ(folders, order);
}

TEST(InstallSetMake, TheTemplatesFileListIsReplacedWhereItStood) {
    installset_test::ScratchDir scratch;
    installset_test::WriteTree(scratch.path() / "product", {{"a.txt", "1"}, {"SUB/B.TXT", "22"}});
    installset::MakeOptions options =
        Options(scratch.path() / "product", scratch.path() / "out", 0);
    // The template's FILENAME and DIRECTORY lines between the two REM lines are the file list that
    // gets replaced. DISKIDENTIFY gets the tag "VOL".
    options.template_text = "SOURCEDIR \"\\P\\\"\nDISKIDENTIFY \"OLD\"\nREM before\n"
                            "FILENAME 1 \"OLD.DAT\" 5\nDIRECTORY \"GONE\"\nREM after\n";
    options.tag = "VOL";
    std::ostringstream errors;
    ASSERT_TRUE(installset::MakeInstallSet(options, errors)) << errors.str();
    // "a.txt" is listed as A.TXT. Output lines end in CRLF although the template used LF.
    EXPECT_EQ(ReadFile(scratch.path() / "out/INSTALL.SET"),
              "SOURCEDIR \"\\P\\\"\r\nDISKIDENTIFY \"VOL\"\r\nREM before\r\n"
              "# The product's folders and files, written by installset-make.\r\n"
              "DIRECTORY \"SUB\"\r\nFILENAME 1 \"A.TXT\" 1\r\nFILENAME 1 \"SUB\\B.TXT\" 2\r\n"
              "REM after\r\n");
    // With a disk size of 0 the files go straight under the SOURCEDIR folder P, next to tag file
    // VOL1.
    EXPECT_EQ(ReadFile(scratch.path() / "out/P/VOL1"), "VOL1: disk 1 of the product\r\n");
    EXPECT_EQ(ReadFile(scratch.path() / "out/P/A.TXT"), "1");
    EXPECT_EQ(ReadFile(scratch.path() / "out/P/SUB/B.TXT"), "22");
}

struct RefusedCase {
    const char* what;
    Tree product;
    uint64_t disk_bytes;
    // Only the first three characters, "SRC", are replaced with the product folder's path.
    std::string error; // "SRC" stands for the product folder, "OUT" for the output
};

TEST(InstallSetMake, AProductItCannotLayOutIsRefusedWithThePathAndNothingIsWritten) {
    const RefusedCase cases[] = {
        {"long file name",
         {{"A.TXT", "a"}, {"Long Name.txt", "b"}},
         0,
         "SRC/Long Name.txt: not an 8.3 name\n"},
        {"long folder name",
         {{"DATA/TOOLONGNAME/A.TXT", "a"}},
         0,
         "SRC/DATA/TOOLONGNAME: not an 8.3 name\n"},
        {"extension of four",
         {{"DATA/SONG.MIDI", "a"}},
         0,
         "SRC/DATA/SONG.MIDI: not an 8.3 name\n"},
        {"file larger than a disk",
         {{"BIG.DAT", std::string(20000, 'b')}},
         16384,
         "SRC/BIG.DAT: 20000 bytes do not fit on a disk of 16384\n"},
        {"file named as a tag", {{"DISK7", "x"}}, 0, "SRC/DISK7: the name of a disk tag file\n"},
    };
    int number = 0;
    for (const RefusedCase& refused : cases) {
        SCOPED_TRACE(refused.what);
        installset_test::ScratchDir scratch;
        const fs::path source = scratch.path() / ("src" + std::to_string(++number));
        installset_test::WriteTree(source, refused.product);
        const fs::path out = scratch.path() / "out";
        std::ostringstream errors;
        EXPECT_FALSE(installset::MakeInstallSet(Options(source, out, refused.disk_bytes), errors));
        std::string expected = refused.error;
        expected.replace(0, 3, source.string());
        EXPECT_EQ(errors.str(), expected);
        // A refused product leaves no output folder behind.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(InstallSetMake, AnOutputFolderInsideTheProductIsRefused) {
    installset_test::ScratchDir scratch;
    installset_test::WriteTree(scratch.path() / "product", {{"A.TXT", "a"}});
    const fs::path out = scratch.path() / "product/OUT";
    std::ostringstream errors;
    EXPECT_FALSE(installset::MakeInstallSet(Options(scratch.path() / "product", out, 0), errors));
    EXPECT_EQ(errors.str(), out.string() + ": inside the product folder " +
                                (scratch.path() / "product").string() + "\n");
    // The output folder is not created.
    EXPECT_FALSE(fs::exists(out));
}

TEST(InstallSetMake, AnOutputFolderThatHoldsFilesIsLeftAlone) {
    installset_test::ScratchDir scratch;
    installset_test::WriteTree(scratch.path() / "product", {{"A.TXT", "a"}});
    installset_test::WriteFile(scratch.path() / "out/KEEP.ME", "mine");
    std::ostringstream errors;
    EXPECT_FALSE(installset::MakeInstallSet(
        Options(scratch.path() / "product", scratch.path() / "out", 0), errors));
    EXPECT_EQ(errors.str(), (scratch.path() / "out").string() + ": not empty\n");
    // The folder keeps exactly the file it had.
    EXPECT_EQ(installset_test::ReadTree(scratch.path() / "out"), (Tree{{"KEEP.ME", "mine"}}));
}

} // namespace
