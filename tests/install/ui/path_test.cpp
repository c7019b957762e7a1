// ValidatePath, InsertChar and DeleteChar.
#include "install/ui/prompts.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(ValidatePath, FormsOfADestinationPath) {
    struct Case {
        const char* path;
        int valid;
    };
    const Case cases[] = {
        {"C:\\", 1},
        {"C:\\GAMES\\", 1},
        {"C:\\GAMES\\SOUND.1\\", 1},
        {"C:\\ABCDEFGH\\", 1},     // a name of 8
        {"C:\\ABCDEFGH.ABC\\", 1}, // 8.3
        {"C:GAMES\\", 1},          // no backslash after the drive
        {"Z:\\A\\B\\C\\D\\", 1},   // the drive letter is not checked
        {"C:\\A.B.C\\", 1},        // the extension counts on over a second full stop
        {"C:\\ABCDEFGH.\\", 1},    // an empty extension
        {"C:\\LONGDIRNAME\\", 0},  // a name of 11
        {"C:\\ABCDEFGHI\\", 0},    // a name of 9
        {"C:\\A.BCDE\\", 0},       // an extension of 4
        {"C:\\A.BC.DE\\", 0},      // extension counts BC and DE together
        {"C:\\VERYLONGNAME\\", 0},
        {"GAMES\\", 0}, // no drive
        {"\\", 0},      // the empty path after Enter
        {"", 0},
        {"C:", 0},         // an empty directory
        {"C:\\GAMES", 0},  // a name after the last backslash
        {"C:\\GAMES/", 0}, // the directory ends in a slash
        {"C:/GAMES\\", 1}, // a slash inside counts as a name character
        {"C:\\ABCDEF/H\\", 1},
        {"C:\\ABCDEFGH/\\", 0}, // the slash makes the name 9 long
        {"C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidatePath(c.path), c.valid) << '"' << c.path << '"';
    }
}

TEST(EditBuffer, InsertCharMovesTheRestRight) {
    struct Case {
        const char* before;
        unsigned position;
        char character;
        const char* after;
    };
    const Case cases[] = {
        {"", 0, 'A', "A"},     {"C:\\GMES", 4, 'A', "C:\\GAMES"},
        {"BC", 0, 'A', "ABC"}, {"AB", 2, 'C', "ABC"},
        {"AB", 3, 'C', "AB"}, // past the end: nothing
    };
    for (const Case& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.before);
        InsertChar(buffer, c.position, c.character);
        EXPECT_STREQ(buffer, c.after) << '"' << c.before << "\" at " << c.position;
    }
}

TEST(EditBuffer, DeleteCharMovesTheRestLeft) {
    struct Case {
        const char* before;
        unsigned position;
        const char* after;
    };
    const Case cases[] = {
        {"ABC", 0, "BC"}, {"ABC", 1, "AC"},
        {"ABC", 2, "AB"}, {"ABC", 3, "ABC"}, // at the end: nothing
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.before);
        DeleteChar(buffer, c.position);
        EXPECT_STREQ(buffer, c.after) << '"' << c.before << "\" at " << c.position;
    }
}
