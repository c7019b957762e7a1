// RunMenu driven by queued keys and a scripted mouse.
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "retrace_script.h"
#include "ui_fixture.h"

#include <cstring>
#include <string>

using namespace std::string_literals;

namespace {

// Gives the four main-menu items the texts 7, 6, 45 and 1, which are also the values RunMenu
// returns when each is chosen. Each item gets a "help N" detail, so the footer shows which item is
// highlighted.
class RunMenuTest : public KeyboardUiTest {
  protected:
    using KeyboardUiTest::KeyboardUiTest;
    void SetUp() override {
        KeyboardUiTest::SetUp();
        SetText(3, "Main");
        SetText(7, "Install");
        SetText(6, "Destination");
        SetText(45, "Read the README file");
        SetText(1, "Leave");
        for (const int index : {7, 6, 45, 1}) {
            SetDetail(index, "help " + std::to_string(index));
        }
    }

    // Runs `menu` with `keys` typed once it is up (the runner flushes the
    // keyboard before its first draw).
    static uint16_t RunWithKeys(MenuDef& menu, const std::string& keys) {
        RetraceScript script;
        script.Then([keys] { platform::console::push_keys(keys); });
        const uint16_t result = RunMenu(&menu);
        EXPECT_TRUE(script.Finished());
        return result;
    }

    // Cells whose attribute on the display differs from the ScreenBuffer.
    static std::vector<std::pair<int, int>> MarkedCells() {
        // After a present the page should equal the buffer, so any cell listed here is the mouse
        // pointer's mark. The tests expect none without a mouse and exactly one with it.
        std::vector<std::pair<int, int>> marked;
        for (int row = 0; row < SCREEN_ROWS; ++row) {
            for (int column = 0; column < SCREEN_COLUMNS; ++column) {
                if (PageAttribute(column, row) != Cell(column, row).attribute ||
                    PageCharacter(column, row) != Cell(column, row).character) {
                    marked.emplace_back(column, row);
                }
            }
        }
        return marked;
    }

    // The main menu's items lie on rows 8 to 11, columns 28 to 51.
    static constexpr int item_column = 40;
    // Item 0 is on row 8, so the last item (3) is on row 11.
    static constexpr int ItemRow(int item) { return 8 + item; }
};

// An extended key arrives as a zero byte followed by its scan code. The s suffix keeps the leading
// zero, which a plain C string would end on.
const std::string up = "\0\x48"s;
const std::string down = "\0\x50"s;
const std::string page_up = "\0\x49"s;
const std::string page_down = "\0\x51"s;
const std::string home = "\0\x47"s;
const std::string end = "\0\x4F"s;

} // namespace

TEST_F(RunMenuTest, KeysMoveTheHighlightAndChoose) {
    struct Case {
        const char* name;
        std::string keys;
        uint16_t result;
        int16_t current;
    };
    // 'P', 'H', 'Q' and 'I' are the same bytes as the scan codes 0x50, 0x48, 0x51 and 0x49. The
    // cases expect them to act as Down, Up, PgDn and PgUp, while Home (0x47), End (0x4F) and lower
    // case do nothing. With four items, Up from 0 wraps to 3 (result 1), and Down from 3 wraps to
    // 0 (result 7).
    const Case cases[] = {
        {"Enter", "\r", 7, 0},
        {"Esc", "\x1b", MENU_ESCAPE, 0},
        {"Down", down + "\r", 6, 1},
        {"Up on the first wraps to the last", up + "\r", 1, 3},
        {"Down on the last wraps to the first", page_down + down + "\r", 7, 0},
        {"Down four times", down + down + down + down + "\r", 7, 0},
        {"PgDn", page_down + "\r", 1, 3},
        {"PgUp", down + down + page_up + "\r", 7, 0},
        {"plain P moves down", "P\r", 6, 1},
        {"plain H moves up", "H\r", 1, 3},
        {"plain Q goes to the last", "Q\r", 1, 3},
        {"plain I goes to the first", "QI\r", 7, 0},
        {"lower-case letters do nothing", "phqi\r", 7, 0},
        {"Home does nothing", down + down + home + "\r", 45, 2},
        {"End does nothing", end + "\r", 7, 0},
        {"Esc after moving", down + "\x1b", MENU_ESCAPE, 1},
        {"keys after Enter are not read", "\r" + down, 7, 0},
        {"other bytes are ignored", "x \t0\x7f" + down + "\r", 6, 1},
    };
    for (const Case& c : cases) {
        // The highlight is reset because a menu reopens on its last highlight. The leftover bytes
        // are cleared too, such as the Down after Enter in "keys after Enter are not read".
        main_menu.current = 0;
        platform::console::clear_keys();
        EXPECT_EQ(RunWithKeys(main_menu, c.keys), c.result) << c.name;
        EXPECT_EQ(main_menu.current, c.current) << c.name;
        EXPECT_EQ(active_menu, &main_menu) << c.name;
    }
}

