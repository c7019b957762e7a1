// Inside the platform: the text screen's state. The program "takes" the
// screen the first time it touches it (sets a video mode, moves or shapes
// the cursor, writes the text page, clears the console); from then on the
// terminal shows the text page in its alternate screen and the console
// writes into the page. Setting another video mode gives the screen back.
#pragma once

#include <cstdint>

namespace platform::screen {

// The text page ends at 0xC0000: 204 rows of 80 cells fit.
constexpr int max_rows = 200;
constexpr uint16_t default_cursor_shape = 0x0607;
// Bit 5 of the start line (CH) hides the cursor.
constexpr uint16_t cursor_hidden_bit = 0x2000;

bool is_up();
// Takes the screen if the program has written the text page directly.
void check_touched();
void take();
void give_back();

// Fills every row with blanks in attribute 7.
void clear_page();
// The cell's two bytes (character, attribute) in the text page.
uint8_t* cell(int column, int row);

void set_cursor_position(int column, int row);
int cursor_column();
int cursor_row();
void set_cursor_shape(uint16_t shape);

// Brings the terminal up to date; `force` ignores the rate limit.
void present(bool force);
// True when the text page differs from what it was at the previous call.
bool page_changed();
// The terminal was resized (from the signal handler: only sets a flag).
void note_resize();
// The program continues after a stop (from the signal handler: only sets a
// flag); the next update takes the terminal again.
void note_continued();

// The program ends: last update, then the terminal is given back.
void finish();

} // namespace platform::screen
