// The installer's menus on a real terminal: the menu driver runs in a
// pseudo-terminal and the emulated screen is read back cell by cell.
#include "harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// The main menu's longest text has 20 characters: frame columns 27 to 52,
// rows 7 to 12, items on rows 8 to 11, bars in columns 28 to 51.
constexpr const char* script = R"(MENUTEXT 0 3 "Main menu"
MENUTEXT 0 7 "Install the product"
MENUTEXT 0 6 "Change directory"
MENUTEXT 0 45 "Read the README file"
MENUTEXT 0 1 "Leave"
MENUDETAIL 0 7 "Copies the product to your disk"
MENUDETAIL 0 6 "Choose where the product goes"
MENUDETAIL 0 45 "Shows the README file"
MENUDETAIL 0 1 "Back to DOS"
MENUTEXT 0 11 "Not enough space"
MENUTEXT 0 12 "Install anyway"
MENUTEXT 0 13 "Stop"
MENUTEXT 0 8 "Warning"
MENUTEXT 0 9 "The disk is nearly full"
MENUTEXT 0 10 "Free some space first"
MENUDETAIL 0 12 "Go on"
MENUDETAIL 0 13 "Go back"
MENUTEXT 0 36 "Destination"
MENUTEXT 0 37 "                                                                        "
MENUDETAIL 0 36 "Type the directory and press Enter"
MENUTEXT 0 38 "Bad path"
MENUTEXT 0 39 "That is no directory"
MENUTEXT 0 40 "Press a key"
DESTDIR "C:\"
WARN_BORDER_COLOUR BRIGHT_WHITE RED
WARN_TEXT_COLOUR BRIGHT_YELLOW RED
)";

// VGA attribute bytes with the background in the high nibble: bright white on blue, light grey on
// black, bright white on cyan, yellow on blue, and cyan on black.
constexpr uint8_t menu_border = 0x1F;
constexpr uint8_t menu_text = 0x07;
constexpr uint8_t menu_highlight = 0x3F;
constexpr uint8_t footer = 0x1E;
constexpr uint8_t center = 0x03;

