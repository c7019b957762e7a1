// DrawScreen and DrawReadmePage: the screen composed from the UI state, cell
// by cell.
#include "ui_fixture.h"

#include <cstring>
#include <string>

namespace {

// Every colour role its own byte, so that each cell tells which role
// painted it.
constexpr ColourScheme distinct_colours = {
    0x11, // header
    0x22, // center
    0x33, // footer
    0x44, // menu border
    0x45, // menu heading
    0x46, // menu text
    0x47, // menu highlight
    0x54, // warn border
    0x55, // warn heading
    0x56, // warn text
    0x57, // warn highlight
    0x64, // submenu border
    0x65, // submenu heading
    0x66, // submenu text
};

class ComposeTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Set after UiTest::SetUp has run, so each test draws with distinct_colours whatever the
        // base setup leaves in the settings.
        install_settings.colours = distinct_colours;
    }
};

// The 4-item main menu whose longest text (item 45) has 20 characters.
void SetMainMenuTexts() {
    // Text 3 is main_menu's title, and 7, 6, 45 and 1 are its items in order, the same numbers the
    // definitions test expects.
    UiTest::SetText(3, "Main");
    UiTest::SetText(7, "Install");
    UiTest::SetText(6, "Destination");
    UiTest::SetText(45, "Read the README file");
    UiTest::SetText(1, "Leave");
}

} // namespace

TEST_F(ComposeTest, FourItemMenuFrameBarsAndTexts) {
    SetMainMenuTexts();
    // The longest text fixes the frame: W = 20 + 6 = 26 columns and X = 40 - 13 = 27, so the frame
    // spans columns 27 to 52.
    ASSERT_EQ(std::strlen(install_settings.menu_text[0][45]), 20u);
    active_menu = &main_menu;
    // Item 1 is the second bar; with four items the bars take rows 8 to 11, so the highlight falls
    // on row 9.
    main_menu.current = 1;
    // -1 chooses no footer text, which leaves rows 23 and 24 blank.
    footer_text = -1;
    DrawScreen();

    // Frame: columns 27 to 52, rows 7 to 12.
    EXPECT_EQ(Cell(27, 7).character, 0xDA);
    EXPECT_EQ(Cell(52, 7).character, 0xBF);
    EXPECT_EQ(Cell(52, 12).character, 0xD9);
    EXPECT_EQ(Cell(27, 12).character, 0xC0);
    for (int row = 8; row <= 11; ++row) {
        EXPECT_EQ(Cell(27, row).character, 0xB3) << "row " << row;
        EXPECT_EQ(Cell(52, row).character, 0xB3) << "row " << row;
        EXPECT_EQ(Cell(27, row).attribute, 0x44) << "row " << row;
        EXPECT_EQ(Cell(52, row).attribute, 0x44) << "row " << row;
    }
    for (int column = 28; column <= 51; ++column) {
        EXPECT_EQ(Cell(column, 12).character, 0xC4) << "column " << column;
        EXPECT_EQ(Cell(column, 12).attribute, 0x44) << "column " << column;
    }
    // The heading " Main " centred on the top edge: columns 37 to 42.
    EXPECT_EQ(Chars(37, 7, 6), " Main ");
    EXPECT_EQ(Cell(37, 7).attribute, 0x45);
    EXPECT_EQ(Cell(36, 7).character, 0xC4);
    EXPECT_EQ(Cell(43, 7).character, 0xC4);
    EXPECT_EQ(Cell(36, 7).attribute, 0x44);

    // Bars fill columns 28 to 51 of rows 8 to 11; item 1 is highlighted.
    for (int row = 8; row <= 11; ++row) {
        const uint8_t colour = row == 9 ? 0x47 : 0x46;
        for (int column = 28; column <= 51; ++column) {
            EXPECT_EQ(Cell(column, row).attribute, colour) << column << "," << row;
        }
    }
    // Each text is centred in the 24-column bar with the odd blank on the right: Install has 7
    // characters, so (24 - 7) / 2 = 8 blanks go before it and 9 after.
    EXPECT_EQ(Chars(28, 8, 24), "        Install         ");
    EXPECT_EQ(Chars(28, 9, 24), "      Destination       ");
    EXPECT_EQ(Chars(28, 10, 24), "  Read the README file  ");
    EXPECT_EQ(Chars(28, 11, 24), "         Leave          ");

    // The background around it.
    EXPECT_EQ(Cell(26, 8).character, 0xB1);
    EXPECT_EQ(Cell(26, 8).attribute, 0x22);
    EXPECT_EQ(Cell(53, 12).character, 0xB1);
    EXPECT_EQ(Cell(27, 6).character, 0xB1);
    EXPECT_EQ(Cell(27, 13).character, 0xB1);

    // The recorded hit area is the block of bars: the first bar's column and row, the bar width W
    // - 2 = 24, and one row per item.
    EXPECT_EQ(hit_left, 28);
    EXPECT_EQ(hit_top, 8);
    EXPECT_EQ(hit_width, 24);
    EXPECT_EQ(hit_count, 4);
}

