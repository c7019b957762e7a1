/*
 * Maps the script's colour names to text-mode indices and packs a foreground and a background into
 * one attribute byte.
 */
#include "install/script/colours.h"

#include "install/script/ascii_case.h"

const char* const colour_names[16] = {
    "BLACK",      "BLUE",          "GREEN",         "CYAN",         "RED",          "PURPLE",
    "YELLOW",     "WHITE",         "GREY",          "BRIGHT_BLUE",  "BRIGHT_GREEN", "BRIGHT_CYAN",
    "BRIGHT_RED", "BRIGHT_PURPLE", "BRIGHT_YELLOW", "BRIGHT_WHITE",
};

int ColourIndex(const char* name) {
    for (int i = 0; i < 16; ++i) {
        if (EqualIgnoringCase(name, colour_names[i])) {
            return i;
        }
    }
    return 0;
}

uint8_t ColourAttribute(const char* foreground, const char* background) {
    // The mask keeps bit 7 clear; YELLOW on BRIGHT_BLUE gives (1 << 4) | 6 = 0x16.
    return static_cast<uint8_t>(((ColourIndex(background) & 7) << 4) | ColourIndex(foreground));
}
