// The ScreenBuffer primitives, cell by cell.
#include "platform/memory.h"
#include "ui_fixture.h"

#include <cstring>
#include <string>

using ScreenTest = UiTest;

// Every cell is filled with a marker first, so the check can show that the cells a tab skips
// (columns 1 to 7) keep their old content rather than being blanked.
TEST_F(ScreenTest, DrawTextWritesWithTheAttributeAndMovesTabsToTheNextStop) {
    const TextCell marker = {'#', 0x42};
    for (TextCell& cell : ScreenBuffer) {
        cell = marker;
    }
    DrawText(0, 3, 0x1E, "A\tB");
    EXPECT_EQ(Cell(0, 3).character, 'A');
    EXPECT_EQ(Cell(0, 3).attribute, 0x1E);
    EXPECT_EQ(Cell(8, 3).character, 'B');
    EXPECT_EQ(Cell(8, 3).attribute, 0x1E);
    for (int column = 1; column < 8; ++column) {
        EXPECT_EQ(Cell(column, 3).character, '#') << "column " << column;
        EXPECT_EQ(Cell(column, 3).attribute, 0x42) << "column " << column;
    }
}

TEST_F(ScreenTest, TabStopsAreEveryEightColumns) {
    struct Case {
        int start;
        int landing; // column of the character after one tab
    };
    // A tab lands on the next multiple of 8 above the column: from 7 it lands on 8, from 8 on 16,
    // and from 71 on 72. The starting cell itself stays 0.
    for (const Case c : {Case{0, 8}, Case{7, 8}, Case{8, 16}, Case{9, 16}, Case{71, 72}}) {
        std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
        DrawText(static_cast<uint16_t>(c.start), 5, 0x07, "\tX");
        EXPECT_EQ(Cell(c.landing, 5).character, 'X') << "tab from column " << c.start;
        EXPECT_EQ(Cell(c.start, 5).character, 0) << "tab from column " << c.start;
    }
}

TEST_F(ScreenTest, DrawTextRunsOnIntoTheNextRowButNeverPastTheBuffer) {
    // Past column 79, text goes on at column 0 of the next row: "ab" fills 78 and 79 of row 4, and
    // "cd" starts row 5.
    DrawText(78, 4, 0x07, "abcd");
    EXPECT_EQ(Chars(78, 4, 2), "ab");
    EXPECT_EQ(Chars(0, 5, 2), "cd");

    // From the last cell only one character fits; the rest is dropped (the
    // sanitizer build catches a write past the buffer).
    DrawText(79, 24, 0x07, "xyz\tq");
    EXPECT_EQ(Cell(79, 24).character, 'x');
    EXPECT_EQ(PageCharacter(79, 24), 0) << "drawing never writes the text page";
}

TEST_F(ScreenTest, DrawTextInRowStopsAtColumn79) {
    // Columns 76 to 79 take "abcd", and nothing wraps to row 7. In the tab case, 'a' sits at 70,
    // the tabs reach 72 and then 80, past the row's end, so 'b' is written nowhere.
    DrawTextInRow(76, 6, 0x07, "abcdefg");
    EXPECT_EQ(Chars(76, 6, 4), "abcd");
    EXPECT_EQ(Cell(0, 7).character, 0);
    DrawTextInRow(70, 8, 0x07, "a\t\tb");
    EXPECT_EQ(Cell(70, 8).character, 'a');
    EXPECT_EQ(Cell(0, 9).character, 0) << "a tab past the row's end writes nothing further";
}

