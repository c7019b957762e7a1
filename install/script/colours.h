// Colour names of the script and the attribute bytes made of them.
#pragma once

#include <cstdint>

// The 16 text-mode colours in index order, "BLACK" to "BRIGHT_WHITE".
extern const char* const colour_names[16];

// Index 0 to 15 of a colour name, ignoring case; 0 (black) for an unknown one.
int ColourIndex(const char* name);

// Attribute byte: foreground index in bits 0 to 3, background in bits 4 to 6
// (a bright background gives its dark counterpart), never blinking.
uint8_t ColourAttribute(const char* foreground, const char* background);
