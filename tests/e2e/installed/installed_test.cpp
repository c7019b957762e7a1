// The build installed into a staging prefix, as a packager installs it, and
// the installed player started from a directory without any driver file.
#include "harness.h"
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Row 1 shows this line once a song is playing.
const char* const help_line2 = "+ = pan right, - = pan left";

// A staging prefix with the build installed into it, and an empty directory
// to start programs in; both removed at the end.
class Installed : public ::testing::Test {
  protected:
    // Installs the build with cmake --install into root/usr and logs the output to install.log.
    // Every path is quoted so spaces survive the shell. A failed install stops the test here.
    void SetUp() override {
        root = test_helpers::make_temp_dir("tbinst-");
        prefix = root / "usr";
        empty = root / "empty";
        fs::create_directory(empty);
        const std::string command = std::string("\"") + CMAKE_COMMAND + "\" --install \"" +
                                    BUILD_DIR + "\" --prefix \"" + prefix.string() + "\" > \"" +
                                    (root / "install.log").string() + "\" 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    void TearDown() override { fs::remove_all(root); }

    // Starts in the empty directory so no driver file can be found next to it. The dummy SDL audio
    // driver needs no sound device, and the 160 columns give the player a wider screen than the
    // default.
    e2e::Launch player() const {
        e2e::Launch launch;
        launch.program = (prefix / BINDIR / "tonebench").string();
        launch.cwd = empty.string();
        launch.columns = 160;
        launch.env = {{"SDL_AUDIODRIVER", "dummy"}};
        return launch;
    }

    fs::path root;
    fs::path prefix;
    fs::path empty;
};

} // namespace

TEST_F(Installed, TheLayoutPutsEachFileInItsPlaceAndNoInstallOnThePath) {
    const struct {
        fs::path path;
        bool executable;
    } files[] = {
        {fs::path(BINDIR) / "tonebench", true},
        {fs::path(BINDIR) / "tonebench-convert", true},
        {fs::path(BINDIR) / "tonebench-render", true},
        {fs::path(INSTALLERDIR) / "install", true},
        {fs::path(DATADIR) / "tonebench/sbl0.bin", false},
        {fs::path(DATADIR) / "tonebench/gm0.bin", false},
        {fs::path(DATADIR) / "tonebench/demo/TONE.U8", false},
        {fs::path(DATADIR) / "tonebench/demo/GMDEMO.SND", false},
        {fs::path(DATADIR) / "tonebench/cd/INSTALL.SET", false},
        {fs::path(DATADIR) / "tonebench/cd/TONEBNCH/SBL0.BIN", false},
        {fs::path(MANDIR) / "man1/tonebench.1", false},
        {fs::path(MANDIR) / "man5/install.set.5", false},
    };
    // Each listed file must exist as a regular file. Its owner-execute bit must be set for
    // programs and clear for data.
    for (const auto& f : files) {
        SCOPED_TRACE(f.path.string());
        const fs::path path = prefix / f.path;
        ASSERT_TRUE(fs::is_regular_file(path));
        const bool executable =
            (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
        EXPECT_EQ(executable, f.executable);
    }
    // The CD template's programs are the installed ones, linked.
    EXPECT_EQ(fs::canonical(prefix / DATADIR / "tonebench/cd/install"),
              fs::canonical(prefix / INSTALLERDIR / "install"));
    EXPECT_EQ(fs::canonical(prefix / DATADIR / "tonebench/cd/TONEBNCH/TONEBNCH"),
              fs::canonical(prefix / BINDIR / "tonebench"));
    // The installer goes to INSTALLERDIR only, never onto the BINDIR path.
    EXPECT_FALSE(fs::exists(prefix / BINDIR / "install"));
}

TEST_F(Installed, ThePlayerFromAnEmptyDirectoryUsesTheInstalledDriverFiles) {
    e2e::Terminal term(player());
    ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << term.dump();
    // Choice 1 followed by the carriage return a terminal sends for Enter.
    term.send("1\r");
    // The help line appears only once playback has loaded its driver.
    ASSERT_TRUE(term.wait_until([&] { return term.row_text(1) == help_line2; })) << term.dump();
    EXPECT_FALSE(term.contains("Can't load sound driver")) << term.dump();
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
    EXPECT_TRUE(term.restored());
}

TEST_F(Installed, AMissingDriverFileIsReportedWithWhereItWasLookedFor) {
    // Removed before the launch, so loading the sound driver fails.
    fs::remove(prefix / DATADIR / "tonebench/sbl0.bin");
    e2e::Terminal term(player());
    ASSERT_TRUE(term.wait_for_text("Select 1 - 6 :")) << term.dump();
    term.send("1\r");
    EXPECT_EQ(term.wait_exit(), 1) << term.dump();
    EXPECT_TRUE(term.contains("Can't load sound driver")) << term.dump();
    // The start directory appears canonicalised, while the data directory is built from the prefix
    // exactly as given.
    const std::string looked = "Looked for sbl0.bin in " + fs::canonical(empty).string() +
                               " and in " + (prefix / DATADIR / "tonebench").string();
    EXPECT_TRUE(term.contains(looked)) << looked << "\n" << term.dump();
}
