/*
 * Checks that colour names map to their palette index and that two names combine into one
 * attribute byte. The foreground index fills the low four bits, and the background's low three
 * bits fill the high nibble.
 */
#include "install/script/colours.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(ColourIndex, EveryNameGivesItsIndex) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(ColourIndex(colour_names[i]), i) << colour_names[i];
    }
}

// Only whole names count, in any case, and anything else gives 0. GREY and PURPLE are names, while
// GRAY and MAGENTA are not.
TEST(ColourIndex, WholeNamesIgnoringCaseElseBlack) {
    struct Case {
        std::string name;
        int index;
    };
    const Case cases[] = {
        {"bright_white", 15}, {"Bright_Blue", 9}, {"grey", 8},    {"purple", 5},
        {"MAGENTA", 0},       {"GRAY", 0},        {"", 0},        {"BRIGHT", 0},
        {"BRIGHT_WHITEX", 0}, {"WHITE ", 0},      {"\"RED\"", 0}, {"BRIGHT-RED", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourIndex(c.name.c_str()), c.index) << "name: " << c.name;
    }
}

// White (7) on bright red (12, masked to 4) gives 0x47. An unknown foreground gives 0, so PINK on
// BLUE is 0x10, and grey (8) masks to 0 as a background.
TEST(ColourAttribute, ForegroundLowBitsBackgroundWithoutBright) {
    struct Case {
        std::string foreground;
        std::string background;
        int attribute;
    };
    const Case cases[] = {
        {"WHITE", "BRIGHT_RED", 0x47},
        {"BRIGHT_YELLOW", "BLUE", 0x1E},
        {"BRIGHT_YELLOW", "BRIGHT_BLUE", 0x1E},
        {"BRIGHT_WHITE", "RED", 0x4F},
        {"PINK", "BLUE", 0x10},
        {"BRIGHT_WHITE", "BRIGHT_WHITE", 0x7F},
        {"BLACK", "BLACK", 0x00},
        {"black", "grey", 0x00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourAttribute(c.foreground.c_str(), c.background.c_str()), c.attribute)
            << c.foreground << " on " << c.background;
    }
}

} // namespace