TEST_F(ComposeTest, BackgroundFooterAndTitleRows) {
    // Index 5 is row 0, column 5. DrawScreen must leave row 0 alone, so the cell keeps what the
    // test wrote.
    ScreenBuffer[5] = {'R', 0x11};
    footer_text = -1;
    DrawScreen();
    EXPECT_EQ(Cell(5, 0).character, 'R') << "row 0 is never touched";
    EXPECT_EQ(Cell(0, 0).character, 0);
    for (int row = 1; row <= 22; ++row) {
        // Rows 1 to 22 are the background: character 0xB1 in the centre colour across all 80
        // columns.
        EXPECT_EQ(Chars(0, row, 80), std::string(80, '\xB1')) << "row " << row;
        EXPECT_EQ(Cell(79, row).attribute, 0x22) << "row " << row;
    }
    for (int row = 23; row <= 24; ++row) {
        // The two footer rows are blanked in the footer colour even when no footer text is chosen.
        EXPECT_EQ(Chars(0, row, 80), std::string(80, ' ')) << "row " << row;
        EXPECT_EQ(Cell(0, row).attribute, 0x33) << "row " << row;
        EXPECT_EQ(Cell(79, row).attribute, 0x33) << "row " << row;
    }
}

TEST_F(ComposeTest, SubMenuPanelAtRow18TakesItsColoursFromWarning) {
    // The expected geometry below takes the menu's texts as 10 characters long and the panel's as
    // 30.
    SetMenuTexts(low_space_menu, 10);
    SetMenuTexts(low_space_panel, 30);
    struct Case {
        uint8_t warning;
        uint8_t border, heading, text;
    };
    // Warning 1 picks the warn roles for the panel and warning 0 the submenu roles.
    for (const Case c : {Case{1, 0x54, 0x55, 0x56}, Case{0, 0x64, 0x65, 0x66}}) {
        // Clears the buffer so that cells drawn by the previous case cannot satisfy this one.
        std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
        submenu = &low_space_panel;
        // Not centred: the panel's frame starts at row 18 instead of being placed as a menu would
        // be.
        submenu_centred = 0;
        warning = c.warning;
        active_menu = &low_space_menu;
        DrawScreen();
        EXPECT_EQ(warning, c.warning) << "warning is put back";

        // 30 characters: W = 36, X = 40 - 18 = 22; rows 18 to 21.
        EXPECT_EQ(Cell(22, 18).character, 0xDA) << "warning " << int{c.warning};
        EXPECT_EQ(Cell(57, 21).character, 0xD9) << "warning " << int{c.warning};
        EXPECT_EQ(Cell(22, 18).attribute, c.border) << "warning " << int{c.warning};
        EXPECT_EQ(Cell(57, 20).attribute, c.border) << "warning " << int{c.warning};
        // The heading, 32 characters with its blanks, from column 24.
        EXPECT_EQ(Chars(24, 18, 4), " T8-") << "warning " << int{c.warning};
        EXPECT_EQ(Cell(24, 18).attribute, c.heading) << "warning " << int{c.warning};
        EXPECT_EQ(Cell(23, 18).attribute, c.border) << "warning " << int{c.warning};
        // Item text 9 starts two columns into the 34-column bar, at 23 + (34 - 30) / 2 = 25.
        EXPECT_EQ(Chars(25, 19, 3), "T9-") << "warning " << int{c.warning};
        for (int row = 19; row <= 20; ++row) {
            for (int column = 23; column <= 56; ++column) {
                ASSERT_EQ(Cell(column, row).attribute, c.text)
                    << column << "," << row << " warning " << int{c.warning};
            }
        }
        // Two items make the panel span rows 18 to 21, so row 22 is background again.
        EXPECT_EQ(Cell(22, 22).character, 0xB1);

        // The active menu above it is always in the MENU colours: 10
        // characters, W = 16, X = 32, rows 8 to 11.
        EXPECT_EQ(Cell(32, 8).character, 0xDA) << "warning " << int{c.warning};
        EXPECT_EQ(Cell(32, 8).attribute, 0x44) << "warning " << int{c.warning};
        EXPECT_EQ(Cell(33, 9).attribute, 0x47) << "warning " << int{c.warning};
        EXPECT_EQ(Cell(33, 10).attribute, 0x46) << "warning " << int{c.warning};
    }
}

