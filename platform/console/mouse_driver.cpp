// The mouse driver, interrupt 0x33: reset, position and buttons, set the
// position, button release data and motion counters. Positions are in
// pixels of the 640 x 200 text-mode grid and motion in mickeys: 8 of either
// to a cell.
#include "console/mouse_state.h"
#include "machine/services.h"

namespace platform::service {
namespace {

uint16_t pixels(int cells) {
    return static_cast<uint16_t>(cells * mouse_state::units_per_cell);
}

// A count of mickeys as the driver's signed 16-bit counter holds it.
uint16_t mickeys(int cells) {
    return static_cast<uint16_t>(static_cast<int16_t>(cells * mouse_state::units_per_cell));
}

} // namespace

void mouse_driver(REGS& regs) {
    switch (regs.w.ax) {
    case 0x0000: {
        const bool present = mouse_state::present();
        mouse_state::poll();
        mouse_state::reset();
        regs.w.ax = present ? 0xFFFF : 0x0000;
        regs.w.bx = present ? 3 : 0; // left, right and middle
        break;
    }
    case 0x0003: {
        mouse_state::poll();
        const mouse_state::Buttons b = mouse_state::read_buttons();
        regs.w.bx = static_cast<uint16_t>(b.state);
        regs.w.cx = pixels(b.column);
        regs.w.dx = pixels(b.row);
        break;
    }
    case 0x0004:
        mouse_state::set_position(regs.w.cx / mouse_state::units_per_cell,
                                  regs.w.dx / mouse_state::units_per_cell);
        break;
    case 0x0006: {
        mouse_state::poll();
        const mouse_state::Buttons b = mouse_state::read_buttons();
        const mouse_state::Releases r = mouse_state::take_releases(regs.w.bx);
        regs.w.ax = static_cast<uint16_t>(b.state);
        regs.w.bx = static_cast<uint16_t>(r.count);
        regs.w.cx = pixels(r.column);
        regs.w.dx = pixels(r.row);
        break;
    }
    case 0x000B: {
        mouse_state::poll();
        int columns = 0;
        int rows = 0;
        mouse_state::take_motion(columns, rows);
        regs.w.cx = mickeys(columns);
        regs.w.dx = mickeys(rows);
        break;
    }
    default:
        break; // other functions: nothing happens, as on a driver without them
    }
}

} // namespace platform::service
