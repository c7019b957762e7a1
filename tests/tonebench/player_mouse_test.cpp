// getmouse: the mouse cell follows the summed motion, is clamped to the
// grid, scrolls at the grid's top and bottom rows, stays under the
// terminal's pointer, and fresh button presses are reported once.
#include "platform/mouse.h"
#include "platform/regs.h"
#include "player_fixture.h"

#include <string>
#include <vector>

namespace {

// Runs against a scripted mouse on a grid of 40 names (linemax 8) three rows high, with both marks
// drawn at (0, 0) before each test.
class PlayerMouse : public PlayerState {
  protected:
    PlayerMouse()
        : PlayerState(platform::Backends::for_tests(platform::Backends::Mouse::scripted)) {}
    void SetUp() override {
        PlayerState::SetUp();
        set_numbered_files(40);
        scrh = 3;
        prtdir(0);
        todmfcur();
    }

    // Puts the pointer at (column, row) with no button down and lets the
    // driver forget the motion and the button changes, so that the next
    // read sees only what a test does after.
    static void point_at(int column, int row) {
        platform::mouse::set_scripted(column, row, 0);
        REGS r{};
        r.w.ax = 0x0B;
        int386(0x33, &r, &r);
        r = REGS{};
        r.w.ax = 6;
        int386(0x33, &r, &r);
    }
    // Where the program believes the pointer is, in mickeys.
    static void set_mouse(int x, int y) {
        // The mark is toggled off at the old cell before the state changes and back on at the new
        // one, so the screen keeps exactly two marks. A cell is eight mickeys, so (100, 8) is cell
        // (12, 1).
        todmcur();
        mousex = x;
        mousey = y;
        mcurx = x >> 3;
        mcury = y >> 3;
        todmcur();
    }
    static void set_cursor(int x, int y, int os) {
        todmfcur();
        curx = x;
        cury = y;
        curos = os;
        // prtdir redraws the window from line curos with plain attributes between the two toggles.
        prtdir(curos);
        todmfcur();
    }
    static int move_to(int column, int row, unsigned buttons = 0) {
        platform::mouse::set_scripted(column, row, buttons);
        // Returns what getmouse reports as fresh presses.
        return getmouse();
    }
};

TEST_F(PlayerMouse, TheMouseCellFollowsTheMotionInCellsOfEightMickeys) {
    point_at(40, 12);
    // Three cells right and two down from (0, 0), at eight mickeys a cell, give mousex 24 and
    // mousey 16.
    EXPECT_EQ(move_to(43, 14), 0);
    EXPECT_EQ(mousex, 24);
    EXPECT_EQ(mousey, 16);
    EXPECT_EQ(mcurx, 3);
    EXPECT_EQ(mcury, 2);
    expect_marks_match_state("three right, two down");
    // Two cells left and one up from (3, 2) give (1, 1).
    move_to(41, 13);
    EXPECT_EQ(mcurx, 1);
    EXPECT_EQ(mcury, 1);
    expect_marks_match_state("back to (1, 1)");
    EXPECT_EQ(curos, 0);
}

TEST_F(PlayerMouse, ALargeLeftwardMotionStopsOnColumnZero) {
    point_at(79, 12);
    set_mouse(100, 8);
    // A motion of 79 cells left from mousex 100 passes column 0 and is clamped to the middle of
    // that column, mousex 4. The right-hand clamp below gives 79 * 8 + 4 = 636 in the same way.
    move_to(0, 12);
    EXPECT_EQ(mcurx, 0);
    EXPECT_EQ(mousex, 4);
    EXPECT_EQ(mcury, 1);
    EXPECT_EQ(curos, 0) << "no scrolling sideways";
    expect_marks_match_state("clamped left");
}

TEST_F(PlayerMouse, ALargeRightwardMotionStopsOnTheLastColumn) {
    point_at(0, 12);
    set_mouse(100, 8);
    move_to(79, 12);
    EXPECT_EQ(mcurx, 79);
    EXPECT_EQ(mousex, 636);
    EXPECT_EQ(curos, 0) << "no scrolling sideways";
    expect_marks_match_state("clamped right");
}

// The pointer here is in screen cells: the mouse cell (2, 0) of the grid is
// screen cell (2, scry0).
TEST_F(PlayerMouse, PushingAboveTheGridScrollsWhileThereAreLinesAbove) {
    set_cursor(2, 1, 2);
    set_mouse(20, 4);
    point_at(2, scry0);
    move_to(2, scry0 - 1);
    EXPECT_EQ(mcury, 0) << "the mouse cell stays on the grid's top row";
    EXPECT_EQ(mousey, 4);
    EXPECT_EQ(curos, 1);
    EXPECT_EQ(cury, 2) << "the highlight follows its entry one row down";
    EXPECT_EQ(curx, 2);
    expect_marks_match_state("scrolled up once");

    move_to(2, scry0 - 2);
    EXPECT_EQ(curos, 0) << "pushing on scrolls again";
    // Following its entry would need cury 3, past the grid's three rows, so cury stops at 2.
    EXPECT_EQ(cury, 2) << "its entry left the window: the bottom row";
    expect_marks_match_state("scrolled up twice");

    // Sideways motion along the row above the grid makes no vertical push, so curos stays 0.
    move_to(3, scry0 - 2);
    EXPECT_EQ(curos, 0);
    EXPECT_EQ(mcury, 0);
    EXPECT_EQ(mousey, 4);
    expect_marks_match_state("at the first line");

    // Relative motion of three rows down from row 0 would leave the grid. The mouse cell lands on
    // the pointer's row instead.
    move_to(3, scry0 + 1);
    EXPECT_EQ(mcurx, 3);
    EXPECT_EQ(mcury, 1) << "back on the grid, the mouse cell is where the pointer is";
    expect_marks_match_state("back under the pointer");
}

TEST_F(PlayerMouse, PushingBelowTheGridScrollsWhileTheLineBelowExists) {
    set_cursor(1, 1, 5);
    set_mouse(20, 3 * 8 - 4);
    point_at(2, scry0 + 2);
    move_to(2, scry0 + 3);
    EXPECT_EQ(mcury, 2) << "the mouse cell stays on the grid's bottom row";
    EXPECT_EQ(mousey, 20);
    EXPECT_EQ(curos, 6);
    EXPECT_EQ(cury, 0);
    expect_marks_match_state("scrolled down");

    move_to(2, scry0 + 4);
    EXPECT_EQ(curos, 6) << "line 9 is past linemax 8";
    EXPECT_EQ(cury, 0);
    expect_marks_match_state("at the end");

    move_to(2, scry0 + 1);
    EXPECT_EQ(mcury, 1) << "back on the grid, the mouse cell is where the pointer is";
    expect_marks_match_state("back under the pointer");
}

TEST_F(PlayerMouse, AtRestAgainstAnEdgeThePointerScrollsNoFurther) {
    set_cursor(0, 0, 4);
    set_mouse(4, 4);
    point_at(0, scry0);
    move_to(0, scry0 - 1);
    // One push scrolls one line. The later reads report no motion, so they must not scroll again.
    ASSERT_EQ(curos, 3);
    for (int i = 0; i < 5; i++) {
        getmouse();
    }
    EXPECT_EQ(curos, 3) << "reads without motion change nothing";
}

TEST_F(PlayerMouse, TheFirstReportBringsTheMouseCellToThePointer) {
    set_mouse(0, 0);
    // With the mouse position set and no point_at, the first read puts the mouse cell on the
    // pointer's cell, (37, 2) of the grid.
    setmousepos();
    move_to(37, scry0 + 2);
    EXPECT_EQ(mcurx, 37);
    EXPECT_EQ(mcury, 2);
    expect_marks_match_state("under the pointer");
}

TEST_F(PlayerMouse, FreshPressesAreReportedOnce) {
    const struct {
        const char* name;
        std::vector<unsigned> buttons; // one read each
        std::vector<int> presses;
    } cases[] = {
        {"held from the start", {1}, {1}},
        {"held on", {1, 1, 1}, {1, 0, 0}},
        {"released and pressed again", {1, 0, 1}, {1, 0, 1}},
        {"right", {2}, {2}},
        {"both in one read", {3}, {2}},
        {"left, then right added", {1, 3}, {1, 2}},
        {"right, then left added", {2, 3}, {2, 1}},
        {"a release is not reported", {3, 1, 0}, {2, 0, 0}},
        {"middle is ignored", {4, 0, 4}, {0, 0, 0}},
    };
    // Bit 1, the left button, reports 1 and bit 2, the right, reports 2. When both are fresh in
    // one read only 2 is reported, and bit 4 is masked off. Before each case mouseb is cleared and
    // point_at drops the driver's press record, so no case inherits held buttons.
    for (const auto& c : cases) {
        mouseb = 0;
        point_at(40, 12);
        std::vector<int> presses;
        for (unsigned buttons : c.buttons) {
            presses.push_back(move_to(40, 12, buttons));
        }
        EXPECT_EQ(presses, c.presses) << c.name;
        // mouseb keeps the last read's left and right bits, which lets a later read tell a fresh
        // press from a held one.
        EXPECT_EQ(mouseb, static_cast<int>(c.buttons.back() & 3)) << c.name;
    }
}

} // namespace
