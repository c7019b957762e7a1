// Video BIOS, interrupt 0x10: set and get the video mode, cursor shape and
// position, and the font information that tells the screen's rows.
#include "console/screen.h"
#include "machine/services.h"
#include "platform/video.h"

namespace platform::service {
namespace {

constexpr uint8_t colour_text_mode = 0x03;
// What function 0x0F reports while the program has not taken the screen:
// the terminal's own screen, shown as 80-column text without colour. A
// program that keeps this mode and sets it back at its end gives the
// terminal back, as setting any mode but 3 does.
constexpr uint8_t terminal_mode = 0x02;
constexpr uint8_t keep_memory_bit = 0x80;
constexpr uint16_t font_bytes_per_character = 16;

void set_mode(REGS& regs) {
    const uint8_t mode = regs.h.al & static_cast<uint8_t>(~keep_memory_bit);
    if (mode != colour_text_mode) {
        screen::give_back();
        return;
    }
    screen::take();
    if ((regs.h.al & keep_memory_bit) == 0) {
        screen::clear_page();
    }
    screen::set_cursor_position(0, 0);
    screen::set_cursor_shape(screen::default_cursor_shape);
}

} // namespace

void video_bios(REGS& regs) {
    switch (regs.h.ah) {
    case 0x00:
        set_mode(regs);
        break;
    case 0x01:
        screen::take();
        screen::set_cursor_shape(regs.w.cx);
        break;
    case 0x02:
        screen::take();
        screen::set_cursor_position(regs.h.dl, regs.h.dh);
        break;
    case 0x0F:
        regs.h.al = screen::is_up() ? colour_text_mode : terminal_mode;
        regs.h.ah = video::columns;
        regs.h.bh = 0;
        break;
    case 0x11:
        if (regs.h.al == 0x30) {
            regs.w.cx = font_bytes_per_character;
            regs.h.dl = static_cast<uint8_t>(video::rows() - 1);
        }
        break;
    default:
        break; // other functions: nothing happens, as on a BIOS without them
    }
}

} // namespace platform::service
