// The file highlight: arrow moves, wrapping and scrolling, as a table of
// cases; each case checks the cursor state, the window and both marks.
#include "player_fixture.h"

#include <string>
#include <vector>

namespace {

using PlayerCursor = PlayerState;

// ScrUp and ScrDown stand for the mouse pointer resting above or below the grid.
enum Move { Up, Down, Left, Right, ScrUp, ScrDown };

struct Position {
    // curx is the slot (0 to 4) within a line, cury the row within the window, and curos the first
    // line shown.
    int curx, cury, curos;
};

struct CursorCase {
    const char* name;
    int files;
    int rows; // scrh
    Position start;
    std::vector<Move> moves;
    Position end;
};

void apply(Move move) {
    switch (move) {
    case Up:
        curup();
        break;
    case Down:
        curdown();
        break;
    case Left:
        curleft();
        break;
    case Right:
        curright();
        break;
    // scrup and scrdown are called by getmouse with the mouse cell off.
    case ScrUp:
        todmcur();
        scrup();
        todmcur();
        break;
    case ScrDown:
        todmcur();
        scrdown();
        todmcur();
        break;
    }
}

std::string expected_top_row(int line) {
    std::string text(80, ' ');
    for (int slot = 0; slot < 5; slot++) {
        int entry = line * 5 + slot;
        if (entry < filemax) {
            text.replace(size_t(slot) * 16, std::string(fnames[entry]).size(), fnames[entry]);
        }
    }
    return text;
}

TEST_F(PlayerCursor, MovesAndScrolls) {
    // clang-format off
    const CursorCase cases[] = {
        // Twelve entries: lines 0 to 2, linemax 2.
        {"12: down from line 1 slot 4 reaches the empty slot 4 of line 2", 12, 23, {4, 1, 0}, {Down}, {4, 2, 0}},
        {"12: right from the empty slot 4 of line 2 is refused", 12, 23, {4, 2, 0}, {Right}, {4, 2, 0}},
        {"12: left from the empty slot 4 of line 2 reaches slot 3", 12, 23, {4, 2, 0}, {Left}, {3, 2, 0}},
        {"12: down from line 2 stays", 12, 23, {1, 2, 0}, {Down}, {1, 2, 0}},
        {"12: right walks to the last entry and stops", 12, 23, {0, 2, 0}, {Right, Right, Right}, {1, 2, 0}},
        {"12: right from slot 4 wraps to slot 0 of the next line", 12, 23, {4, 0, 0}, {Right}, {0, 1, 0}},
        {"12: left from slot 0 wraps to slot 4 of the line above", 12, 23, {0, 1, 0}, {Left}, {4, 0, 0}},
        {"12: left on the first slot does nothing", 12, 23, {0, 0, 0}, {Left}, {0, 0, 0}},
        {"12: up on the first line does nothing", 12, 23, {2, 0, 0}, {Up}, {2, 0, 0}},
        {"12: up from line 2", 12, 23, {3, 2, 0}, {Up, Up}, {3, 0, 0}},
        // Ten entries: linemax 2, and line 2 is empty.
        {"10: down from line 1 reaches the empty line 2", 10, 23, {2, 1, 0}, {Down}, {2, 2, 0}},
        {"10: and no further", 10, 23, {2, 1, 0}, {Down, Down, Down}, {2, 2, 0}},
        {"10: right on the last entry is refused", 10, 23, {4, 1, 0}, {Right}, {4, 1, 0}},
        // No entries at all.
        {"0: down", 0, 23, {0, 0, 0}, {Down}, {0, 0, 0}},
        {"0: right", 0, 23, {0, 0, 0}, {Right}, {0, 0, 0}},
        {"0: up and left", 0, 23, {0, 0, 0}, {Up, Left}, {0, 0, 0}},
        // Scrolling windows of three rows over 40 entries (lines 0 to 8).
        {"40: down at the bottom row scrolls", 40, 3, {1, 2, 0}, {Down}, {1, 2, 1}},
        {"40: up at the top row scrolls", 40, 3, {1, 0, 2}, {Up}, {1, 0, 1}},
        {"40: up at the top row of the first window does not scroll", 40, 3, {1, 0, 0}, {Up}, {1, 0, 0}},
        {"40: left on slot 0 of the top row scrolls up to slot 4", 40, 3, {0, 0, 3}, {Left}, {4, 0, 2}},
        {"40: right on slot 4 of the bottom row scrolls down to slot 0", 40, 3, {4, 2, 0}, {Right}, {0, 2, 1}},
        {"40: down reaches the empty line 8 and the window follows", 40, 3, {0, 2, 5}, {Down, Down}, {0, 2, 6}},
        {"40: pointer above the grid: the highlight follows its entry", 40, 3, {2, 1, 2}, {ScrUp}, {2, 2, 1}},
        {"40: pointer above: an entry leaving the window rests on the bottom row", 40, 3, {2, 2, 2}, {ScrUp}, {2, 2, 1}},
        {"40: pointer above the first window does nothing", 40, 3, {2, 1, 0}, {ScrUp}, {2, 1, 0}},
        {"40: pointer below the grid", 40, 3, {2, 1, 0}, {ScrDown}, {2, 0, 1}},
        {"40: pointer below: the top entry leaving rests on the top row", 40, 3, {2, 0, 0}, {ScrDown}, {2, 0, 1}},
        {"40: pointer below scrolls while line curos + scrh is linemax or less", 40, 3, {0, 0, 5}, {ScrDown, ScrDown}, {0, 0, 6}},
    };
    // clang-format on
    for (const CursorCase& c : cases) {
        // Every case starts from reset state, sets the file count and window height, then draws
        // the listing from curos and sets the marks before moving.
        reset_player_state();
        set_numbered_files(c.files);
        scrh = c.rows;
        curx = c.start.curx;
        cury = c.start.cury;
        curos = c.start.curos;
        mcurx = 30;
        mcury = 1;
        prtdir(curos);
        todmfcur();
        for (Move move : c.moves) {
            apply(move);
        }
        EXPECT_EQ(curx, c.end.curx) << c.name;
        EXPECT_EQ(cury, c.end.cury) << c.name;
        EXPECT_EQ(curos, c.end.curos) << c.name;
        // The top row of the grid must show line curos, so every scroll has redrawn the window.
        EXPECT_EQ(row_text(scry0), expected_top_row(curos)) << c.name;
        expect_marks_match_state(c.name);
    }
}

TEST_F(PlayerCursor, TheMouseCellInsideTheHighlightSurvivesMoves) {
    set_numbered_files(12);
    prtdir(0);
    todmfcur();
    curright();
    curleft();
    curdown();
    curup();
    // After the four moves the cursor is back where it began, and cell (0, 2) must still hold
    // attribute 7.
    EXPECT_EQ(attribute(0, 2), 7);
    expect_marks_match_state("after four moves");
}

} // namespace
