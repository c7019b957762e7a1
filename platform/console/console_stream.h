// Inside the platform: standard output and input as the DOS console. Before
// the program takes the screen they are the terminal's ordinary lines; after
// it, output goes into the text page through the BIOS teletype and a line
// of input is typed there, echoed, with Backspace to correct it. Without a
// terminal, output also goes on to standard output as plain text.
#pragma once

#include <cstddef>

namespace platform::console_stream {

// Replaces stdout and stdin with the console.
void route();

// What a write to stdout does once it is the console.
void write_console(const char* bytes, size_t length);
// What a read of stdin does once it is the console: the rest of the line
// typed, at most `size` bytes of it; 0 at the end of input.
size_t read_console(char* buffer, size_t size);

// Writes to the terminal's plain lines (code page 437 shown as Unicode).
void write_plain(const char* bytes, size_t length);

} // namespace platform::console_stream