TEST_F(RunMenuTest, TheLanguageMenuReturnsTheLanguageNumber) {
    EXPECT_EQ(RunWithKeys(language_menu, "\r"), 0);
    // The second entry returns 3, not its position 1, so the result is the entry's language
    // number.
    EXPECT_EQ(RunWithKeys(language_menu, down + "\r"), 3);
}

TEST_F(RunMenuTest, AMenuReopensOnItsLastHighlight) {
    // Esc leaves current at 2, so a bare Enter on reopening chooses item 2 (text 45). quit_menu
    // keeps its own current and returns 4.
    EXPECT_EQ(RunWithKeys(main_menu, down + down + "\x1b"), MENU_ESCAPE);
    EXPECT_EQ(RunWithKeys(main_menu, "\r"), 45);
    EXPECT_EQ(main_menu.current, 2);
    EXPECT_EQ(RunWithKeys(quit_menu, "\r"), 4) << "each definition keeps its own";
}

TEST_F(RunMenuTest, TheScreenShowsTheHighlightAndItsFooterThenTheFooterIsPutBack) {
    // Footer 12 is set before the run and expected after it. The highlighted row 9 (item 1) is
    // 0x3F and the other item rows are 0x07. Row 23 shows "help 6" in the buffer and on the page.
    footer_text = 12;
    RunWithKeys(main_menu, down + "\x1b");
    EXPECT_EQ(footer_text, 12);
    for (int row = 8; row <= 11; ++row) {
        const uint8_t colour = row == 9 ? 0x3F : 0x07;
        EXPECT_EQ(PageAttribute(40, row), colour) << "row " << row;
    }
    EXPECT_EQ(Chars(0, 23, 6), "help 6");
    EXPECT_EQ(PageCharacter(0, 23), 'h') << "the screen was presented";
    EXPECT_EQ(PageCharacter(5, 23), '6');
}

// The scripted pointer sits on an item, but mouse_present is left unset by this fixture. Each
// guarded step checks the page at a retrace while the menu is up, so no step may ever find a
// marked cell.
TEST_F(RunMenuTest, WithoutAMouseNoCellIsEverInverted) {
    platform::mouse::set_scripted(item_column, ItemRow(1), 0);
    RetraceScript script;
    bool clean_at_every_step = true;
    auto check = [&clean_at_every_step] {
        clean_at_every_step = clean_at_every_step && MarkedCells().empty();
    };
    script.Then([] { platform::console::push_keys(down); })
        .Then([] { return main_menu.current == 1; },
              [check] {
                  check();
                  platform::console::push_keys(down);
              })
        .Then([] { return main_menu.current == 2; },
              [check] {
                  check();
                  platform::console::push_keys("\x1b");
              });
    EXPECT_EQ(RunMenu(&main_menu), MENU_ESCAPE);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(clean_at_every_step);
    EXPECT_TRUE(MarkedCells().empty());
}

TEST_F(RunMenuTest, DetectMouseFindsNoneOnAMachineWithout) {
    EXPECT_EQ(DetectMouse(), 0);
}

// Switches to the scripted mouse backend and sets mouse_present directly, so each test starts with
// a mouse whether or not it calls DetectMouse.
class MouseMenuTest : public RunMenuTest {
  protected:
    MouseMenuTest()
        : RunMenuTest(platform::Backends::for_tests(platform::Backends::Mouse::scripted)) {}
    void SetUp() override {
        RunMenuTest::SetUp();
        mouse_present = 1;
    }
};

