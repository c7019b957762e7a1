// ShowMessage: the panel alone, a key, the settle and the state put back.
#include "platform/console.h"
#include "retrace_script.h"
#include "ui_fixture.h"

namespace {

class MessageTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        SetMenuTexts(failed_panel, 20);
        SetMenuTexts(main_menu, 10);
    }
};

} // namespace

// The five globals get values that ShowMessage must hand back; the checks at the end compare them
// after it returns.
TEST_F(MessageTest, ThePanelIsShownAloneCentredWithABlankFooterUntilAKey) {
    active_menu = &main_menu;
    submenu = &low_space_panel;
    warning = 0;
    submenu_centred = 0;
    footer_text = 7;
    RetraceScript script;
    uint8_t frame_attribute = 0;
    uint8_t footer_character = 0;
    // The step runs inside ShowMessage's retrace wait, while the panel is up. It records the frame
    // corner and the footer cell, then queues two keys so that one key is left over after the
    // wait.
    script.Then([&] {
        // failed_panel: 3 items, 20 characters: X = 27, Y = 8.
        frame_attribute = PageAttribute(27, 8);
        footer_character = PageCharacter(0, 23);
        platform::console::push_keys("ab");
    });
    // In these tests the second argument picks the colours (1 gives warn_border_colour, 0 gives
    // submenu_text_colour) and the third asks for the settle.
    ShowMessage(&failed_panel, 1, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(frame_attribute, install_settings.colours.warn_border_colour);
    EXPECT_EQ(footer_character, ' ');
    EXPECT_EQ(PageCharacter(27, 8), 0xDA) << "without settle the panel stays up";
    ASSERT_NE(kbhit(), 0) << "one key was taken, the next is left";
    EXPECT_EQ(getch(), 'b');

    EXPECT_EQ(active_menu, &main_menu);
    EXPECT_EQ(submenu, &low_space_panel);
    EXPECT_EQ(warning, 0);
    EXPECT_EQ(submenu_centred, 0);
    EXPECT_EQ(footer_text, 7);
}

TEST_F(MessageTest, SubMenuColoursWithoutWarning) {
    RetraceScript script;
    uint8_t text_attribute = 0;
    script.Then([&] {
        text_attribute = PageAttribute(40, 9);
        platform::console::push_keys("k");
    });
    ShowMessage(&failed_panel, 0, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(text_attribute, install_settings.colours.submenu_text_colour);
}

TEST_F(MessageTest, SettleTakesThePanelDownAndFlushesTheKeyboard) {
    RetraceScript script;
    script.Then([] { platform::console::push_keys("abc"); });
    ShowMessage(&failed_panel, 1, 1);
    EXPECT_TRUE(script.Finished());
    // With settle, the corner cell shows 0xB1 again, the background_line character, so the panel
    // is gone from the page. The queued "abc" is also flushed, and submenu ends null rather than
    // being put back.
    EXPECT_EQ(PageCharacter(27, 8), 0xB1);
    EXPECT_EQ(kbhit(), 0);
    EXPECT_EQ(submenu, nullptr);
}