// Each test gets its own temporary directory holding install.set, and the driver runs in it. The
// directory name carries the process id and the test name, so concurrent runs do not share a file.
class InstallUi : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_ = std::filesystem::temp_directory_path() /
                     ("install_ui_e2e_" + std::to_string(::getpid()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(directory_);
        // Binary mode writes the carriage returns byte for byte.
        std::ofstream(directory_ / "install.set", std::ios::binary) << CarriageReturns(script);
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    // The launch keeps the default 25 by 80 screen, which the frame coordinates in these tests
    // assume.
    e2e::Launch Driver(std::vector<std::string> args = {}) const {
        e2e::Launch launch;
        launch.program = E2E_UI_MENU_DRIVER;
        launch.args = std::move(args);
        launch.cwd = directory_.string();
        return launch;
    }

    // INSTALL.SET lines end with a carriage return.
    static std::string CarriageReturns(std::string text) {
        // Every newline becomes a lone carriage return rather than a CR LF pair.
        for (char& c : text) {
            c = c == '\n' ? '\r' : c;
        }
        return text;
    }

    static int Glyph(const e2e::Terminal& term, int column, int row) {
        // Maps the cell back to its CP437 byte (-1 if it has none), so tests compare against
        // box-drawing bytes.
        return e2e::cp437_of(term.cell(column, row).code_point);
    }
    static bool Highlighted(const e2e::Terminal& term, int item) {
        // Column 29 lies inside the bar on every item row. For item 2 only row 10 may show the
        // highlight, and rows 8, 9 and 11 must show menu_text.
        for (int row = 8; row <= 11; ++row) {
            const uint8_t expected = row == 8 + item ? menu_highlight : menu_text;
            if (term.cell(29, row).attribute() != expected) {
                return false;
            }
        }
        return true;
    }

    std::filesystem::path directory_;
};

TEST_F(InstallUi, TheMainMenuFrameTextsAndColoursAppear) {
    e2e::Terminal term(Driver());
    // The screen is complete once its last cells have arrived.
    ASSERT_TRUE(term.wait_until([&] {
        // The frame's bottom-left corner, the footer text and the bottom-right footer cell are
        // among the last cells drawn, so the assertions below see a finished screen.
        return Highlighted(term, 0) && Glyph(term, 27, 12) == 0xC0 &&
               term.contains("Copies the product to your disk") &&
               term.cell(79, 24).attribute() == footer;
    })) << term.dump();

    // CP437 box drawing: 0xDA top-left, 0xBF top-right, 0xD9 bottom-right, 0xC0 bottom-left, 0xB3
    // vertical and 0xC4 horizontal.
    EXPECT_EQ(Glyph(term, 27, 7), 0xDA) << term.dump();
    EXPECT_EQ(Glyph(term, 52, 7), 0xBF);
    EXPECT_EQ(Glyph(term, 52, 12), 0xD9);
    EXPECT_EQ(Glyph(term, 27, 12), 0xC0);
    EXPECT_EQ(Glyph(term, 27, 9), 0xB3);
    EXPECT_EQ(Glyph(term, 40, 12), 0xC4);
    EXPECT_EQ(term.cell(27, 7).attribute(), menu_border);
    // The title with a blank on each side spans columns 34 to 44 of the 26-column frame.
    EXPECT_EQ(term.text(34, 7, 11), " Main menu ");
    // Item texts start at column 30 and are padded to the longest text's 20 characters.
    EXPECT_EQ(term.text(30, 8, 20), "Install the product ");
    EXPECT_EQ(term.text(30, 10, 20), "Read the README file");
    // "Leave" sits seven columns into the 20-column text area, not at its left edge.
    EXPECT_EQ(term.text(37, 11, 5), "Leave");
    EXPECT_EQ(term.cell(28, 8).attribute(), menu_highlight);
    EXPECT_EQ(term.cell(51, 8).attribute(), menu_highlight);
    EXPECT_EQ(term.cell(51, 9).attribute(), menu_text);

    // The shade glyph 0xB1 fills the background, including the column just right of the frame.
    EXPECT_EQ(Glyph(term, 0, 1), 0xB1);
    EXPECT_EQ(term.cell(0, 1).attribute(), center);
    EXPECT_EQ(Glyph(term, 53, 9), 0xB1);
    // Row 23 shows the detail line of the highlighted item.
    EXPECT_EQ(term.text(0, 23, 31), "Copies the product to your disk");
    EXPECT_EQ(term.cell(0, 23).attribute(), footer);
    EXPECT_EQ(term.cell(79, 24).attribute(), footer);
    EXPECT_NE(term.row_text(0).find("MENU DRIVER"), std::string::npos);
    EXPECT_FALSE(term.cursor_visible());

    term.press(e2e::Key::Escape);
    EXPECT_EQ(term.wait_exit(), 56);
    EXPECT_TRUE(term.restored());
}

TEST_F(InstallUi, ArrowKeysMoveTheHighlightAndEnterChooses) {
    e2e::Terminal term(Driver());
    ASSERT_TRUE(term.wait_until([&] { return Highlighted(term, 0); })) << term.dump();
    ASSERT_TRUE(term.wait_for_text("Copies the product to your disk")) << term.dump();
    // Counts only the bytes written after this point, to measure one redraw.
    const size_t written_before = term.output().size();
    term.press(e2e::Key::Down);
    ASSERT_TRUE(term.wait_until([&] {
        return Highlighted(term, 1) && term.contains("Choose where the product goes");
    })) << term.dump();
    // The menu recomposes the whole screen, but only the cells that changed
    // (two bars and the footer) reach the terminal: far less than the 2,000
    // cells of a full repaint, so nothing flickers.
    EXPECT_LT(term.output().size() - written_before, 1000u);
    // Two Ups from item 1 go to 0, then wrap to the last item, 3.
    term.press(e2e::Key::Up);
    term.press(e2e::Key::Up);
    ASSERT_TRUE(term.wait_until([&] { return Highlighted(term, 3); })) << term.dump();
    EXPECT_TRUE(term.wait_for_text("Back to DOS")) << term.dump();
    // PageUp jumps straight to the first item.
    term.press(e2e::Key::PageUp);
    ASSERT_TRUE(term.wait_until([&] { return Highlighted(term, 0); })) << term.dump();
    term.press(e2e::Key::Down);
    term.press(e2e::Key::Down);
    ASSERT_TRUE(term.wait_until([&] { return Highlighted(term, 2); })) << term.dump();
    // Item 2 is "Read the README file", numbered 45 in the script, and the driver exits with that
    // number.
    term.press(e2e::Key::Enter);
    EXPECT_EQ(term.wait_exit(), 45);
    EXPECT_TRUE(term.restored());
}

TEST_F(InstallUi, TheMouseCellIsInvertedAndClicksChoose) {
    e2e::Terminal term(Driver());
    ASSERT_TRUE(term.wait_until([&] { return Highlighted(term, 0); })) << term.dump();
    ASSERT_TRUE(term.mouse_reporting());

    // Over the background: the shade's attribute XOR 0x7F.
    term.mouse_move(5, 3);
    // 0x03 ^ 0x7F = 0x7C; only the attribute changes under the pointer.
    ASSERT_TRUE(term.wait_until([&] { return term.cell(5, 3).attribute() == (center ^ 0x7F); }))
        << term.dump();
    EXPECT_EQ(Glyph(term, 5, 3), 0xB1) << "the character is left alone";

    // Over the third item: the old cell shows normally again.
    term.mouse_move(40, 10);
    ASSERT_TRUE(term.wait_until([&] {
        return term.cell(40, 10).attribute() == (menu_text ^ 0x7F);
    })) << term.dump();
    // Moving the pointer puts the cell it left back to its own attribute.
    EXPECT_EQ(term.cell(5, 3).attribute(), center);

    // A click highlights the item under the pointer, a second one chooses it.
    term.mouse_down(e2e::Button::Left, 40, 10);
    // The press moves the highlight to row 10, and the pointer cell then shows 0x3F ^ 0x7F = 0x40.
    ASSERT_TRUE(term.wait_until([&] {
        return term.cell(30, 10).attribute() == menu_highlight &&
               term.cell(40, 10).attribute() == (menu_highlight ^ 0x7F);
    })) << term.dump();
    term.mouse_up(e2e::Button::Left, 40, 10);
    // A second press on the already highlighted item chooses it, so the exit status is again 45.
    term.mouse_down(e2e::Button::Left, 40, 10);
    EXPECT_EQ(term.wait_exit(), 45);
    EXPECT_TRUE(term.restored());
}

TEST_F(InstallUi, TheWarningPanelIsInWarnColoursUnderAMenuInMenuColours) {
    e2e::Terminal term(Driver({"low-space"}));
    ASSERT_TRUE(term.wait_until([&] {
        // Waits for the panel's bottom-right corner, so the whole panel has been drawn.
        return term.contains("The disk is nearly full") && term.contains("Go on") &&
               Glyph(term, 53, 21) == 0xD9;
    })) << term.dump();
    // The panel: 23 characters at row 18, W = 29, X = 25 (frame to column 53).
    EXPECT_EQ(Glyph(term, 25, 18), 0xDA) << term.dump();
    // BRIGHT_WHITE on RED gives 0x4F and BRIGHT_YELLOW on RED gives 0x4E, matching the script's
    // WARN colour lines.
    EXPECT_EQ(term.cell(25, 18).attribute(), 0x4F) << "WARN_BORDER_COLOUR";
    EXPECT_EQ(term.cell(30, 19).attribute(), 0x4E) << "WARN_TEXT_COLOUR";
    // The question above it stays in the MENU colours.
    EXPECT_EQ(term.cell(40, 9).attribute(), menu_highlight) << term.dump();
    EXPECT_EQ(term.cell(40, 10).attribute(), menu_text);
    term.press(e2e::Key::Down);
    // Down then Enter chooses "Stop", numbered 13 in the script.
    term.press(e2e::Key::Enter);
    EXPECT_EQ(term.wait_exit(), 13);
}

TEST_F(InstallUi, TheDestinationPromptEditsWithTheCursorOnTheCaret) {
    e2e::Terminal term(Driver({"destination", "C:\\GAMES\\"}));
    ASSERT_TRUE(term.wait_for_text("Type the directory and press Enter")) << term.dump();
    // The field starts at column 4 of row 10, and the cursor stands right after the initial "C:\".
    ASSERT_TRUE(term.wait_until([&] { return term.text(4, 10, 3) == "C:\\"; })) << term.dump();
    EXPECT_EQ(term.cell(4, 10).attribute(), menu_highlight);
    EXPECT_TRUE(term.cursor_visible());
    EXPECT_EQ(term.cursor(), std::pair(7, 10));

    term.send("games");
    // Typed letters appear in upper case, and the cursor moves five columns, from 7 to 12.
    ASSERT_TRUE(term.wait_until([&] { return term.text(4, 10, 8) == "C:\\GAMES"; })) << term.dump();
    ASSERT_TRUE(term.wait_until([&] { return term.cursor() == std::pair(12, 10); })) << term.dump();
    term.press(e2e::Key::Home);
    ASSERT_TRUE(term.wait_until([&] { return term.cursor() == std::pair(4, 10); })) << term.dump();

    // Refused: a warning with a beep, then the prompt goes on.
    term.press(e2e::Key::Delete);
    term.press(e2e::Key::Delete);
    term.press(e2e::Key::Enter);
    ASSERT_TRUE(term.wait_for_text("That is no directory")) << term.dump();
    // The x only dismisses the warning; the accepted path below shows it never reaches the field.
    term.send("x");
    ASSERT_TRUE(term.wait_until([&] { return !term.contains("That is no directory"); }))
        << term.dump();
    // Inserted at column 4 before "\GAMES", so the field reads C:\GAMES again.
    term.send("c:");
    term.press(e2e::Key::Enter);
    EXPECT_EQ(term.wait_exit(), 0) << "dest_dir is C:\\GAMES\\";
    EXPECT_TRUE(term.restored());
}

} // namespace
