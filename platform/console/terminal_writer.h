// Inside the platform: the one place that talks to the terminal (through
// ncurses and, for the few things ncurses has no call for, escape sequences
// from the terminal's description). Everything else hands it cells.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal_writer {

// Whether there is a terminal to draw on: with the host back-end, standard
// output when it is one, else the controlling terminal when keys and
// errors are typed and shown there (decided at power-on); never with none.
bool available();

// The terminal's size now (rows, columns); 0, 0 without a terminal.
struct Size {
    int rows;
    int columns;
};
Size size();

// Takes the terminal over: alternate screen, keys unbuffered and unechoed,
// mouse reporting (all motion, SGR) on where the terminal has a mouse.
void open();
bool is_open();
// Gives the terminal back in its normal state; safe to call when not open.
void close();

// Changes one cell (column, row) to a code page 437 byte with a PC
// attribute; seen at the next flush.
void put(int column, int row, uint8_t character, uint8_t attribute);
void set_cursor(bool visible, int column, int row);
// Sends what changed since the last flush.
void flush();
// The next flush repaints everything (after a resize or a resume).
void repaint_all();
// The terminal's size changed: take the new size on.
void resized();
void ring_bell();

// Asks the terminal to resize its window (the xterm window operation; many
// terminals honour it, others ignore it), once a machine: a terminal that
// ignores the request would only be asked again and again.
void request_size(int height, int width);
// Shows `text`, a line a row, on a cleared screen in place of the program's; the next
// flush repaints the program's screen whole.
void show_notice(const std::vector<std::string>& text);

// Writes plain text to the terminal while it is not taken over.
void write_plain(std::string_view text);

// Whether the terminal reports a mouse.
bool has_mouse();

// Keys without waiting for Enter and without echo, while the screen is not
// taken over (getch before the program touched the screen), and back.
void keys_unbuffered(bool on);

// Puts the terminal back from a signal handler: only async-signal-safe calls.
void emergency_restore();
// The same for a stop (Ctrl-Z), remembering what was given back; after the
// program continues, continued() takes it again and the next flush repaints
// the whole screen.
void stopping();
void continued();

} // namespace platform::terminal_writer
