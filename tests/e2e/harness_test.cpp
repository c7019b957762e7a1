/*
 * Tests the harness itself against a small echo program. Each test starts it in a pseudo-terminal
 * and waits for its "ready" text. It then drives the program with keys, mouse events, a resize or
 * a signal, and checks the emulated screen, the modes and the exit status. The checks expect the
 * program to echo each input byte as a lowercase hex pair after "ready " on row 3, to draw a
 * red-on-blue R at column 2 of row 1, and to exit with status 3 after "q".
 */
#include "harness.h"

#include <gtest/gtest.h>

namespace {

// Only the size is chosen here; cwd, environment and TERM keep the Launch defaults.
e2e::Launch echo_bytes(int rows = 25, int columns = 80) {
    e2e::Launch launch;
    launch.program = E2E_E2E_ECHO_BYTES;
    launch.rows = rows;
    launch.columns = columns;
    return launch;
}

TEST(Harness, ReadsCharactersColoursAndScreenModes) {
    e2e::Terminal term(echo_bytes());
    ASSERT_TRUE(term.wait_for_text("ready")) << term.dump();
    const e2e::Cell r = term.cell(2, 1);
    EXPECT_EQ(r.text, "R");
    EXPECT_EQ(r.fg, 1);
    EXPECT_EQ(r.bg, 4);
    // Palette red (1) is VGA red 4 and palette blue (4) is VGA blue 1, so the byte is 1 << 4 | 4 =
    // 0x14.
    EXPECT_EQ(r.attribute(), 0x14) << "red on blue in VGA order";
    EXPECT_TRUE(term.alternate_screen());
    EXPECT_FALSE(term.cursor_visible());
    EXPECT_TRUE(term.mouse_reporting());
    EXPECT_FALSE(term.restored());
    term.send("q");
    EXPECT_EQ(term.wait_exit(), 3);
    // Checked only after the exit, once the program has left the alternate screen, shown the
    // cursor and turned mouse reporting off.
    EXPECT_TRUE(term.restored());
    EXPECT_TRUE(term.contains("bye")) << term.dump();
}

TEST(Harness, SendsKeysAsTerminalBytes) {
    struct Case {
        e2e::Key key;
        const char* hex;
    };
    const Case cases[] = {
        {e2e::Key::Up, "1b 5b 41 "},
        {e2e::Key::Escape, "1b "},
        {e2e::Key::Enter, "0d "},
        {e2e::Key::Delete, "1b 5b 33 7e "},
        {e2e::Key::F1, "1b 4f 50 "},
        {e2e::Key::F12, "1b 5b 32 34 7e "},
        {e2e::Key::PageDown, "1b 5b 36 7e "},
    };
    e2e::Terminal term(echo_bytes());
    ASSERT_TRUE(term.wait_for_text("ready")) << term.dump();
    std::string expected = "ready ";
    for (const Case& c : cases) {
        term.press(c.key);
        expected += c.hex;
        // row_text drops trailing blanks, so a space is appended to match the trailing space each
        // hex pair in expected carries.
        EXPECT_TRUE(term.wait_until([&] { return term.row_text(3) + " " == expected; }))
            << "after key " << static_cast<int>(c.key) << term.dump();
    }
}

TEST(Harness, SendsMouseAsSgrReports) {
    e2e::Terminal term(echo_bytes());
    ASSERT_TRUE(term.wait_for_text("ready")) << term.dump();
    term.mouse_move(4, 2);
    // ESC [ < 35 ; 5 ; 3 M : motion with no button at column 5, row 3.
    EXPECT_TRUE(term.wait_for_text("1b 5b 3c 33 35 3b 35 3b 33 4d")) << term.dump();
    term.click(e2e::Button::Left, 4, 2);
    // ESC [ < 0 ; 5 ; 3 M, then the same ending in m: press and release.
    EXPECT_TRUE(term.wait_until([&] {
        // Searched in the raw output, so the check holds wherever the echoed press and release end
        // up on the screen.
        return term.output().find("1b 5b 3c 30 3b 35 3b 33 4d 1b 5b 3c 30 3b 35 3b 33 6d") !=
               std::string::npos;
    })) << term.dump();
}

TEST(Harness, ResizeReachesTheProgramAndTheScreen) {
    e2e::Terminal term(echo_bytes(25, 80));
    ASSERT_TRUE(term.wait_for_text("ready")) << term.dump();
    // rows() and columns() are read with no wait after the resize.
    term.resize(30, 100);
    EXPECT_EQ(term.rows(), 30);
    EXPECT_EQ(term.columns(), 100);
    term.signal(SIGTERM);
    // wait_exit reports a death by signal as 128 plus the signal number.
    EXPECT_EQ(term.wait_exit(), 128 + SIGTERM);
    EXPECT_FALSE(term.restored()) << "the program was killed in the alternate screen";
}

TEST(Harness, WaitGivesUpAtTheDeadline) {
    e2e::Terminal term(echo_bytes());
    // The program never prints this text, so the wait runs out its 200 ms. The program is still
    // running, so wait_exit gives nothing, and the destructor then kills it.
    EXPECT_FALSE(term.wait_for_text("never shown", std::chrono::milliseconds(200)));
    EXPECT_EQ(term.wait_exit(std::chrono::milliseconds(50)), std::nullopt);
}

} // namespace