TEST_F(MouseMenuTest, DetectMouseAndTheCellUnderThePointer) {
    EXPECT_EQ(DetectMouse(), 1);

    // The range covers 640 by 200, which is 8 units per column and 8 per row over the 80 by 25
    // screen.
    SetMouseRange();
    EXPECT_EQ(mouse_x_min, 0);
    EXPECT_EQ(mouse_x_max, 639);
    EXPECT_EQ(mouse_y_min, 0);
    EXPECT_EQ(mouse_y_max, 199);

    struct Case {
        int column, row;
        unsigned buttons;
    };
    // Each case's position and buttons come back unchanged from ReadMouse, including 3 with both
    // low bits set.
    for (const Case c : {Case{0, 0, 0}, Case{79, 24, 1}, Case{40, 12, 2}, Case{1, 1, 3}}) {
        platform::mouse::set_scripted(c.column, c.row, c.buttons);
        uint16_t column = 0xFFFF;
        uint16_t row = 0xFFFF;
        uint16_t buttons = 0xFFFF;
        ReadMouse(&column, &row, &buttons);
        EXPECT_EQ(column, c.column) << c.column << "," << c.row;
        EXPECT_EQ(row, c.row) << c.column << "," << c.row;
        EXPECT_EQ(buttons, c.buttons) << c.column << "," << c.row;
    }
}

// The cell is written straight to the text page. ToggleMouseCell XORs its attribute with 0x7F, so
// 0x1E becomes 0x61, and a second call gives 0x1E back. The character and the ScreenBuffer stay as
// they were.
TEST_F(MouseMenuTest, ToggleMouseCellInvertsTheAttributeOnTheDisplayOnly) {
    uint8_t* page = linear(platform::memory::text_page);
    page[ptrdiff_t{9 * 80 + 40} * 2] = 'A';
    page[ptrdiff_t{9 * 80 + 40} * 2 + 1] = 0x1E;
    mouse_col = 40;
    mouse_row = 9;
    ToggleMouseCell();
    EXPECT_EQ(PageAttribute(40, 9), 0x1E ^ 0x7F);
    EXPECT_EQ(PageCharacter(40, 9), 'A');
    EXPECT_EQ(Cell(40, 9).attribute, 0) << "the ScreenBuffer is not touched";
    ToggleMouseCell();
    EXPECT_EQ(PageAttribute(40, 9), 0x1E);

    // A pointer beyond the 80 x 25 page has no mark.
    std::vector<uint8_t> before(page, page + ptrdiff_t{2} * 80 * 50);
    for (const auto& [column, row] : {std::pair{80, 0}, std::pair{0, 25}, std::pair{500, 500}}) {
        mouse_col = static_cast<uint16_t>(column);
        mouse_row = static_cast<uint16_t>(row);
        ToggleMouseCell();
        EXPECT_TRUE(std::equal(before.begin(), before.end(), page)) << column << "," << row;
    }
}

// Only the pointer cell differs after the last present. Its unhighlighted 0x07 is shown as 0x78.
TEST_F(MouseMenuTest, ThePointerCellIsShownInvertedAfterEachPresent) {
    platform::mouse::set_scripted(item_column, ItemRow(1), 0);
    EXPECT_EQ(RunWithKeys(main_menu, "\x1b"), MENU_ESCAPE);
    const auto marked = MarkedCells();
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], std::pair(item_column, ItemRow(1)));
    EXPECT_EQ(PageAttribute(item_column, ItemRow(1)), 0x07 ^ 0x7F);
}

// Moving the pointer from 10,3 to 60,20 must restore the old cell. Only the new cell stays marked,
// and mouse_col and mouse_row follow the pointer.
TEST_F(MouseMenuTest, MovingThePointerUnmarksTheOldCell) {
    platform::mouse::set_scripted(10, 3, 0);
    RetraceScript script;
    script.Then([] { platform::console::push_keys(down); })
        .Then([] { return main_menu.current == 1; },
              [] {
                  platform::mouse::set_scripted(60, 20, 0);
                  platform::console::push_keys("\x1b");
              });
    EXPECT_EQ(RunMenu(&main_menu), MENU_ESCAPE);
    EXPECT_TRUE(script.Finished());
    const auto marked = MarkedCells();
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0], std::pair(60, 20));
    EXPECT_EQ(mouse_col, 60);
    EXPECT_EQ(mouse_row, 20);
}

