// EditDestination: key sequences against the path they leave in dest_dir
// and in the field (text 37).
#include "install/ui/prompts.h"
#include "platform/console.h"
#include "platform/mouse.h"
#include "retrace_script.h"
#include "ui_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Extended keys as the console delivers them: a zero byte followed by the scan code. The s suffix
// keeps the leading zero in the string.
const std::string left = "\0\x4B"s;
const std::string right = "\0\x4D"s;
const std::string home = "\0\x47"s;
const std::string end = "\0\x4F"s;
const std::string del = "\0\x53"s;

class DestinationTest : public KeyboardUiTest {
  protected:
    void SetUp() override {
        KeyboardUiTest::SetUp();
        SetText(36, "Destination");
        // Text 37 is the field, 72 blanks; its length sets how many characters of the path the
        // field shows.
        SetText(37, std::string(72, ' '));
        SetDetail(36, "Type the directory");
        SetText(38, "Bad path");
        SetText(39, "The path is not valid");
        SetText(40, "Press a key");
    }

    // Runs the prompt on `start` with `keys` queued; each warning (bad path)
    // takes the next entry of `after_warnings` as the keys typed while it is
    // up, the first of which dismisses it. Returns the number of warnings.
    static size_t Edit(const std::string& start, const std::string& keys,
                       const std::vector<std::string>& after_warnings = {}) {
        std::strcpy(install_settings.dest_dir, start.c_str());
        platform::console::clear_keys();
        // Clears the queue first so that keys left from an earlier case cannot reach this prompt.
        platform::console::push_keys(keys);
        RetraceScript script;
        // Counted inside the steps, so a warning that never came up leaves the count short.
        size_t warnings = 0;
        for (const std::string& more : after_warnings) {
            // A new warning is up when the bad-path panel is the sub-menu
            // and the keyboard has just been flushed.
            script.Then([] { return submenu == &bad_path_panel && kbhit() == 0; },
                        [more, &warnings] {
                            ++warnings;
                            platform::console::push_keys(more);
                        });
        }
        // Returns when Esc is read or Enter is accepted, which ends every case.
        EditDestination();
        EXPECT_TRUE(script.Finished()) << "every warning expected was shown";
        return warnings;
    }

    // Reads text 37 of language 0, which EditDestination rewrites to show the path.
    static std::string Field() { return install_settings.menu_text[0][37]; }

    // A path of 72 characters: seven names of 8 and a last one of 6.
    static std::string Path72(const std::string& last) {
        std::string path = "C:\\";
        for (int i = 0; i < 7; ++i) {
            path += "ABCDEFGH\\";
        }
        return path + last;
    }
};

} // namespace

TEST_F(DestinationTest, KeySequences) {
    struct Case {
        const char* name;
        std::string start;
        std::string keys;
        std::vector<std::string> after_warnings;
        std::string dest_dir;
    };
    const std::string path72 = Path72("ABCDEF");
    // Enter appends a backslash when the path lacks one and accepts the path if it is valid; Esc
    // leaves with the edits kept and nothing appended. Letters become capitals, and only letters,
    // digits, colon, full stop, underscore and backslash are taken. A refused Enter keeps the
    // appended backslash in dest_dir, as the VERYLONGNAME and empty-path cases show.
    const Case cases[] = {
        {"games typed in lower case", "C:\\", "games\r", {}, "C:\\GAMES\\"},
        {"hyphen, slash and blank are refused", "C:\\", "-/ a\x1b", {}, "C:\\A"},
        {"digits, colon, full stop, underscore, backslash", "", "c:\\_1.2\\\x1b", {}, "C:\\_1.2\\"},
        {"Esc keeps the edits", "C:\\GAMES\\", "\bX\x1b", {}, "C:\\GAMESX"},
        {"Esc at once", "C:\\OLD\\", "\x1b", {}, "C:\\OLD\\"},
        {"Backspace at caret 0", "C:\\AB", home + "\b\x1b", {}, "C:\\AB"},
        {"Delete at the end", "C:\\AB", del + "\x1b", {}, "C:\\AB"},
        {"Delete at the start", "XC:\\AB", home + del + "\x1b", {}, "C:\\AB"},
        {"Backspace at the end", "C:\\ABX", "\b\x1b", {}, "C:\\AB"},
        {"Home then type", "\\GAMES", home + "c:\x1b", {}, "C:\\GAMES"},
        {"End after Home", "C:\\GAM", home + end + "ES\x1b", {}, "C:\\GAMES"},
        {"Left inserts before", "C:\\GAMS", left + "E\x1b", {}, "C:\\GAMES"},
        {"Left stops at 0", "AB", left + left + left + "X\x1b", {}, "XAB"},
        {"Right stops at the end", "AB", right + "X\x1b", {}, "ABX"},
        {"Right after Left", "AB", left + left + right + "X\x1b", {}, "AXB"},
        {"other extended keys do nothing", "AB", "\0\x3B"s + "\0\x48"s + "\0A"s + "\x1b", {}, "AB"},
        {"Enter on C:\\GAMES", "C:\\GAMES", "\r", {}, "C:\\GAMES\\"},
        {"Enter on a path with its backslash", "C:\\GAMES\\", "\r", {}, "C:\\GAMES\\"},
        {"Enter on C:\\VERYLONGNAME, then Esc",
         "C:\\VERYLONGNAME",
         "\r",
         {"z\x1b"},
         "C:\\VERYLONGNAME\\"},
        {"a refused path edited until it is accepted",
         "C:\\VERYLONGNAME",
         "\r",
         {" \b\b\b\b\b\b\r"},
         "C:\\VERYLO\\"},
        {"Enter on the empty path", "", "\r", {"\r\x1b"}, "\\"},
        {"two warnings", "GAMES", "\r", {"\r\r", "\r\x1b"}, "GAMES\\"},
        {"72 characters: a further letter is refused", path72, "Q\x1b", {}, path72},
        {"72 characters: Enter appends the backslash", path72, "\r", {}, path72 + "\\"},
    };
    for (const Case& c : cases) {
        // Edit copies start with strcpy, and each start stays within the 72 characters that the
        // field and the key sequences assume.
        ASSERT_LE(c.start.size(), 72u) << c.name;
        // Edit returns how many warnings actually came up, and each case lists one key string per
        // warning it expects.
        const size_t warnings = Edit(c.start, c.keys, c.after_warnings);
        EXPECT_EQ(std::string(install_settings.dest_dir), c.dest_dir) << c.name;
        EXPECT_EQ(warnings, c.after_warnings.size()) << c.name;
        EXPECT_EQ(Field().size(), 72u) << c.name << ": the field keeps its length";
        EXPECT_EQ(active_menu, &destination_menu) << c.name;
        EXPECT_EQ(submenu, nullptr) << c.name << ": the warning's state is put back";
    }
}

