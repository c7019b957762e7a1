// Texts from a script or a file name shown in a message: a control character
// in them must never reach the terminal as a control sequence.
#pragma once

#include <cstddef>

// Copies `text` into `out` (`size` bytes, at least 1) with every control
// character (below 0x20, and 0x7F) written as \xHH, cut where it would not
// fit; returns `out`.
const char* EscapeControls(const char* text, char* out, size_t size);
