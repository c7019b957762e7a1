// The demo CD's installer as a first-time user meets it: its German texts
// and what it says when the destination cannot be used.
#include "harness.h"
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh directory for C:, removed at the end.
class CDrive {
  public:
    CDrive() { path_ = test_helpers::make_temp_dir("demo_cd_c_").string(); }
    ~CDrive() { fs::remove_all(path_); }
    CDrive(const CDrive&) = delete;
    CDrive& operator=(const CDrive&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

e2e::Launch demo_install(const std::string& c_drive) {
    e2e::Launch launch;
    launch.program = DEMO_CD "/install";
    launch.cwd = DEMO_CD;
    launch.env = {{"SDL_AUDIODRIVER", "dummy"}, {"DOS_DRIVE_C", c_drive}, {"DOS_DRIVE_D", DEMO_CD}};
    return launch;
}

TEST(DemoCd, TheGermanTextsShowTheirUmlauts) {
    CDrive c;
    e2e::Terminal term(demo_install(c.path()));
    ASSERT_TRUE(term.wait_for_text("Deutsch")) << term.dump();
    term.press(e2e::Key::Down);
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("Zielverzeichnis \u00e4ndern")) << term.dump();
    EXPECT_FALSE(term.contains("aendern")) << term.dump();
    // The read-me in German.
    term.press(e2e::Key::Down);
    term.press(e2e::Key::Down);
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("Pos1 und Ende bl\u00e4ttern")) << term.dump();
    EXPECT_TRUE(term.contains("f\u00fcr Kl\u00e4nge")) << term.dump();
}

TEST(DemoCd, ADestinationDriveThatIsNotThereIsNamedAsTheDestination) {
    CDrive c;
    const std::string missing = c.path() + "/not-there";
    e2e::Terminal term(demo_install(missing));
    ASSERT_TRUE(term.wait_for_text("English")) << term.dump();
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("Leave the installer")) << term.dump();
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("The destination drive could not be read or written."))
        << term.dump();
    EXPECT_FALSE(term.contains("source drive")) << term.dump();
    // Ignored: the free space is not known, so the low-space question comes
    // with its lines.
    term.send("i");
    ASSERT_TRUE(term.wait_for_text("Install anyway?")) << term.dump();
    ASSERT_TRUE(term.wait_for_text("The destination drive has less free space")) << term.dump();
    EXPECT_TRUE(term.contains("than TONEBENCH needs.")) << term.dump();
    term.press(e2e::Key::Escape); // goes on
    // Every failure on the way is the destination's; ignoring them ends in
    // the failure message, never in silence.
    ASSERT_TRUE(term.wait_until([&] {
        if (term.contains("Installation failed"))
            return true;
        if (term.contains("could not be read or written."))
            term.send("i");
        return false;
    })) << term.dump();
    EXPECT_FALSE(term.contains("source drive")) << term.dump();
    EXPECT_FALSE(fs::exists(missing));
}

} // namespace

namespace {

// vt100 has no alternate screen: what the installer showed last is cleared
// when it ends, not left in the shell's screen.
TEST(DemoCd, WithoutAnAlternateScreenTheLastScreenIsClearedAtTheEnd) {
    CDrive c;
    e2e::Launch launch = demo_install(c.path());
    launch.term = "vt100";
    e2e::Terminal term(launch);
    ASSERT_TRUE(term.wait_for_text("English")) << term.dump();
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("Leave the installer")) << term.dump();
    term.press(e2e::Key::Escape);
    ASSERT_TRUE(term.wait_for_text("Yes, leave now")) << term.dump();
    term.press(e2e::Key::Enter);
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
    for (int row = 0; row < term.rows(); row++) {
        EXPECT_EQ(term.row_text(row), "") << "row " << row << "\n" << term.dump();
    }
}

} // namespace

namespace {

// 80 x 24, one row short of the installer's screen: a notice says so and
// waits; keys typed meanwhile act once the window is large enough.
TEST(DemoCd, A24RowTerminalShowsTheNoticeUntilTheWindowGrows) {
    CDrive c;
    e2e::Launch launch = demo_install(c.path());
    launch.rows = 24;
    e2e::Terminal term(launch);
    ASSERT_TRUE(term.wait_for_text("The screen needs 80 x 25; this terminal has 80 x 24."))
        << term.dump();
    EXPECT_TRUE(term.contains("Please enlarge the window. Esc leaves.")) << term.dump();
    EXPECT_FALSE(term.contains("English")) << term.dump();
    term.press(e2e::Key::Down);
    term.press(e2e::Key::Enter);
    term.resize(25, 80);
    ASSERT_TRUE(term.wait_for_text("TONEBENCH installieren"))
        << "Deutsch, chosen while waiting" << term.dump();
    EXPECT_FALSE(term.contains("enlarge")) << term.dump();
    term.press(e2e::Key::Escape);
    ASSERT_TRUE(term.wait_for_text("Ja, jetzt beenden")) << term.dump();
    term.press(e2e::Key::Enter);
    EXPECT_EQ(term.wait_exit(), 0) << term.dump();
    EXPECT_TRUE(term.restored());
}

TEST(DemoCd, EscLeavesWhileTheWindowIsTooSmall) {
    CDrive c;
    e2e::Launch launch = demo_install(c.path());
    launch.rows = 20;
    launch.columns = 70;
    e2e::Terminal term(launch);
    ASSERT_TRUE(term.wait_for_text("The screen needs 80 x 25; this terminal has 70 x 20."))
        << term.dump();
    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 1) << term.dump();
    EXPECT_TRUE(term.restored());
    EXPECT_TRUE(term.contains("The window stayed smaller than 80 x 25")) << term.dump();
}

} // namespace
