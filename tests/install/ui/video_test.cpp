// The video mode calls: taking the screen and giving it back.
#include "platform/memory.h"
#include "platform/regs.h"
#include "ui_fixture.h"

namespace {

class VideoTest : public UiTest {
  protected:
    // BIOS video function 0x0F reports the current mode in AL, so this reads the mode without
    // changing it.
    static uint8_t CurrentMode() {
        REGS regs{};
        regs.h.ah = 0x0F;
        int386(0x10, &regs, &regs);
        return regs.h.al;
    }
};

} // namespace

TEST_F(VideoTest, SetTextModeClearsTheColourTextPageAndReturnsTheModeBefore) {
    const uint8_t before = CurrentMode();
    uint8_t* page = linear(platform::memory::text_page);
    page[0] = 'X';
    page[1] = 0x4F;
    // 3999 is the last attribute byte of an 80×25 page of 2000 two-byte cells, so the clear is
    // checked at both ends of the page.
    page[3999] = 0x4F;
    EXPECT_EQ(SetTextMode(), before);
    EXPECT_EQ(CurrentMode(), 3);
    EXPECT_NE(page[0], 'X');
    EXPECT_NE(page[1], 0x4F);
    EXPECT_NE(page[3999], 0x4F);

    // The mode is already 3 here, so the "mode before" reported is 3.
    EXPECT_EQ(SetTextMode(), 3) << "a second call finds the text mode";
    RestoreVideoMode(before);
    EXPECT_EQ(CurrentMode(), before);
}

TEST_F(VideoTest, TheCursorCallsLeaveTheTextPageAlone) {
    SetTextMode();
    ScreenBuffer[10 * 80 + 4] = {'C', 0x3F};
    // The cell is presented before the cursor calls, so a changed page byte can only come from
    // ShowCursor or HideCursor.
    PresentScreen();
    ShowCursor(4, 10);
    HideCursor();
    EXPECT_EQ(PageCharacter(4, 10), 'C');
    EXPECT_EQ(PageAttribute(4, 10), 0x3F);
    EXPECT_EQ(CurrentMode(), 3);
}
