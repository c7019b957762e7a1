/*
 * Drives the interrupt 0x33 mouse driver against a pointer scripted in text cells and checks the
 * registers it answers with. set_scripted takes a column, a row and a button mask, and the driver
 * reports each position and motion as the cell times 8, so column 79 reads as 632. MouseDriverTest
 * builds a machine with a scripted mouse for each test. The reset test instead builds one machine
 * per case, so it can compare a scripted mouse with none.
 */
#include "interrupt_call.h"
#include "machine_fixture.h"
#include "platform/mouse.h"
#include "platform/regs.h"

using namespace platform;

namespace {

class MouseDriverTest : public MachineTest {
  protected:
    MouseDriverTest() : MachineTest(Backends::for_tests(Backends::Mouse::scripted)) {}
};

// Loads AX and BX for interrupt 0x33 through call_interrupt and returns the registers that come
// back; BX is 0 unless given.
REGS mouse(uint16_t ax, uint16_t bx = 0) {
    return call_interrupt(0x33, ax, bx);
}

// Reset answers for the mouse the machine was made with; a machine without
// one takes no notice of a scripted pointer either.
TEST(MouseDriverReset, TellsWhetherTheMachineHasAMouse) {
    struct Case {
        Backends::Mouse kind;
        uint16_t ax, bx, buttons;
    };
    for (const Case& c : {Case{Backends::Mouse::scripted, 0xFFFF, 3, 1},
                          Case{Backends::Mouse::none, 0x0000, 0, 0}}) {
        const Machine machine{Backends::for_tests(c.kind)};
        const REGS reset = mouse(0);
        EXPECT_EQ(reset.w.ax, c.ax) << static_cast<int>(c.kind);
        EXPECT_EQ(reset.w.bx, c.bx) << static_cast<int>(c.kind);
        mouse::set_scripted(2, 2, 1);
        EXPECT_EQ(mouse(3).w.bx, c.buttons) << static_cast<int>(c.kind);
    }
}

TEST_F(MouseDriverTest, PositionIsEightPixelsACell) {
    mouse::set_scripted(79, 24, 0);
    const REGS r = mouse(3);
    EXPECT_EQ(r.w.cx, 632);
    EXPECT_EQ(r.w.dx, 192);
    EXPECT_EQ(r.w.bx, 0);
}

TEST_F(MouseDriverTest, MotionCountersAreEightMickeysACell) {
    struct Case {
        int column, row;
        int16_t dx, dy;
    };
    // The cases run in order on one pointer that starts at (0, 0). Each read of function 0x0B
    // empties the counters, so each row is the move from the row before: from (3, 0) to (3, 2)
    // gives 0 and 16.
    const Case cases[] = {{3, 0, 24, 0}, {3, 2, 0, 16}, {0, 0, -24, -16}, {79, 24, 632, 192}};
    for (const Case& c : cases) {
        mouse::set_scripted(c.column, c.row, 0);
        const REGS r = mouse(0x0B);
        // The counters are signed 16-bit values, so a move left or up comes back as a wrapped
        // unsigned word; the cast makes it read as -24 or -16.
        EXPECT_EQ(static_cast<int16_t>(r.w.cx), c.dx) << "to " << c.column << "," << c.row;
        EXPECT_EQ(static_cast<int16_t>(r.w.dx), c.dy) << "to " << c.column << "," << c.row;
    }
    const REGS again = mouse(0x0B);
    EXPECT_EQ(again.w.cx, 0) << "read counters start again from 0";
    EXPECT_EQ(again.w.dx, 0);
}

TEST_F(MouseDriverTest, SettingThePositionCountsTheNextMotionFromThere) {
    mouse::set_scripted(10, 10, 0);
    mouse(0x0B);
    // Function 4 places the pointer at pixel (16, 24), which is cell (2, 3), while the script
    // still holds it at (10, 10).
    REGS set{};
    set.w.ax = 4;
    set.w.cx = 2 * 8;
    set.w.dx = 3 * 8;
    int386(0x33, &set, &set);
    const REGS at_rest = mouse(0x0B);
    EXPECT_EQ(at_rest.w.cx, 0) << "a pointer at rest reports nothing";
    EXPECT_EQ(at_rest.w.dx, 0);
    mouse::set_scripted(11, 10, 0);
    const REGS moved = mouse(0x0B);
    EXPECT_EQ(static_cast<int16_t>(moved.w.cx), 9 * 8) << "from column 2 to 11";
    EXPECT_EQ(static_cast<int16_t>(moved.w.dx), 7 * 8) << "from row 3 to 10";
    mouse::set_scripted(12, 10, 0);
    EXPECT_EQ(static_cast<int16_t>(mouse(0x0B).w.cx), 8) << "then from where the pointer was";
    EXPECT_EQ(mouse(3).w.cx, 12 * 8) << "the position is the pointer's own";
}

TEST_F(MouseDriverTest, ClickBetweenReadsIsAPressThenARelease) {
    mouse::set_scripted(4, 2, 1);
    mouse::set_scripted(4, 2, 0);
    EXPECT_EQ(mouse(6).w.ax, 1) << "press";
    // BX 0 asks about the left button. The answer counts the releases since the last ask and gives
    // where the last one happened: cell (4, 2) scaled to 32 and 16.
    const REGS release = mouse(6, 0);
    EXPECT_EQ(release.w.ax, 0);
    EXPECT_EQ(release.w.bx, 1) << "one release of the left button";
    EXPECT_EQ(release.w.cx, 32);
    EXPECT_EQ(release.w.dx, 16);
    EXPECT_EQ(mouse(6, 0).w.bx, 0) << "the count starts again";
}

TEST_F(MouseDriverTest, ButtonsByFunctionThree) {
    mouse::set_scripted(1, 1, 2);
    mouse::set_scripted(1, 1, 3);
    mouse::set_scripted(1, 1, 0);
    // Each scripted state is read by one function 3 call, in the order given, and the last one
    // then stays.
    EXPECT_EQ(mouse(3).w.bx, 2);
    EXPECT_EQ(mouse(3).w.bx, 3);
    EXPECT_EQ(mouse(3).w.bx, 0);
    EXPECT_EQ(mouse(3).w.bx, 0);
}

TEST_F(MouseDriverTest, ResetForgetsPendingClicksAndMotion) {
    mouse::set_scripted(5, 5, 1);
    mouse(0);
    EXPECT_EQ(mouse(3).w.bx, 1) << "the button is still held";
    // The move from (0, 0) to (5, 5) would read 40; the reset discarded it.
    EXPECT_EQ(mouse(0x0B).w.cx, 0);
}

TEST_F(MouseDriverTest, UnknownFunctionLeavesRegistersAlone) {
    const REGS r = mouse(0x0024, 0x1234);
    EXPECT_EQ(r.w.ax, 0x0024);
    EXPECT_EQ(r.w.bx, 0x1234);
}

} // namespace
