// A product of 300 files laid out by installset-make over two floppies, then
// installed by the installer in a pseudo-terminal, the disks swapped in the
// drive when it asks.
#include "harness.h"
#include "product_tree.h"
#include "tools/installset/make.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(InstallSetE2e, AProductOnTwoFloppiesInstallsWithTheDiskSwap) {
    installset_test::ScratchDir scratch;
    const installset_test::Tree product = installset_test::MadeUpProduct(300);
    installset_test::WriteTree(scratch.path() / "product", product);
    installset::MakeOptions options;
    options.source = scratch.path() / "product";
    options.out = scratch.path() / "out";
    // 1457664 bytes is 2847 sectors of 512.
    options.disk_bytes = 1457664;
    options.template_name = "template";
    options.template_text = installset_test::TemplateWithoutPrograms();
    std::ostringstream errors;
    ASSERT_TRUE(installset::MakeInstallSet(options, errors)) << errors.str();
    // The 300 files must fill exactly two floppies: a third disk would need a second swap that the
    // test never makes.
    ASSERT_TRUE(fs::exists(options.out / "DISK2"));
    ASSERT_FALSE(fs::exists(options.out / "DISK3"));

    // The drive holds disk 1 and the installer; C: is empty.
    const fs::path drive = scratch.path() / "drive";
    const fs::path c_drive = scratch.path() / "c";
    fs::create_directories(c_drive);
    // The drive folder starts as disk 1, and the installer is copied next to it.
    fs::rename(options.out / "DISK1", drive);
    fs::copy_file(E2E_INSTALL, drive / "install");

    e2e::Launch launch;
    launch.program = (drive / "install").string();
    launch.cwd = drive.string();
    // DOS drive letters C and D are mapped to the folders; the installed CD_DRIVE.TXT is expected
    // to read "D".
    launch.env = {{"DOS_DRIVE_C", c_drive.string()},
                  {"DOS_DRIVE_D", drive.string()},
                  {"SDL_AUDIODRIVER", "dummy"}};
    launch.unset_env = {"COMSPEC"};
    e2e::Terminal term(launch);
    ASSERT_TRUE(term.wait_for_text("English")) << term.dump();
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("Leave the installer")) << term.dump();
    term.press(e2e::Key::Enter);

    ASSERT_TRUE(term.wait_for_text("disk 2", std::chrono::seconds(60))) << term.dump();
    // The first dismissal comes while disk 1 is still in the drive, so the installer must ask
    // again before the swap.
    ASSERT_TRUE(term.dismiss("disk 2", " ")) << term.dump();
    ASSERT_TRUE(term.wait_for_text("disk 2")) << "disk 1 is still in the drive\n" << term.dump();
    // Disk 1's files are moved out and disk 2's moved in, which swaps the disk in the drive.
    fs::rename(drive / "TONEBNCH", scratch.path() / "disk1");
    fs::rename(options.out / "DISK2/TONEBNCH", drive / "TONEBNCH");
    ASSERT_TRUE(term.dismiss("disk 2", " ")) << term.dump();

    ASSERT_TRUE(term.wait_for_text("Installation complete", std::chrono::seconds(60)))
        << term.dump();
    ASSERT_TRUE(term.dismiss("Installation complete", " ")) << term.dump();
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
    installset_test::Tree installed = installset_test::ReadTree(c_drive / "TONEBNCH");
    EXPECT_EQ(installed["CD_DRIVE.TXT"], "D");
    EXPECT_EQ(installed["LANGUAGE.TXT"], "0");
    // CD_DRIVE.TXT and LANGUAGE.TXT are written by the installer and checked above. Once they are
    // removed, the rest must match the product byte for byte.
    installed.erase("CD_DRIVE.TXT");
    installed.erase("LANGUAGE.TXT");
    EXPECT_EQ(installed.size(), product.size());
    EXPECT_TRUE(installed == product) << "every file installed, byte for byte";
}

} // namespace