TEST_F(ScreenTest, DrawCentredStartsAtHalfTheSpareColumns) {
    struct Case {
        size_t length;
        int first_column;
    };
    // The first column is (80 − length) / 2, rounded down: 3 gives 38, 4 gives 38, 1 gives 39, and
    // 79 or 80 give 0.
    for (const Case c : {Case{3, 38}, Case{4, 38}, Case{1, 39}, Case{79, 0}, Case{80, 0}}) {
        std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
        const std::string text(c.length, 'x');
        DrawCentred(12, text.c_str(), 0x3F);
        EXPECT_EQ(Chars(c.first_column, 12, static_cast<int>(c.length)), text)
            << c.length << " characters";
        EXPECT_EQ(Cell(c.first_column, 12).attribute, 0x3F) << c.length << " characters";
        if (c.first_column > 0) {
            EXPECT_EQ(Cell(c.first_column - 1, 12).character, 0) << c.length << " characters";
        }
        const int after = c.first_column + static_cast<int>(c.length);
        if (after < SCREEN_COLUMNS) {
            EXPECT_EQ(Cell(after, 12).character, 0) << c.length << " characters";
        }
        EXPECT_EQ(Cell(0, 13).character, 0) << c.length << " characters";
    }
}

// An empty text leaves every character and every attribute at 0.
TEST_F(ScreenTest, DrawCentredOfAnEmptyTextWritesNothing) {
    DrawCentred(2, "", 0x1F);
    for (const TextCell& cell : ScreenBuffer) {
        ASSERT_EQ(cell.character, 0);
        ASSERT_EQ(cell.attribute, 0);
    }
}

TEST_F(ScreenTest, DrawCentredInCentresInTheField) {
    // A field of 9 from column 10 with a text of 3 gives (9 − 3) / 2 = 3 spare columns on the
    // left, so the text starts at 13.
    DrawCentredIn(10, 9, 4, "abc", 0x07);
    EXPECT_EQ(Chars(13, 4, 3), "abc");
    EXPECT_EQ(Cell(12, 4).character, 0);
    DrawCentredIn(20, 5, 5, "vwxyz", 0x07);
    EXPECT_EQ(Chars(20, 5, 5), "vwxyz") << "a text as long as the field begins at the column";
}

TEST_F(ScreenTest, ATextLongerThanItsFieldIsCutToTheField) {
    // The overlong text is cut to the field's 4 cells from its first column. A 100-character line
    // on row 24 fills only columns 0 to 79 of that last row.
    DrawCentredIn(10, 4, 4, "abcdefgh", 0x07);
    EXPECT_EQ(Chars(10, 4, 4), "abcd");
    EXPECT_EQ(Cell(9, 4).character, 0);
    EXPECT_EQ(Cell(14, 4).character, 0);

    const std::string wide(100, 'w');
    DrawCentred(24, wide.c_str(), 0x07);
    EXPECT_EQ(Chars(0, 24, 80), std::string(80, 'w'));
}

TEST_F(ScreenTest, DrawBoxOfTwoByTwoIsFourCorners) {
    // Clockwise from the top-left, the corners are 0xDA, 0xBF, 0xD9 and 0xC0, and all four take
    // the frame attribute.
    DrawBox(5, 5, 2, 2, 0x1F, "", 0x1E);
    EXPECT_EQ(Cell(5, 5).character, 0xDA);
    EXPECT_EQ(Cell(6, 5).character, 0xBF);
    EXPECT_EQ(Cell(6, 6).character, 0xD9);
    EXPECT_EQ(Cell(5, 6).character, 0xC0);
    for (int column = 5; column <= 6; ++column) {
        for (int row = 5; row <= 6; ++row) {
            EXPECT_EQ(Cell(column, row).attribute, 0x1F);
        }
    }
    EXPECT_EQ(Cell(7, 5).character, 0);
    EXPECT_EQ(Cell(5, 7).character, 0);
}

