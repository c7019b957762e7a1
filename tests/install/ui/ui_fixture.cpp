/*
 * Gives each installer-screen test the program's start-up state by resetting the install settings
 * and the user interface both before and after it runs. Tests can then plant menu titles, item
 * texts and details in install_settings, and read back what was drawn. Reads come either from
 * ScreenBuffer cells or from the raw text page, which holds a character byte and then an attribute
 * byte for each cell. KeyboardUiTest runs the same reset and then clears mouse_present.
 */
#include "ui_fixture.h"

#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

static void ResetProgramState() {
    ResetInstallSettings();
    ResetUserInterface();
}

void UiTest::SetUp() {
    ResetProgramState();
}

void UiTest::TearDown() {
    // Resetting again on the way out keeps a failing test's texts and UI state from leaking into
    // the next test.
    ResetProgramState();
}

void KeyboardUiTest::SetUp() {
    UiTest::SetUp();
    // This must come after UiTest::SetUp, because that reset would otherwise put mouse_present
    // back to whatever start-up gives it.
    mouse_present = 0;
}

// The slot must hold null or a malloc'd string, since the old one is freed first. The copy takes
// text.size() + 1 bytes so the terminating NUL comes with it.
static void Store(char*& slot, const std::string& text) {
    std::free(slot);
    slot = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(slot, text.c_str(), text.size() + 1);
}

void UiTest::SetText(int index, const std::string& text, int language) {
    Store(install_settings.menu_text[language][index], text);
}

void UiTest::SetDetail(int index, const std::string& text, int language) {
    Store(install_settings.menu_detail[language][index], text);
}

void UiTest::SetMenuTexts(const MenuDef& menu, int length) {
    auto padded = [length](int index) {
        std::string text = "T" + std::to_string(index);
        // resize pads or cuts to exactly `length`, so index 7 with length 5 gives "T7---", and
        // length 1 gives just "T".
        text.resize(static_cast<size_t>(length), '-');
        return text;
    };
    SetText(menu.title, padded(menu.title));
    for (int i = 0; i < menu.count; ++i) {
        SetText(menu.items[i].text, padded(menu.items[i].text));
        SetDetail(menu.items[i].detail, "detail " + std::to_string(menu.items[i].detail));
    }
}

std::string UiTest::Chars(int column, int row, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        // Reads along the row with no wrap check, so column + length must stay within the buffer.
        text += static_cast<char>(ScreenBuffer[row * SCREEN_COLUMNS + column + i].character);
    }
    return text;
}

uint8_t UiTest::PageAttribute(int column, int row) {
    // Each cell takes two bytes on the page, character first, so the attribute is the odd byte at
    // twice the cell index plus one.
    return linear(platform::memory::text_page)[(row * SCREEN_COLUMNS + column) * 2 + 1];
}

uint8_t UiTest::PageCharacter(int column, int row) {
    return linear(platform::memory::text_page)[ptrdiff_t{row * SCREEN_COLUMNS + column} * 2];
}
