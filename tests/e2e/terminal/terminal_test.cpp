// The terminal layer seen from outside: the probe program in a
// pseudo-terminal, read back through a terminal emulator.
#include "harness.h"
#include "temp_dir.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using e2e::Key;
using e2e::Terminal;

e2e::Launch probe(std::vector<std::string> args = {}) {
    e2e::Launch launch;
    launch.program = E2E_E2E_PROBE;
    launch.args = std::move(args);
    launch.env = {{"SDL_AUDIODRIVER", "dummy"}};
    return launch;
}

// The probe is up and the terminal shows its whole test card (drawn top to
// bottom, the mouse reset's answer last).
void start(Terminal& term) {
    ASSERT_TRUE(term.wait_until([&] {
        return term.row_text(14) == "ready" && term.row_text(24).rfind("reset", 0) == 0;
    })) << term.dump();
}

bool row_is(Terminal& term, int row, const std::string& text) {
    return term.wait_until([&] { return term.row_text(row) == text; });
}

bool row_ends_with(Terminal& term, int row, const std::string& tail) {
    return term.wait_until([&] {
        const std::string r = term.row_text(row);
        return r.size() >= tail.size() && r.compare(r.size() - tail.size(), tail.size(), tail) == 0;
    });
}

TEST(TerminalScreen, CellsShowEveryColourAtTheirPlace) {
    Terminal term(probe());
    start(term);
    EXPECT_TRUE(term.alternate_screen());
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            const e2e::Cell c = term.cell(fg, 2 + bg);
            EXPECT_EQ(c.text, std::string(1, static_cast<char>('A' + fg))) << fg << "," << bg;
            EXPECT_EQ(c.attribute(), bg << 4 | fg) << "foreground " << fg << " background " << bg;
        }
    }
    EXPECT_EQ(term.cell(20, 2).attribute(), 0x8F) << "bit 7 blinks";
    EXPECT_EQ(term.cell(0, 0).attribute(), 0x1F);
}

TEST(TerminalScreen, CodePage437ShowsAsItsGlyphs) {
    Terminal term(probe());
    start(term);
    const char* glyphs[] = {"┌", "─", "┐", "│", "└", "┘", "▒", "☺", "⌂", "ß"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(term.cell(i, 12).text, glyphs[i]) << "column " << i;
    }
    EXPECT_EQ(term.text(10, 12, 1), " ") << "character 0 is a blank";
    EXPECT_EQ(e2e::cp437_of(term.cell(6, 12).code_point), 0xB1);
}

TEST(TerminalScreen, VideoBiosAnswers) {
    Terminal term(probe());
    start(term);
    // Mouse reset, font information (DL + 1 rows) and the mode found at start.
    EXPECT_TRUE(row_is(term, 24, "reset FFFF rows 25 mode 02")) << term.dump();
    EXPECT_FALSE(term.cursor_visible()) << "cursor shape 0x2020 hides it";
    term.send("c");
    EXPECT_TRUE(term.wait_until([&] {
        return term.cursor_visible() && term.cursor() == std::make_pair(5, 5);
    })) << term.cursor_visible()
        << " at " << term.cursor().first << "," << term.cursor().second;
}

// The probe adds " 107" to row 20 for each 'k'. The second time the pen
// already has the row's colours and the cursor stands on the blank before
// the new cells (where the first update left it), so the update is that
// blank written again (shorter than a step right) and three cells: no
// reset, no colours sent again, nothing for the rows the probe rewrites
// with what they already hold.
TEST(TerminalScreen, AnUpdateSendsOnlyTheCellsThatChanged) {
    Terminal term(probe());
    start(term);
    ASSERT_TRUE(row_is(term, 23, "buttons:")) << term.dump();
    term.send("k");
    ASSERT_TRUE(row_is(term, 20, "keys: 107")) << term.dump();
    const size_t before = term.output().size();
    term.send("k");
    ASSERT_TRUE(row_is(term, 20, "keys: 107 107")) << term.dump();
    EXPECT_EQ(term.output().substr(before), " 107");
}