TEST_F(ComposeTest, CentredSubMenuPanelIsPlacedLikeAMenuAndNeverHighlighted) {
    SetMenuTexts(complete_panel, 12);
    submenu = &complete_panel;
    // Centred, the panel is placed as a menu of eight items would be.
    submenu_centred = 1;
    // Setting current to 3 checks that a sub-menu panel ignores it: no bar gets a highlight
    // colour.
    complete_panel.current = 3;
    DrawScreen();
    // 8 items: rows 5 to 14; W = 18, X = 40 - 9 = 31.
    EXPECT_EQ(Cell(31, 5).character, 0xDA);
    EXPECT_EQ(Cell(48, 14).character, 0xD9);
    for (int row = 6; row <= 13; ++row) {
        EXPECT_EQ(Cell(40, row).attribute, 0x66) << "row " << row;
    }
    EXPECT_EQ(hit_count, 0) << "no active menu, no item area";
}

TEST_F(ComposeTest, FramesOfOddWidthHaveTheExtraColumnOnTheLeft) {
    // With W = 9 the frame cannot sit evenly about column 40. X = 40 - (9 + 1) / 2 = 35 puts five
    // columns left of 40 and four from 40 on.
    SetText(46, "abc"); // the longest: 3 characters, W = 9
    SetText(48, "x");
    SetText(49, "y");
    // The highlight on row 9 marks item 48, the first of language_menu's two items under title 46.
    active_menu = &language_menu;
    DrawScreen();
    // X = 40 - 5 = 35, frame columns 35 to 43, rows 8 to 11.
    EXPECT_EQ(Cell(35, 8).character, 0xDA);
    EXPECT_EQ(Cell(43, 8).character, 0xBF);
    EXPECT_EQ(Cell(34, 8).character, 0xB1);
    EXPECT_EQ(Cell(44, 8).character, 0xB1);
    EXPECT_EQ(Chars(37, 8, 5), " abc ");
    EXPECT_EQ(Cell(39, 9).character, 'x') << "items centred on the 80 columns";
    for (int column = 36; column <= 42; ++column) {
        EXPECT_EQ(Cell(column, 9).attribute, 0x47) << "column " << column;
    }
}

// Each text is set for language 0 and for language 3 with different words, so the word shown tells
// which table was read.
TEST_F(ComposeTest, TextsComeFromTheCurrentLanguage) {
    SetText(46, "Language", 0);
    SetText(48, "English", 0);
    SetText(49, "Deutsch", 0);
    SetText(46, "Sprache", 3);
    SetText(48, "Englisch", 3);
    SetText(49, "Deutsch", 3);
    active_menu = &language_menu;
    current_language = 3;
    DrawScreen();
    // The longest text has 8 characters, so W = 14 and X = 33, the bar spans columns 34 to 45, and
    // Englisch starts at 34 + (12 - 8) / 2 = 36.
    EXPECT_EQ(Chars(36, 9, 8), "Englisch");
}

TEST_F(ComposeTest, FooterOfSeventyNineCharactersStaysOnRow23) {
    std::string text(79, 'f');
    // A blank in the middle must not cause a break, since the whole text fits the 80-column row.
    text[40] = ' ';
    // The footer shows the detail text numbered footer_text, not the menu text.
    SetDetail(12, text);
    footer_text = 12;
    DrawScreen();
    EXPECT_EQ(Chars(0, 23, 79), text);
    EXPECT_EQ(Cell(79, 23).character, ' ');
    EXPECT_EQ(Chars(0, 24, 80), std::string(80, ' '));
    EXPECT_EQ(Cell(0, 23).attribute, 0x33);
}

