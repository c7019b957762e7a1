// The installer's screen: an off-screen copy of the 80 x 25 colour text page,
// the primitives that compose into it, the copy to the display, and the video
// mode, cursor, keyboard, retrace and speaker calls that pace the screens.
#pragma once

#include <cstdint>

// One position of the colour text screen: a code page 437 character and its
// attribute (foreground in bits 0 to 3, background in bits 4 to 6, blink in
// bit 7).
struct TextCell {
    uint8_t character;
    uint8_t attribute;
};

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_CELLS = SCREEN_COLUMNS * SCREEN_ROWS;

// The composed screen; cell (column c, row r) is element r * 80 + c. It keeps
// its contents between presents: what no one overwrites stays.
extern TextCell ScreenBuffer[SCREEN_CELLS];

// 80 spaces: clears a row, and cut to length makes the bar behind a menu item.
extern const char blank_line[SCREEN_COLUMNS + 1];
// 80 medium-shade characters (0xB1): the background of rows 1 to 22.
extern const char background_line[SCREEN_COLUMNS + 1];

// Copies the whole buffer to the colour text page at 0xB8000.
void PresentScreen();
// True when a screen presented now would be seen: the display takes about
// 70 screens a second, and one presented between two of them never shows.
bool ScreenWanted();

// Writes `text` from (column, row) to the right; a tab moves the column to
// the next multiple of 8 and leaves the cells it skips alone. Writing runs on
// into the following rows, since the buffer is one array, and stops at the
// end of the buffer.
void DrawText(uint16_t column, uint16_t row, uint8_t attribute, const char* text);

// As DrawText, but nothing is written past column 79 of the row: the rest of
// a text too wide for the row is not shown.
void DrawTextInRow(uint16_t column, uint16_t row, uint8_t attribute, const char* text);

// Writes `text` centred on the 80 columns of `row` (starting at (80 - n) / 2).
void DrawCentred(uint16_t row, const char* text, uint8_t attribute);

// Writes `text` centred in the field of `width` cells that begins at column.
// A text longer than the field shows its first `width` characters.
void DrawCentredIn(uint16_t column, uint16_t width, uint16_t row, const char* text,
                   uint8_t attribute);

// Draws a single-line frame of width x height cells at (column, row) and the
// title centred on its top edge; the inside is left alone. Cells that would
// lie off the screen are not drawn.
void DrawBox(uint16_t column, uint16_t row, uint16_t width, uint16_t height,
             uint8_t frame_attribute, const char* title, uint8_t title_attribute);

// Switches to the 80 x 25 colour text mode (clearing the display) with the
// hardware cursor hidden; returns the video mode that was set before.
uint8_t SetTextMode();
// Switches back to `mode`; the BIOS gives back its own cursor.
void RestoreVideoMode(uint8_t mode);
void HideCursor();
// Shows the hardware cursor as an underline at (column, row).
void ShowCursor(uint16_t column, uint16_t row);

// Discards every key that is waiting.
void FlushKeyboard();
// Returns at the start of the display's next vertical retrace.
void WaitRetrace();
// Sounds the speaker at 750 Hz for 6 retrace periods.
void Beep();