// A step of a progress bar: each 'g' grows the probe's bar on row 18 by six
// full blocks (yellow on blue), counts the step on row 17 and logs the key
// on row 20.
TEST(TerminalScreen, AProgressStepIsShortAndShowsEveryCell) {
    Terminal term(probe());
    start(term);
    // An update has arrived whole once all three of its changes show,
    // however the pseudo-terminal hands its bytes over.
    const auto step_shown = [&](int step, const std::string& keys) {
        return term.wait_until([&] {
            return term.row_text(17) == "step " + std::to_string(step) &&
                   term.row_text(20) == keys && term.cell(9 + 6 * step, 18).text == "\u2588";
        });
    };
    term.send("g");
    ASSERT_TRUE(step_shown(1, "keys: 103")) << term.dump();
    // Where the first step left the cursor depends on where the test card's
    // last update did; a key that changes only row 20 puts it at that row's
    // end for certain.
    term.send("z");
    ASSERT_TRUE(row_is(term, 20, "keys: 103 122")) << term.dump();
    const size_t before = term.output().size();
    term.send("g");
    ASSERT_TRUE(step_shown(2, "keys: 103 122 103")) << term.dump();
    // From the end of row 20 the nearest change is the key, written on where
    // the cursor stands; then the step count; then one line down by a
    // carriage return and line feed and a column move, shorter than an
    // absolute move; the pen's two colours in one sequence and the six
    // glyphs (a block is not ASCII: `rep` is not used for it).
    EXPECT_EQ(term.output().substr(before),
              " 103\x1b[18;6H2\r\n\x1b[17G\x1b[93;44m\u2588\u2588\u2588\u2588\u2588\u2588");
    for (int column = 10; column < 22; ++column) {
        EXPECT_EQ(term.cell(column, 18).text, "\u2588") << "column " << column;
        EXPECT_EQ(term.cell(column, 18).attribute(), 0x1E) << "column " << column;
    }
    EXPECT_NE(term.cell(22, 18).text, "\u2588");
}

// The same steps on terminals with eight colours, with and without a
// repeat capability: every cell shows as the program put it.
TEST(TerminalScreen, ProgressStepsShowOnEightColourTerminals) {
    for (const char* term_name : {"xterm", "linux"}) {
        e2e::Launch launch = probe();
        launch.term = term_name;
        Terminal term(launch);
        start(term);
        for (const char* step : {"step 1", "step 2", "step 3"}) {
            term.send("g");
            ASSERT_TRUE(row_is(term, 17, step)) << term_name << term.dump();
        }
        for (int column = 10; column < 28; ++column) {
            EXPECT_EQ(term.cell(column, 18).text, "\u2588") << term_name << " column " << column;
            EXPECT_EQ(term.cell(column, 18).attribute(), 0x1E) << term_name << " column " << column;
        }
        EXPECT_NE(term.cell(28, 18).text, "\u2588") << term_name;
        EXPECT_TRUE(row_is(term, 20, "keys: 103 103 103")) << term_name << term.dump();
        EXPECT_EQ(term.cell(0, 20).attribute(), 0x07) << term_name;
    }
}

TEST(TerminalScreen, TallerTerminalGivesMoreRows) {
    e2e::Launch launch = probe();
    launch.rows = 43;
    Terminal term(launch);
    start(term);
    EXPECT_TRUE(row_is(term, 24, "reset FFFF rows 43 mode 02")) << term.dump();
}

TEST(TerminalKeys, KeysReadAsDosCodes) {
    struct Case {
        Key key;
        const char* codes;
    };
    const Case cases[] = {
        {Key::Up, "0 72"},     {Key::Down, "0 80"},     {Key::Left, "0 75"},
        {Key::Right, "0 77"},  {Key::Home, "0 71"},     {Key::End, "0 79"},
        {Key::PageUp, "0 73"}, {Key::PageDown, "0 81"}, {Key::Insert, "0 82"},
        {Key::Delete, "0 83"}, {Key::F1, "0 59"},       {Key::F10, "0 68"},
        {Key::F11, "0 133"},   {Key::F12, "0 134"},     {Key::Enter, "13"},
        {Key::Backspace, "8"}, {Key::Tab, "9"},         {Key::Escape, "27"},
    };
    Terminal term(probe());
    start(term);
    for (const Case& c : cases) {
        term.send("z"); // a marker between keys (122)
        term.press(c.key);
        EXPECT_TRUE(row_ends_with(term, 20, std::string("122 ") + c.codes))
            << "key " << static_cast<int>(c.key) << term.dump();
    }
}

