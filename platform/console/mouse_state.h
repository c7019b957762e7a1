// Inside the platform: the mouse as the driver (interrupt 0x33) sees it,
// fed by the terminal's mouse reports or, in tests, by a scripted mouse.
// Positions are cells; the driver turns them into pixels and mickeys, 8 a
// cell.
#pragma once

#include <cstdint>

namespace platform::mouse_state {

constexpr int units_per_cell = 8;

// Reads the reports that have arrived (with the idle sleep of a polling
// program).
void poll();
bool present();
// Forgets motion, button history and pending clicks.
void reset();

struct Buttons {
    unsigned state; // bit 0 left, bit 1 right, bit 2 middle
    int column;     // where the pointer was when the buttons took this state
    int row;
};
// The button state the program sees next. Changes queue up: a click made
// between two reads still reads as a press, then a release.
Buttons read_buttons();

struct Releases {
    unsigned count;
    int column;
    int row;
};
// Releases of `button` (0 left, 1 right, 2 middle) since the last call.
Releases take_releases(unsigned button);

// Motion since the last call, in cells: from where the pointer was then, or
// from the position set since, to where it is now.
void take_motion(int& columns, int& rows);
// The program puts its pointer at (column, row). A terminal's pointer cannot
// be moved: the next motion is counted from there instead, so a program
// that draws its own pointer from the motion brings it to where the
// terminal's pointer really is.
void set_position(int column, int row);

} // namespace platform::mouse_state
