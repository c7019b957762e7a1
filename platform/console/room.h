// Inside the platform: a screen that does not fit in the terminal. The
// terminal is asked to grow; while it is still too small, a notice says what
// size the screen needs and waits. Keys typed meanwhile are kept for the
// program; Esc leaves (and Ctrl-C, as always).
#pragma once

namespace platform::room {

// Whether the terminal has at least `rows` x `columns`.
bool fits(int rows, int columns);
// Returns once it has; ends the program on Esc.
void wait(int rows, int columns);

} // namespace platform::room