TEST_F(DestinationTest, TheFieldShowsThePathAsLastShown) {
    Edit("C:\\GAMES", "\r");
    EXPECT_EQ(Field(), "C:\\GAMES" + std::string(64, ' ')) << "before Enter appended";
    Edit("C:\\LONGER\\PATH\\", "\b\b\b\b\b\b\x1b");
    EXPECT_EQ(Field(), "C:\\LONGER" + std::string(63, ' '));
    // The footer is left on detail 36, the prompt's own detail text.
    EXPECT_EQ(footer_text, 36);
}

TEST_F(DestinationTest, TheFieldIsDrawnAsTheHighlightedItemOnRow10) {
    Edit("C:\\GAMES\\", "\x1b");
    // A 72-character field centred begins at column 4.
    EXPECT_EQ(Chars(4, 10, 9), "C:\\GAMES\\");
    // The field is drawn as the highlighted item of destination_menu, its only item.
    EXPECT_EQ(Cell(4, 10).attribute, install_settings.colours.menu_highlight_colour);
    EXPECT_EQ(Chars(0, 23, 18), "Type the directory");
}

TEST_F(DestinationTest, APathLongerThanTheFieldIsShownThroughAWindowOnTheCaret) {
    SetText(37, std::string(10, ' '));
    const std::string path = "C:\\GAMES\\SOUND\\"; // 15 characters
    // Esc at once leaves the caret after the last of 15 characters, so the window shows characters
    // 5 to 14.
    Edit(path, "\x1b");
    EXPECT_EQ(Field(), path.substr(5)) << "the caret at the end: the last 10 shown";
    EXPECT_EQ(std::string(install_settings.dest_dir), path);

    Edit(path, home + "\x1b");
    EXPECT_EQ(Field(), path.substr(0, 10));

    // Eleven Rights from Home put the caret on character 11, so the window moves to start at 11 -
    // 9 = 2.
    Edit(path, home + right + right + right + right + right + right + right + right + right +
                   right + right + "\x1b");
    EXPECT_EQ(Field(), path.substr(2, 10)) << "caret 11 is the field's last cell";
}

TEST_F(DestinationTest, TheSeventyThirdCharacterScrollsTheFieldByOne) {
    // 72 characters whose last name is too long: Enter appends the 73rd and
    // the warning comes up; the field then shows the path's last 72.
    const std::string path = Path72("A.BCDE");
    ASSERT_EQ(path.size(), 72u);
    Edit(path, "\r", {"z\x1b"});
    EXPECT_EQ(std::string(install_settings.dest_dir), path + "\\");
    // With the caret after the 73rd character, the 72-column field starts at character 1.
    EXPECT_EQ(Field(), (path + "\\").substr(1));
}

TEST_F(DestinationTest, AMissingFieldTextStillEditsTheDestination) {
    // Text 37 is freed and cleared, so the prompt has no field to draw into, yet the keys still
    // edit dest_dir.
    std::free(install_settings.menu_text[0][37]);
    install_settings.menu_text[0][37] = nullptr;
    Edit("C:\\", "games\r");
    EXPECT_EQ(std::string(install_settings.dest_dir), "C:\\GAMES\\");
}

TEST_F(DestinationTest, APathFromTheScriptThatFillsDestDirIsRefusedNotOverrun) {
    // dest_dir is filled to its last byte, so neither the Q nor Enter's backslash is stored, and
    // the warning still comes up.
    const std::string full(SETTING_SIZE - 1, 'A');
    std::strcpy(install_settings.dest_dir, full.c_str());
    platform::console::push_keys("Q\r");
    RetraceScript script;
    script.Then([] { return submenu == &bad_path_panel; },
                [] { platform::console::push_keys("z\x1b"); });
    EditDestination();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(std::string(install_settings.dest_dir), full);
}

TEST_F(DestinationTest, ShowBadPathIsAWarningMessage) {
    RetraceScript script;
    bool shown = false;
    script.Then([&shown] {
        // While shown, the panel is a centred warning with no active menu and no footer. After it
        // returns, active_menu is back to main_menu and warning is 0.
        shown = submenu == &bad_path_panel && warning == 1 && active_menu == nullptr &&
                submenu_centred == 1 && footer_text == -1;
        platform::console::push_keys("k");
    });
    active_menu = &main_menu;
    ShowBadPath();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(shown);
    EXPECT_EQ(active_menu, &main_menu);
    EXPECT_EQ(warning, 0);
}
