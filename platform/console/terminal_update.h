// Inside the platform: the bytes of one terminal update. Given the cells
// the program wants, the cells the terminal does not show yet and where the
// terminal's cursor and pen stand, it composes the shortest update it
// knows: the changed runs in the order that moves the cursor least, each
// reached by the shortest motion the terminal has (or by writing through
// unchanged cells when that is shorter), a run of equal cells as one glyph
// and `rep` where the terminal repeats an ASCII glyph, and the pen changed
// only where a cell needs it, neighbouring colour changes in one sequence.
#pragma once

#include "console/pen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::terminal_update {

// The terminal's capabilities, as terminfo strings with their parameters
// still to fill in (delays taken out); an empty string: the terminal has
// none.
struct Capabilities {
    std::string cup, hpa, vpa, cr, cuf, cuf1, cub, cub1, cuu, cuu1, cud, cud1, rep;
    std::string sgr0, bold, blink, rev, setaf, setab;
    int colours = 0;
};

// Where the terminal's cursor and pen stand; -1: not known.
struct Drawn {
    int row = -1;
    int column = -1;
    bool pen_known = false;
    Pen pen;
};

// The screen as the program wants it (character | attribute << 8, a row
// after another) and which of its cells the terminal does not show yet.
struct Grid {
    int height = 0;
    int width = 0;
    std::vector<uint16_t> wanted;
    std::vector<bool> dirty;
};

// Appends to `out` the bytes that bring every dirty cell of `grid` on
// screen, and marks them clean; `drawn` follows the terminal.
void compose(const Capabilities& caps, Grid& grid, Drawn& drawn, std::string& out);
// Appends the shortest move of the cursor to (column, row).
void move(const Capabilities& caps, Drawn& drawn, int row, int column, std::string& out);
// Appends the change of the pen to `pen` (nothing when it is already set).
void set_pen(const Capabilities& caps, Drawn& drawn, const Pen& pen, std::string& out);

} // namespace platform::terminal_update