TEST(TerminalKeys, LoneEscapeAndTypedCharacters) {
    Terminal term(probe());
    start(term);
    term.press(Key::Escape);
    EXPECT_TRUE(row_ends_with(term, 20, "keys: 27")) << term.dump();
    term.send("a");
    EXPECT_TRUE(row_ends_with(term, 20, "27 97")) << term.dump();
    term.send("\xc3\xa9"); // é, code page 437 byte 0x82
    EXPECT_TRUE(row_ends_with(term, 20, "97 130")) << term.dump();
}

TEST(TerminalMouse, MotionReadsAsMickeysAndPixels) {
    Terminal term(probe());
    start(term);
    ASSERT_TRUE(term.mouse_reporting());
    term.mouse_move(10, 5);
    EXPECT_TRUE(row_is(term, 21, "mouse 80 40 0")) << term.dump();
    term.send("z");
    ASSERT_TRUE(row_is(term, 20, "keys: 122")) << term.dump();
    EXPECT_TRUE(row_is(term, 22, "mickeys 0 0")) << term.dump();
    term.mouse_move(13, 5);
    EXPECT_TRUE(row_is(term, 22, "mickeys 24 0")) << term.dump();
    term.mouse_move(13, 3);
    EXPECT_TRUE(row_is(term, 22, "mickeys 24 -16")) << term.dump();
}

TEST(TerminalMouse, ClickReadsAsPressThenRelease) {
    Terminal term(probe());
    start(term);
    term.click(e2e::Button::Left, 7, 7);
    EXPECT_TRUE(row_is(term, 23, "buttons: 1 0")) << term.dump();
    term.click(e2e::Button::Right, 7, 7);
    EXPECT_TRUE(row_is(term, 23, "buttons: 1 0 2 0")) << term.dump();
    EXPECT_TRUE(row_is(term, 21, "mouse 56 56 0")) << term.dump();
}

TEST(TerminalConsole, PrintfWritesIntoThePage) {
    Terminal term(probe());
    start(term);
    term.send("p");
    EXPECT_TRUE(row_is(term, 16, "printed line")) << term.dump();
}

TEST(TerminalConsole, LineInputEchoesWithBackspace) {
    Terminal term(probe());
    start(term);
    term.send("l");
    ASSERT_TRUE(row_is(term, 17, "Number:")) << term.dump();
    term.send("42");
    term.press(Key::Backspace);
    term.send("3");
    EXPECT_TRUE(row_is(term, 17, "Number: 43")) << term.dump();
    term.press(Key::Enter);
    EXPECT_TRUE(row_is(term, 18, "got 43")) << term.dump();
}

