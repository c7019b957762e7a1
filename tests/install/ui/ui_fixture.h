// Every installer-screen test starts from the program's state at start-up:
// no script texts, the default colours, the UI state and the definitions as
// built, an empty ScreenBuffer and a machine at power-on on the manual clock.
#pragma once

#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/machine.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

class UiTest : public ::testing::Test {
  protected:
    UiTest() = default;
    explicit UiTest(const platform::Backends& backends) : machine{backends} {}
    void SetUp() override;
    void TearDown() override;

    platform::Machine machine{platform::Backends::for_tests()};

  public:
    // menu_text / menu_detail of `language` at `index` (owned by the record).
    static void SetText(int index, const std::string& text, int language = 0);
    static void SetDetail(int index, const std::string& text, int language = 0);
    // Gives every text index of `menu` the text "T<index>" padded to `length`.
    static void SetMenuTexts(const MenuDef& menu, int length);

    static const TextCell& Cell(int column, int row) {
        return ScreenBuffer[row * SCREEN_COLUMNS + column];
    }
    // `length` characters of the ScreenBuffer from (column, row).
    static std::string Chars(int column, int row, int length);
    // The attribute byte of the text page itself (what the display shows).
    static uint8_t PageAttribute(int column, int row);
    static uint8_t PageCharacter(int column, int row);
};

// A test that types: keys come from the scripted queue and there is no mouse.
class KeyboardUiTest : public UiTest {
  protected:
    using UiTest::UiTest;
    void SetUp() override;
};
