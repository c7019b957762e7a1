// The mouse driver (int 0x33): 0 reset, 3 position and buttons (8 pixels a
// cell), 4 set the position (where the next motion counts from), 6 button
// release data, 0x0B motion counters (8 mickeys a cell),
// answered from the mouse the machine was made with (Backends::Mouse): the
// terminal's own mouse reporting, a scripted mouse, or none.
#pragma once

namespace platform::mouse {

// The scripted mouse (a machine made with Backends::Mouse::scripted): the
// pointer is now at cell (column, row) with the given buttons (bit 0 left,
// bit 1 right, bit 2 middle). Any other mouse takes no notice.
void set_scripted(int column, int row, unsigned buttons);

} // namespace platform::mouse
