#include "console/pen.h"

namespace platform {
namespace {

// VGA colour order (blue first) against the terminal's (red first).
constexpr int vga_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The eight base colours' brightness as the eye sees it (0.299 R + 0.587 G
// + 0.114 B of the VGA palette, brown being dark yellow), in 0..170.
constexpr int base_brightness[8] = {0, 19, 100, 119, 51, 70, 101, 170};
// Backgrounds at least this bright (green, cyan, brown, light grey) are
// light: without colours they show as reverse video. The PC's highlights
// are light bars on dark panels (black on grey in the player, the menus'
// cyan bar on blue in the installer).
constexpr int light_background = 85;

} // namespace

Pen pen_for(uint8_t attribute, int colours) {
    Pen pen;
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    // Bit 7 blinks, as the PC shows it by default; a bright background is
    // shown as its base colour.
    pen.blink = (attribute & 0x80) != 0;
    if (colours >= 16) {
        pen.fg = vga_ansi[fg & 7] + ((fg & 8) ? 8 : 0);
        pen.bg = vga_ansi[bg];
    } else if (colours >= 8) {
        pen.fg = vga_ansi[fg & 7];
        pen.bg = vga_ansi[bg];
        pen.bold = (fg & 8) != 0;
    } else {
        pen.reverse = base_brightness[bg] >= light_background;
        pen.bold = (fg & 8) != 0;
    }
    return pen;
}

} // namespace platform
