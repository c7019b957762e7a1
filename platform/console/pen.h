// Inside the platform: how the terminal draws a PC attribute with the
// colours it has. Sixteen colours show the attribute as it is; eight show a
// bright foreground as bold in its base colour; a terminal without colours
// shows a light background as reverse video and a bright foreground as
// bold, so that a highlight never looks like the plain text around it.
#pragma once

#include <cstdint>

namespace platform {

// A cell's look: terminal colour numbers (-1: the terminal's default) and
// modes.
struct Pen {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;

    bool operator==(const Pen&) const = default;
};

// `colours`: how many the terminal has (0 for none).
Pen pen_for(uint8_t attribute, int colours);

} // namespace platform
