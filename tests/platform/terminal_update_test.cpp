// The bytes of a terminal update, composed for xterm's capabilities (as its
// terminfo entry gives them) and for a terminal without rep, vpa or hpa.
#include "console/terminal_update.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using platform::terminal_update::Capabilities;
using platform::terminal_update::Drawn;
using platform::terminal_update::Grid;

// These capability strings use terminfo's parameter language. %i makes both parameters one-based,
// so cup to row 3, column 4 sends ESC[4;5H. rep prints the character once and then asks for the
// count minus one repeats.
Capabilities xterm() {
    Capabilities c;
    c.cup = "\x1b[%i%p1%d;%p2%dH";
    c.hpa = "\x1b[%i%p1%dG";
    c.vpa = "\x1b[%i%p1%dd";
    c.cr = "\r";
    c.cuf = "\x1b[%p1%dC";
    c.cuf1 = "\x1b[C";
    c.cub = "\x1b[%p1%dD";
    c.cub1 = "\b";
    c.cuu = "\x1b[%p1%dA";
    c.cuu1 = "\x1b[A";
    c.cud = "\x1b[%p1%dB";
    c.cud1 = "\n";
    c.rep = "%p1%c\x1b[%p2%{1}%-%db";
    c.sgr0 = "\x1b(B\x1b[m";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.rev = "\x1b[7m";
    c.setaf = "\x1b[3%p1%dm";
    c.setab = "\x1b[4%p1%dm";
    c.colours = 8;
    return c;
}

// vt100's: absolute moves, steps and cub1 only.
Capabilities vt100() {
    Capabilities c = xterm();
    c.hpa.clear();
    c.vpa.clear();
    c.rep.clear();
    c.cub.clear();
    return c;
}

// Writes ESC, newline, return and backspace as visible text so that failure messages show every
// byte.
std::string printable(const std::string& bytes) {
    std::string out;
    for (char ch : bytes) {
        if (ch == '\x1b') {
            out += "ESC";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\b') {
            out += "\\b";
        } else {
            out += ch;
        }
    }
    return out;
}

// Builds a Drawn whose cursor position is known; a default Drawn, as in the first case, leaves the
// position unknown.
Drawn at(int row, int column) {
    Drawn drawn;
    drawn.row = row;
    drawn.column = column;
    return drawn;
}

TEST(TerminalUpdate, TheCursorTakesTheShortestMove) {
    struct Case {
        const char* name;
        Capabilities caps;
        Drawn from;
        int row;
        int column;
        const char* bytes;
    };
    // Traced: 36 columns right is one cuf, and two columns left is two cub1 bytes. 58 columns left
    // is hpa, or without hpa a cr and then cuf 2. Down three is vpa to row 7, and a far diagonal
    // is cup.
    const Case cases[] = {
        {"unknown position", xterm(), {}, 3, 4, "\x1b[4;5H"},
        {"where it stands", xterm(), at(3, 4), 3, 4, ""},
        {"one right", xterm(), at(3, 4), 3, 5, "\x1b[C"},
        {"many right", xterm(), at(3, 4), 3, 40, "\x1b[36C"},
        {"two left", xterm(), at(3, 4), 3, 2, "\b\b"},
        {"far left", xterm(), at(3, 60), 3, 2, "\x1b[3G"},
        {"far left without hpa", vt100(), at(3, 60), 3, 2, "\r\x1b[2C"},
        {"up one", xterm(), at(3, 4), 2, 4, "\x1b[A"},
        {"down one to the left edge", xterm(), at(3, 40), 4, 0, "\n\r"},
        {"down three", xterm(), at(3, 40), 6, 40, "\x1b[7d"},
        {"far away", xterm(), at(3, 40), 20, 10, "\x1b[21;11H"},
    };
    for (const Case& c : cases) {
        Drawn drawn = c.from;
        std::string out;
        platform::terminal_update::move(c.caps, drawn, c.row, c.column, out);
        EXPECT_EQ(printable(out), printable(c.bytes)) << c.name;
        // move also records the target as the new cursor position.
        EXPECT_EQ(drawn.row, c.row) << c.name;
        EXPECT_EQ(drawn.column, c.column) << c.name;
    }
}

