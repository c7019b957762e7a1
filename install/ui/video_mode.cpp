// The video mode and the hardware cursor, through the video BIOS.
#include "install/ui/screen.h"
#include "platform/regs.h"

// Cursor shape with bit 5 of the start line set: no cursor at all.
static constexpr uint16_t cursor_hidden = 0x2020;
// Scan lines 14 to 16: an underline.
static constexpr uint16_t cursor_underline = 0x0E10;

static void SetCursorShape(uint16_t shape) {
    REGS regs{};
    regs.h.ah = 0x01;
    regs.w.cx = shape;
    int386(0x10, &regs, &regs);
}

uint8_t SetTextMode() {
    REGS regs{};
    regs.h.ah = 0x0F;
    int386(0x10, &regs, &regs);
    const uint8_t previous_mode = regs.h.al;

    regs = REGS{};
    regs.h.ah = 0x00;
    regs.h.al = 0x03;
    int386(0x10, &regs, &regs);

    SetCursorShape(cursor_hidden);
    return previous_mode;
}

void RestoreVideoMode(uint8_t mode) {
    REGS regs{};
    regs.h.ah = 0x00;
    regs.h.al = mode;
    int386(0x10, &regs, &regs);
}

void HideCursor() {
    SetCursorShape(cursor_hidden);
}

void ShowCursor(uint16_t column, uint16_t row) {
    SetCursorShape(cursor_underline);
    REGS regs{};
    regs.h.ah = 0x02;
    regs.h.bh = 0;
    regs.h.dh = static_cast<uint8_t>(row);
    regs.h.dl = static_cast<uint8_t>(column);
    int386(0x10, &regs, &regs);
}