TEST_F(ComposeTest, FooterBreaksAtTheLastBlankWithinEightyCharacters) {
    std::string text;
    // 100 letters cycling a to z, with blanks at 70 and 85. The blank at 85 lies past column 79,
    // so the break takes the one at 70.
    for (int i = 0; i < 100; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    text[70] = ' ';
    text[85] = ' ';
    SetDetail(12, text);
    footer_text = 12;
    DrawScreen();
    EXPECT_EQ(Chars(0, 23, 70), text.substr(0, 70));
    EXPECT_EQ(Chars(70, 23, 10), std::string(10, ' '));
    // The blank at 70 is used up by the break: row 24 starts with character 71 and holds the
    // remaining 29.
    EXPECT_EQ(Chars(0, 24, 29), text.substr(71, 29));
    EXPECT_EQ(Chars(29, 24, 51), std::string(51, ' '));
}

TEST_F(ComposeTest, FooterBreakCases) {
    struct Case {
        const char* name;
        std::string text;
        std::string row23;
        std::string row24;
    };
    const std::string a80(80, 'a');
    const std::string b30(30, 'b');
    const Case cases[] = {
        // Eighty characters with the blank last: nothing on the second row.
        {"blank at 79", std::string(79, 'a') + " ", std::string(79, 'a'), ""},
        // No blank among characters 1 to 79: split after the 80th character,
        // nothing lost at the break.
        {"no blank", a80 + b30, a80, b30},
        {"blank only at 0", " " + std::string(79, 'a') + b30, " " + std::string(79, 'a'), b30},
        // A second part longer than a row shows its first 80 characters.
        {"long second part", std::string(10, 'a') + " " + std::string(200, 'c'),
         std::string(10, 'a'), std::string(80, 'c')},
    };
    for (const Case& c : cases) {
        std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
        SetDetail(12, c.text);
        footer_text = 12;
        DrawScreen();
        // Pads each expected row with blanks to the full 80 columns, matching the blanked footer
        // rows.
        std::string row23 = c.row23 + std::string(80 - c.row23.size(), ' ');
        std::string row24 = c.row24 + std::string(80 - c.row24.size(), ' ');
        EXPECT_EQ(Chars(0, 23, 80), row23) << c.name;
        EXPECT_EQ(Chars(0, 24, 80), row24) << c.name;
    }
}

TEST_F(ComposeTest, FooterTabsAreExpandedWithinTheRow) {
    // After b at column 8, the hundred tabs run past column 79. The expansion stops at the row's
    // end instead of wrapping, so row 24 stays blank.
    SetDetail(12, "a\tb" + std::string(100, '\t') + "c");
    footer_text = 12;
    DrawScreen();
    EXPECT_EQ(Cell(0, 23).character, 'a');
    EXPECT_EQ(Cell(8, 23).character, 'b');
    EXPECT_EQ(Chars(0, 24, 80), std::string(80, ' '));
}

TEST_F(ComposeTest, MissingTextsLeaveAUsableMenu) {
    // No text at all: a frame around blank bars, the highlight still shown,
    // the footer blank.
    active_menu = &main_menu;
    // Item 2 of four, so the highlighted bar is row 10.
    main_menu.current = 2;
    // No detail 45 is set in this test, so the footer stays blank.
    footer_text = 45;
    DrawScreen();
    // L = 0: W = 6, X = 37, frame columns 37 to 42, rows 7 to 12.
    EXPECT_EQ(Cell(37, 7).character, 0xDA);
    EXPECT_EQ(Cell(42, 12).character, 0xD9);
    EXPECT_EQ(Chars(38, 7, 4), "\xC4  \xC4") << "the heading's two blanks";
    for (int column = 38; column <= 41; ++column) {
        EXPECT_EQ(Cell(column, 10).attribute, 0x47) << "column " << column;
        EXPECT_EQ(Cell(column, 10).character, ' ') << "column " << column;
    }
    EXPECT_EQ(Chars(0, 23, 80), std::string(80, ' '));
    EXPECT_EQ(hit_width, 4);
}

TEST_F(ComposeTest, LanguageOutsideTheTablesReadsAsMissingTexts) {
    SetText(3, "Main");
    // Language 8 is past the last table, 7, so every lookup misses and the frame takes the L = 0
    // geometry, with X = 37.
    current_language = 8;
    active_menu = &main_menu;
    DrawScreen();
    EXPECT_EQ(Cell(37, 7).character, 0xDA);
}

TEST_F(ComposeTest, OverLongPanelTextsAreCutSoTheFrameFitsTheRow) {
    // The 120-character title and the 100-character item are both cut to 74, the most that keeps W
    // = 74 + 6 = 80 within the row.
    SetText(2, std::string(120, 'H'));
    SetText(4, std::string(100, 'y'));
    SetText(5, "n");
    active_menu = &quit_menu;
    DrawScreen();
    // Cut to 74 characters: W = 80, X = 0, rows 8 to 11.
    EXPECT_EQ(Cell(0, 8).character, 0xDA);
    EXPECT_EQ(Cell(79, 8).character, 0xBF);
    EXPECT_EQ(Cell(0, 9).character, 0xB3);
    EXPECT_EQ(Cell(79, 9).character, 0xB3);
    EXPECT_EQ(Cell(79, 11).character, 0xD9);
    EXPECT_EQ(Chars(2, 8, 76), " " + std::string(74, 'H') + " ");
    EXPECT_EQ(Chars(1, 9, 78), "  " + std::string(74, 'y') + "  ");
    EXPECT_EQ(Cell(0, 12).character, 0xB1) << "nothing ran into the next row";
    // The bars are 78 columns wide, starting at column 1, inside the frame at columns 0 and 79.
    EXPECT_EQ(hit_left, 1);
    EXPECT_EQ(hit_width, 78);
}

TEST_F(ComposeTest, ReadmePageReplacesBackgroundAndPanels) {
    // readme_lines holds pointers, so the line buffers stay in scope for the whole test.
    char lines[30][16];
    for (int i = 0; i < 30; ++i) {
        std::snprintf(lines[i], sizeof lines[i], "line %d", i);
        readme_lines[i] = lines[i];
    }
    readme_count = 30;
    readme_top = 25;
    readme_mode = 1;
    // A menu is active too, yet the readme page replaces the background and every panel, and only
    // the footer is still drawn.
    SetMenuTexts(main_menu, 10);
    active_menu = &main_menu;
    SetDetail(44, "scroll");
    footer_text = 44;
    DrawScreen();
    EXPECT_EQ(Chars(0, 1, 8), "line 25 ");
    EXPECT_EQ(Chars(0, 5, 8), "line 29 ");
    for (int row = 6; row <= 22; ++row) {
        EXPECT_EQ(Chars(0, row, 80), std::string(80, ' ')) << "row " << row;
    }
    EXPECT_EQ(Cell(0, 1).attribute, 0x46) << "MENU_TEXT_COLOUR";
    EXPECT_EQ(Cell(79, 22).attribute, 0x46);
    EXPECT_EQ(Chars(0, 23, 6), "scroll");
    EXPECT_EQ(hit_count, 0) << "no panel drawn";
}

TEST_F(ComposeTest, ReadmeLinesExpandTabsAndStayInTheirRow) {
    char tabbed[] = "a\tb";
    std::string wide_text(200, 'w');
    // A 200-character line is clipped at the row's 80th column instead of running into row 3.
    char* wide = wide_text.data();
    readme_lines[0] = tabbed;
    readme_lines[1] = wide;
    readme_count = 2;
    readme_mode = 1;
    footer_text = -1;
    DrawScreen();
    EXPECT_EQ(Chars(0, 1, 9), "a       b");
    EXPECT_EQ(Chars(0, 2, 80), std::string(80, 'w'));
    EXPECT_EQ(Chars(0, 3, 80), std::string(80, ' '));
}

TEST_F(ComposeTest, ReadmeTopOutsideTheLinesShowsBlankRows) {
    char line[] = "only";
    readme_lines[0] = line;
    readme_count = 1;
    readme_mode = 1;
    for (const int32_t top : {-5, 1, 4096}) {
        readme_top = top;
        DrawReadmePage();
        for (int row = 1; row <= 22; ++row) {
            const int32_t index = top + row - 1;
            const std::string expected = index == 0 ? "only" : "    ";
            EXPECT_EQ(Chars(0, row, 4), expected) << "top " << top << " row " << row;
        }
    }
}