// A 2 x 20 screen of blanks in attribute 7, shown, with the cursor at
// (row 0, column 0) and the pen set for attribute 7.
struct Screen {
    Grid grid;
    Drawn drawn;

    // Each cell holds its character in the low byte and its attribute in the high byte. The pen
    // for attribute 7 is set with its bytes discarded, so each case shows only what differs from
    // this state.
    explicit Screen(const Capabilities& caps) {
        grid.height = 2;
        grid.width = 20;
        grid.wanted.assign(40, ' ' | 0x07 << 8);
        grid.dirty.assign(40, false);
        drawn.row = 0;
        drawn.column = 0;
        std::string ignored;
        platform::terminal_update::set_pen(caps, drawn, platform::pen_for(0x07, caps.colours),
                                           ignored);
    }
    void put(int row, int column, uint8_t character, uint8_t attribute) {
        // The index is row-major: row 1, column 2 is 1 * 20 + 2 = 22.
        const size_t i = static_cast<size_t>(row) * static_cast<size_t>(grid.width) +
                         static_cast<size_t>(column);
        grid.wanted[i] = static_cast<uint16_t>(character | attribute << 8);
        grid.dirty[i] = true;
    }
};

TEST(TerminalUpdate, ChangedCellsGoOutInFewBytes) {
    struct Cell {
        int row;
        int column;
        uint8_t character;
        uint8_t attribute;
    };
    struct Case {
        const char* name;
        Capabilities caps;
        std::vector<Cell> cells;
        const char* bytes;
    };
    // `count` equal cells from the top left, in attribute 7.
    const auto run = [](uint8_t character, int count) {
        std::vector<Cell> cells;
        for (int column = 0; column < count; ++column) {
            cells.push_back({0, column, character, 0x07});
        }
        return cells;
    };
    // Traced: eight '=' cost one = plus ESC[7b, while two cost less written out. Character byte
    // 0xDB goes out each time as the three-byte UTF-8 form of U+2588. A gap of one cell in the
    // same colours is rewritten rather than skipped. Attribute 0x1E sets bold, foreground 3 and
    // background 4 in one sequence. Starting from (0, 0), y on row 0 comes before z, which is
    // reached by a newline and hpa to column 3.
    const Case cases[] = {
        {"eight equal letters: one glyph repeated", xterm(), run('=', 8), "=\x1b[7b"},
        {"two equal letters: cheaper as they are", xterm(), run('=', 2), "=="},
        {"eight equal letters without rep", vt100(), run('=', 8), "========"},
        {"five equal blocks: a glyph of three bytes is never repeated by rep", xterm(),
         run(0xDB, 5), "\u2588\u2588\u2588\u2588\u2588"},
        {"a one-cell gap in the same colours is written again",
         xterm(),
         {{0, 5, 'a', 0x07}, {0, 7, 'b', 0x07}},
         "\x1b[5Ca b"},
        {"a new colour pair in one sequence", xterm(), {{0, 0, 'x', 0x1E}}, "\x1b[1;33;44mx"},
        {"the nearer run first, then back",
         xterm(),
         {{1, 2, 'z', 0x07}, {0, 0, 'y', 0x07}},
         "y\n\x1b[3Gz"},
    };
    for (const Case& c : cases) {
        Screen screen(c.caps);
        for (const Cell& cell : c.cells) {
            screen.put(cell.row, cell.column, cell.character, cell.attribute);
        }
        std::string out;
        platform::terminal_update::compose(c.caps, screen.grid, screen.drawn, out);
        EXPECT_EQ(printable(out), printable(c.bytes)) << c.name;
        // compose must leave no cell marked dirty.
        for (size_t i = 0; i < screen.grid.dirty.size(); ++i) {
            EXPECT_FALSE(screen.grid.dirty[i]) << c.name << ": cell " << i << " still to send";
        }
    }
}

} // namespace
