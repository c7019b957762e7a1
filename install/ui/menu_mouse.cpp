// The mouse driver (int 0x33) and the program's own mouse cell.
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/memory.h"
#include "platform/regs.h"

uint16_t DetectMouse() {
    REGS regs{};
    regs.w.ax = 0x0000;
    int386(0x33, &regs, &regs);
    return regs.w.ax == 0xFFFF ? 1 : 0;
}

void SetMouseRange() {
    mouse_x_min = 0;
    mouse_x_max = 639;
    mouse_y_min = 0;
    mouse_y_max = 199;
}

// The driver's coordinate as a cell: the offset scaled by the cells across,
// kept to 16 bits as the driver's registers are, over the range.
static uint16_t ToCell(uint16_t coordinate, uint16_t low, uint16_t high, uint16_t cells) {
    const uint16_t span = static_cast<uint16_t>(high - low);
    if (span == 0) {
        return 0;
    }
    const uint16_t scaled = static_cast<uint16_t>(static_cast<uint16_t>(coordinate - low) * cells);
    return static_cast<uint16_t>(scaled / span);
}

void ReadMouse(uint16_t* column, uint16_t* row, uint16_t* buttons) {
    REGS regs{};
    regs.w.ax = 0x0003;
    int386(0x33, &regs, &regs);
    *buttons = regs.w.bx;
    *column = ToCell(regs.w.cx, mouse_x_min, mouse_x_max, SCREEN_COLUMNS);
    *row = ToCell(regs.w.dx, mouse_y_min, mouse_y_max, SCREEN_ROWS);
}

// The mark lives in the text page, not in the ScreenBuffer, so each present
// wipes it out. A cell outside the 80 x 25 page (a pointer beyond it) has no
// mark.
void ToggleMouseCell() {
    if (mouse_col >= SCREEN_COLUMNS || mouse_row >= SCREEN_ROWS) {
        return;
    }
    uint8_t* const page = linear(platform::memory::text_page);
    page[(mouse_row * SCREEN_COLUMNS + mouse_col) * 2 + 1] ^= 0x7F;
}
