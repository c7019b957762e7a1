// Notes for the user that wait for the program's end: while the text screen
// is up nothing printed would be seen, so they are written to standard
// error after the terminal has been put back, once each, in the order made.
#pragma once

#include <string>

namespace platform::exit_notes {

// Keeps `text` (whole lines) for the end of the program. With no machine
// running there is no such end to wait for: the note is dropped.
void add(std::string text);

// Writes the notes kept so far to standard error and forgets them. The
// program's end calls it (dos_startup).
void tell();

} // namespace platform::exit_notes