// The first press on item 3 only moves the highlight there. The button is then released, and PgDn
// at the last item gives a retrace without moving, so the latch can clear. The second press on the
// now highlighted item chooses it, returning 1.
TEST_F(MouseMenuTest, ClickHighlightsThenClickAgainChooses) {
    // The pointer rests on the last item; PgDn there redraws without moving
    // the highlight, so each step below gets a retrace to run in.
    platform::mouse::set_scripted(item_column, ItemRow(3), 0);
    RetraceScript script;
    script.Then([] { platform::console::push_keys(page_up); })
        .Then([] { return click_latch == 0; },
              [] { platform::mouse::set_scripted(item_column, ItemRow(3), 1); })
        .Then([] { return main_menu.current == 3; },
              [] {
                  platform::mouse::set_scripted(item_column, ItemRow(3), 0);
                  platform::console::push_keys(page_down);
              })
        .Then([] { return click_latch == 0; },
              [] { platform::mouse::set_scripted(item_column, ItemRow(3), 1); });
    EXPECT_EQ(RunMenu(&main_menu), 1);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(main_menu.current, 3);
}

// With the latch clear and item 2 already highlighted, the first read sees a press at column 30,
// inside columns 28 to 51. RunMenu returns 45 with no keys, and the press leaves the latch set.
TEST_F(MouseMenuTest, AClickOnTheHighlightedItemChoosesAtOnce) {
    click_latch = 0;
    main_menu.current = 2;
    platform::mouse::set_scripted(30, ItemRow(2), 2); // the right button counts too
    EXPECT_EQ(RunMenu(&main_menu), 45);
    EXPECT_EQ(click_latch, 1);
}

// The latch starts at 1, so a button held from the start neither chooses nor moves the highlight,
// even when dragged to another item. Keys still work: Down moves to 1, "x" is ignored and Up
// returns to 0.
TEST_F(MouseMenuTest, AButtonHeldFromTheStartDoesNothingUntilReleased) {
    ASSERT_EQ(click_latch, 1) << "the latch is set at start-up";
    platform::mouse::set_scripted(item_column, ItemRow(2), 1);
    RetraceScript script;
    script.Then([] { platform::console::push_keys(down); })
        .Then([] { return main_menu.current == 1; },
              [] {
                  // Dragged over another item, still held.
                  platform::mouse::set_scripted(item_column, ItemRow(3), 1);
                  platform::console::push_keys("x" + up);
              })
        .Then([] { return main_menu.current == 0; }, [] { platform::console::push_keys("\x1b"); });
    EXPECT_EQ(RunMenu(&main_menu), MENU_ESCAPE);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(main_menu.current, 0);
    EXPECT_EQ(click_latch, 1);
}

// Each position lies just outside the item area or far from it. The guard waits until the press
// there has set the latch. The pointer is then moved onto item 2 with the button still held, which
// must not choose, while Down still moves the highlight to 1.
TEST_F(MouseMenuTest, APressOutsideTheItemsOnlySetsTheLatch) {
    click_latch = 0;
    struct Case {
        const char* name;
        int column, row;
    };
    // Item area: columns 28 to 51, rows 8 to 11.
    const Case cases[] = {
        {"background", 0, 0},  {"frame top", 40, 7},   {"frame bottom", 40, 12},
        {"left frame", 27, 9}, {"right frame", 52, 9}, {"footer", 40, 23},
    };
    for (const Case& c : cases) {
        click_latch = 0;
        main_menu.current = 0;
        platform::mouse::set_scripted(c.column, c.row, 1);
        RetraceScript script;
        script.Then([] { platform::console::push_keys(page_up); })
            .Then([] { return click_latch == 1; },
                  [] {
                      platform::mouse::set_scripted(item_column, ItemRow(2), 1);
                      platform::console::push_keys(down);
                  })
            .Then([] { return main_menu.current == 1; },
                  [] { platform::console::push_keys("\x1b"); });
        EXPECT_EQ(RunMenu(&main_menu), MENU_ESCAPE) << c.name;
        EXPECT_TRUE(script.Finished()) << c.name;
        EXPECT_EQ(main_menu.current, 1) << c.name << ": the held button chose nothing";
    }
}