TEST_F(ScreenTest, DrawBoxLeavesTheInsideAloneAndPutsTheTitleOnTheTopEdge) {
    ScreenBuffer[11 * SCREEN_COLUMNS + 11] = {'@', 0x55};
    // The title starts right after the top-left corner and takes its own attribute. The inside
    // cell at 11,11 keeps '@' and 0x55.
    DrawBox(10, 10, 3, 3, 0x1F, "T", 0x1E);
    EXPECT_EQ(Cell(11, 11).character, '@');
    EXPECT_EQ(Cell(11, 11).attribute, 0x55);
    EXPECT_EQ(Cell(10, 10).character, 0xDA);
    EXPECT_EQ(Cell(11, 10).character, 'T');
    EXPECT_EQ(Cell(11, 10).attribute, 0x1E);
    EXPECT_EQ(Cell(12, 10).character, 0xBF);
    EXPECT_EQ(Cell(10, 11).character, 0xB3);
    EXPECT_EQ(Cell(12, 11).character, 0xB3);
    EXPECT_EQ(Cell(11, 12).character, 0xC4);
}

TEST_F(ScreenTest, DrawBoxSizesAndEdges) {
    // Width 10 and height 4 put the right edge at column 29 and the bottom at row 6. The
    // 6-character title is centred over the 8 inner columns (21 to 28), starting at 22, with 0xC4
    // on either side.
    DrawBox(20, 3, 10, 4, 0x1F, " Head ", 0x1E);
    for (int column = 21; column <= 28; ++column) {
        EXPECT_EQ(Cell(column, 6).character, 0xC4) << "bottom, column " << column;
    }
    for (int row = 4; row <= 5; ++row) {
        EXPECT_EQ(Cell(20, row).character, 0xB3) << "left, row " << row;
        EXPECT_EQ(Cell(29, row).character, 0xB3) << "right, row " << row;
        EXPECT_EQ(Cell(21, row).character, 0) << "inside, row " << row;
    }
    EXPECT_EQ(Chars(22, 3, 6), " Head ");
    EXPECT_EQ(Cell(21, 3).character, 0xC4);
    EXPECT_EQ(Cell(28, 3).character, 0xC4);
    EXPECT_EQ(Cell(30, 3).character, 0);
    EXPECT_EQ(Cell(20, 7).character, 0);
}

TEST_F(ScreenTest, ABoxPastTheScreenEdgeIsCutNotWrapped) {
    // A 5 by 5 box at 78,23 keeps only columns 78 to 79 and rows 23 to 24. Columns 0 to 77 of row
    // 24 must stay empty, showing that no edge wrapped round.
    DrawBox(78, 23, 5, 5, 0x1F, "", 0x1E);
    EXPECT_EQ(Cell(78, 23).character, 0xDA);
    EXPECT_EQ(Cell(78, 24).character, 0xB3);
    EXPECT_EQ(Cell(0, 24).character, 0) << "nothing wrapped into the next row";
    for (int column = 0; column < 78; ++column) {
        EXPECT_EQ(Cell(column, 24).character, 0) << "column " << column;
    }
}

TEST_F(ScreenTest, PresentScreenCopiesTheWholeBufferToTheTextPage) {
    // Each cell gets its index's low byte as the character and its high byte as the attribute, so
    // a shifted or partial copy would not match. page[3999] is cell 1999's attribute, and
    // page[4000] lies past the 2000 cells.
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        ScreenBuffer[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)};
    }
    PresentScreen();
    const uint8_t* page = linear(platform::memory::text_page);
    EXPECT_EQ(std::memcmp(page, ScreenBuffer, size_t{SCREEN_CELLS} * 2), 0);
    EXPECT_EQ(page[3999], ScreenBuffer[1999].attribute);
    EXPECT_EQ(page[4000], 0) << "nothing past the 25th row";
}

TEST_F(ScreenTest, TheConstantLinesAreEightyCharactersLong) {
    EXPECT_EQ(std::strlen(blank_line), 80u);
    EXPECT_EQ(std::strlen(background_line), 80u);
    EXPECT_EQ(std::string(blank_line), std::string(80, ' '));
    EXPECT_EQ(std::string(background_line), std::string(80, '\xB1'));
}
