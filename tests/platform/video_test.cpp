/*
 * Tests the interrupt 0x10 video services and the teletype writer. Each test drives the BIOS
 * handler through call_interrupt and then reads cells straight from the screen buffer. Small
 * helpers read a cell's character or attribute byte, gather a row as text, and push a string
 * through teletype::write one byte at a time. The tests check that mode 3 takes over and clears
 * the screen and that mode 2 gives it back. They also check that an unknown function returns its
 * registers unchanged, and that teletype output wraps, scrolls, beeps and keeps a transcript.
 */
#include "audio/speaker.h"
#include "console/screen.h"
#include "console/teletype.h"
#include "interrupt_call.h"
#include "platform/regs.h"
#include "platform/video.h"
#include "terminal_fixture.h"

#include <string>

using namespace platform;

namespace {

using VideoTest = TerminalTest;

// Puts the function in AH and the subfunction or mode in AL, with any register not given set to
// zero. The REGS returned hold what the handler left, so video(0x0F00).h.al reads the current
// mode.
REGS video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return call_interrupt(0x10, ax, bx, cx, dx);
}

uint8_t character(int column, int row) {
    // Each cell is a byte pair: byte 0 is the character and byte 1 the colour attribute.
    return screen::cell(column, row)[0];
}
uint8_t attribute(int column, int row) {
    return screen::cell(column, row)[1];
}

std::string row_text(int row, int length) {
    std::string s;
    for (int column = 0; column < length; ++column) {
        s += static_cast<char>(character(column, row));
    }
    return s;
}

void type(const std::string& text) {
    for (char c : text) {
        // The cast to uint8_t keeps bytes above 0x7F from reaching the teletype sign-extended.
        teletype::write(static_cast<uint8_t>(c));
    }
}

TEST_F(VideoTest, ModeThreeTakesAndClearsTheScreen) {
    // Function 0x0F reports the mode in AL and the column count in AH; before any mode set the
    // mode is 2.
    EXPECT_EQ(video(0x0F00).h.al, 0x02) << "the terminal's own screen";
    EXPECT_EQ(video(0x0F00).h.ah, 80);
    EXPECT_FALSE(screen::is_up());
    screen::cell(5, 5)[0] = 'x';
    // AX 0x0003 means AH 0 (set mode) with AL 3 (mode 3).
    video(0x0003);
    EXPECT_TRUE(screen::is_up());
    EXPECT_EQ(video(0x0F00).h.al, 0x03);
    // All 25 by 80 cells must be a space with attribute 0x07, so the 'x' written at (5, 5) before
    // the mode set is gone.
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            ASSERT_EQ(character(column, row), ' ') << column << "," << row;
            ASSERT_EQ(attribute(column, row), 0x07) << column << "," << row;
        }
    }
    video(0x0002);
    EXPECT_FALSE(screen::is_up()) << "setting the saved mode back gives the screen back";
    EXPECT_EQ(video(0x0F00).h.al, 0x02);
}

TEST_F(VideoTest, ModeWithBitSevenKeepsThePage) {
    screen::cell(3, 4)[0] = 'k';
    // 0x83 is mode 3 with bit 7 set; the 'k' written before must survive, so this mode set leaves
    // the page uncleared.
    video(0x0083);
    EXPECT_EQ(character(3, 4), 'k');
}

TEST(VideoRowsTest, FontInformationGivesTheLastRow) {
    const int rows[] = {25, 43, 50};
    for (int n : rows) {
        // Each row count gets its own Machine, built from test backends whose rows field is set
        // first.
        Backends backends = Backends::for_tests();
        backends.rows = n;
        const Machine machine{backends};
        const REGS r = video(0x1130, 0x0200);
        // DL is the index of the last row, so 43 rows give 42; CX must be 16 for every row count.
        EXPECT_EQ(r.h.dl, n - 1) << n << " rows";
        EXPECT_EQ(r.w.cx, 16) << n << " rows";
    }
}

TEST_F(VideoTest, DirectWriteToThePageTakesTheScreen) {
    EXPECT_FALSE(screen::is_up());
    screen::cell(0, 0)[0] = 'A';
    video::present();
    EXPECT_TRUE(screen::is_up());
}

TEST_F(VideoTest, UnknownFunctionLeavesRegistersAlone) {
    const REGS r = video(0x1234, 0x5678, 0x9ABC, 0xDEF0);
    EXPECT_EQ(r.w.ax, 0x1234);
    EXPECT_EQ(r.w.bx, 0x5678);
    EXPECT_EQ(r.w.cx, 0x9ABC);
    EXPECT_EQ(r.w.dx, 0xDEF0);
    EXPECT_FALSE(screen::is_up());
}

TEST_F(VideoTest, TeletypeWritesAtTheCursorKeepingAttributes) {
    video(0x0003);
    screen::cell(10, 3)[1] = 0x1E;
    // DH holds the row and DL the column.
    video(0x0200, 0, 0, 0x030A); // row 3, column 10
    type("Hi");
    EXPECT_EQ(row_text(3, 12).substr(10), "Hi");
    EXPECT_EQ(attribute(10, 3), 0x1E) << "the teletype writes characters only";
    EXPECT_EQ(screen::cursor_column(), 12);
    // \r returns to column 0, so A lands at (0, 3). \n moves to row 4 and keeps column 1, so B
    // lands at (1, 4). \b steps back to column 1, and C overwrites B there.
    type("\rA\nB\bC");
    EXPECT_EQ(character(0, 3), 'A');
    EXPECT_EQ(character(1, 4), 'C') << "backspace moves back without erasing, C overwrites B";
    EXPECT_EQ(screen::cursor_row(), 4);
}

TEST_F(VideoTest, TeletypeWrapsAndScrolls) {
    video(0x0003);
    // 0x18 is row 24 and 0x4F is column 79. X fills the last cell, so Y must wrap past the bottom
    // row and scroll the page.
    video(0x0200, 0, 0, 0x184F); // row 24, column 79
    screen::cell(0, 0)[0] = 'T';
    screen::cell(0, 1)[0] = 'U';
    type("XY");
    EXPECT_EQ(character(79, 23), 'X') << "the page scrolled up one row";
    EXPECT_EQ(character(0, 24), 'Y');
    EXPECT_EQ(character(0, 0), 'U') << "the top row left the page";
    // The row scrolled in at the bottom is blank with attribute 0x07.
    EXPECT_EQ(attribute(5, 24), 0x07);
    EXPECT_EQ(screen::cursor_row(), 24);
    EXPECT_EQ(screen::cursor_column(), 1);
}

TEST_F(VideoTest, BellCharacterBeeps) {
    const int before = speaker::beeps();
    video(0x0003);
    type("\a");
    EXPECT_EQ(speaker::beeps(), before + 1);
    EXPECT_EQ(character(0, 0), ' ') << "the bell writes nothing";
}

TEST_F(VideoTest, TranscriptKeepsWhatWasPrinted) {
    video(0x0003);
    type("\r\nERROR : x\r\n");
    EXPECT_EQ(teletype::transcript(), "\r\nERROR : x\r\n");
}

} // namespace