TEST(TerminalConsole, PlainLinesBeforeTheScreenIsTaken) {
    Terminal term(probe({"plain"}));
    ASSERT_TRUE(term.wait_for_text("Number:")) << term.dump();
    term.send("7\r");
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(term.row_text(0), "plain line");
    EXPECT_EQ(term.row_text(1), "Number: 7");
    EXPECT_EQ(term.row_text(2), "got 7");
    EXPECT_EQ(term.output().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
}

TEST(TerminalSpeaker, BeepRingsTheBellOnce) {
    Terminal term(probe());
    start(term);
    term.send("b");
    EXPECT_TRUE(term.wait_until([&] { return term.bells() == 1; })) << term.bells();
    term.send("q");
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(term.bells(), 1);
}

TEST(TerminalWaysOut, EveryEndRestoresTheTerminal) {
    struct Case {
        const char* name;
        const char* key;
        int signal_number;
        int status;
    };
    const Case cases[] = {
        {"quit", "q", 0, 0},
        {"video mode set back", "r", 0, 0},
        {"fatal exit(-1)", "f", 0, 255},
        {"SIGINT", nullptr, SIGINT, 128 + SIGINT},
        {"SIGTERM", nullptr, SIGTERM, 128 + SIGTERM},
        {"SIGHUP", nullptr, SIGHUP, 128 + SIGHUP},
        {"crash", "s", 0, 128 + SIGSEGV},
    };
    for (const Case& c : cases) {
        Terminal term(probe());
        start(term);
        if (c.key != nullptr) {
            term.send(c.key);
        } else {
            term.signal(c.signal_number);
        }
        EXPECT_EQ(term.wait_exit(), c.status) << c.name;
        EXPECT_TRUE(term.restored()) << c.name << term.dump();
        EXPECT_NE(term.output().rfind("\x1b[?1049l"), std::string::npos) << c.name;
    }
}

TEST(TerminalWaysOut, FatalMessageStaysReadable) {
    Terminal term(probe());
    start(term);
    term.send("f");
    EXPECT_EQ(term.wait_exit(), 255);
    EXPECT_FALSE(term.alternate_screen());
    EXPECT_TRUE(term.contains("ERROR : probe failure")) << term.dump();
}

TEST(TerminalWaysOut, ResizingNeverCrashes) {
    Terminal term(probe());
    start(term);
    const std::pair<int, int> sizes[] = {{30, 100}, {10, 40}, {3, 5}, {25, 80}};
    for (const auto& [rows, columns] : sizes) {
        term.resize(rows, columns);
        term.send("a");
        term.send("z");
        term.pump();
        EXPECT_TRUE(term.running()) << rows << "x" << columns;
    }
    EXPECT_TRUE(row_ends_with(term, 14, "ready")) << term.dump();
    EXPECT_TRUE(row_ends_with(term, 20, "97 122")) << term.dump();
    term.send("q");
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_TRUE(term.restored());
}

TEST(TerminalChildProgram, ChildGetsTheTerminalAndTheScreenComesBack) {
    // The child is the probe itself, full-screen like a product's program.
    const std::filesystem::path directory = test_helpers::make_temp_dir("e2e_terminal_");
    std::filesystem::create_symlink(E2E_E2E_PROBE, directory / "child");
    e2e::Launch launch = probe();
    launch.cwd = directory;
    {
        Terminal term(launch);
        start(term);
        term.send("z");
        ASSERT_TRUE(row_is(term, 20, "keys: 122")) << term.dump();
        term.send("x");
        // The child's own card, without the parent's key log.
        ASSERT_TRUE(term.wait_until([&] {
            return term.row_text(14) == "ready" && term.row_text(20).empty();
        })) << term.dump();
        term.send("a");
        EXPECT_TRUE(row_is(term, 20, "keys: 97")) << term.dump();
        term.send("q");
        EXPECT_TRUE(row_is(term, 19, "spawned 0")) << term.dump();
        EXPECT_TRUE(row_is(term, 20, "keys: 122 120"))
            << "the parent's screen again" << term.dump();
        EXPECT_TRUE(term.alternate_screen());
        EXPECT_TRUE(term.mouse_reporting());
        term.send("q");
        EXPECT_EQ(term.wait_exit(), 0);
        EXPECT_TRUE(term.restored())
            << term.alternate_screen() << term.cursor_visible() << term.mouse_reporting();
    }
    std::filesystem::remove_all(directory);
}

TEST(TerminalWithoutTty, KeysFromStandardInputAndNoScreen) {
    const e2e::PipedRun run = e2e::run_piped(probe(), "pq");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("printed line"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequences";
}

TEST(TerminalWithoutTty, LineInputFromStandardInput) {
    const e2e::PipedRun run = e2e::run_piped(probe({"plain"}), "12\n");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output, "plain line\nNumber: got 12\n");
}

} // namespace
