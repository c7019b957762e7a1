// Progress bars and the texts the run rewrites.
#include "engine_fixture.h"
#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/settings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Builds the expected bar: full cells first, then shaded cells, matching what BuildProgressBar
// writes.
std::string Bar(unsigned full, unsigned shaded) {
    return std::string(full, '\xDB') + std::string(shaded, '\xB1');
}

} // namespace

// A cell count above the width is clamped, so 45 becomes 30. The terminator goes at out[width],
// and the 'x' fill shows that nothing past it is written.
TEST(BuildProgressBar, FillsTheFirstCellsAndShadesTheRest) {
    struct Case {
        unsigned cells;
        unsigned width;
        std::string expected;
    };
    const Case cases[] = {
        {0, 30, Bar(0, 30)},  {1, 30, Bar(1, 29)},  {13, 30, Bar(13, 17)},
        {30, 30, Bar(30, 0)}, {45, 30, Bar(30, 0)}, {0, 0, ""},
    };
    for (const Case& c : cases) {
        char out[64];
        memset(out, 'x', sizeof out);
        BuildProgressBar(out, c.cells, c.width);
        EXPECT_EQ(std::string(out), c.expected) << "cells " << c.cells << " width " << c.width;
        EXPECT_EQ(out[c.width], 0) << "cells " << c.cells << " width " << c.width;
        EXPECT_EQ(out[c.width + 1], 'x') << "cells " << c.cells << " width " << c.width;
    }
}

// Cells are copied * 30 / size, rounded down: 65536 * 30 / 150000 = 13.1 gives 13, and 131072
// gives 26.2, so 26. The total bar matches the file bar because total_bytes equals this one file's
// size.
TEST_F(EngineTest, FileBarOfA150000ByteFileShows0_13_26_30Cells) {
    ReadScript("FILENAME 1 \"A.DAT\" 150000\n");
    total_bytes = 150000;
    const uint32_t copied[] = {0, 65536, 131072, 150000};
    const unsigned cells[] = {0, 13, 26, 30};
    for (int i = 0; i < 4; ++i) {
        ShowCopyProgress(0, copied[i], copied[i]);
        EXPECT_EQ(Text(15), "Copying 'A.DAT'");
        EXPECT_EQ(Text(16), "File " + Bar(cells[i], 30 - cells[i])) << copied[i] << " bytes";
        EXPECT_EQ(Text(17), "Total " + Bar(cells[i], 30 - cells[i])) << copied[i] << " bytes";
    }
}

// The product 4000000000 * 30 does not fit in 32 bits. The file bar is 2e9 / 4e9 of 30 cells,
// which is 15, and the total bar is 6e9 / 8e9 of 30, which is 22.5 and gives 22.
TEST_F(EngineTest, RunBarIsComputedWithoutWrappingBeyond32Bits) {
    ReadScript("FILENAME 1 \"BIG.DAT\" 1\nFILENAME 1 \"B2.DAT\" 1\n");
    install_settings.files[0].size = 4000000000u;
    install_settings.files[1].size = 4000000000u;
    total_bytes = 8000000000ull;
    ShowCopyProgress(1, 4000000000u, 8000000000ull);
    EXPECT_EQ(Text(16), "File " + Bar(30, 0));
    EXPECT_EQ(Text(17), "Total " + Bar(30, 0));
    ShowCopyProgress(1, 2000000000u, 6000000000ull);
    EXPECT_EQ(Text(16), "File " + Bar(15, 15));
    EXPECT_EQ(Text(17), "Total " + Bar(22, 8));
}

// A zero size gives no filled cell instead of a division by zero.
TEST_F(EngineTest, AFileOfSizeZeroShowsNoFilledCell) {
    ReadScript("FILENAME 1 \"EMPTY.DAT\" 0\n");
    ShowCopyProgress(0, 0, 0);
    EXPECT_EQ(Text(16), "File " + Bar(0, 30));
    EXPECT_EQ(Text(17), "Total " + Bar(0, 30));
}

// RewriteText formats into the existing storage in place. The text is cut to the length of the
// original placeholder, 8 characters here, and the pointer is never replaced.
TEST_F(EngineTest, RewrittenTextsKeepToTheirPlaceholderEvenAfterAShorterText) {
    ReadScript("MENUTEXT 0 60 \"12345678\"\n");
    char* storage = install_settings.menu_text[0][60];
    RewriteText(60, "%s", "AB");
    EXPECT_STREQ(storage, "AB");
    RewriteText(60, "%s", "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(storage, "ABCDEFGH");
    EXPECT_EQ(install_settings.menu_text[0][60], storage);
}

// A text index with no script entry gets no storage, and TextOf gives "" for it.
TEST_F(EngineTest, AnAbsentRewrittenTextStaysAbsent) {
    ReadScript("");
    RewriteText(61, "%s", "anything");
    EXPECT_EQ(install_settings.menu_text[0][61], nullptr);
    EXPECT_STREQ(TextOf(61), "");
}

// The "Copying" line is cut to its first 60 characters.
TEST_F(EngineTest, ALongFileNameIsCutToTheProgressLine) {
    std::string name =
        "DIRECTORYWITHALONGNAME\\ANOTHERLONGDIRECTORY\\AND_A_FILE_WITH_LONG_NAME.DAT";
    ReadScript("FILENAME 1 \"" + name + "\" 10\n");
    ShowCopyProgress(0, 0, 0);
    EXPECT_EQ(Text(15), ("Copying '" + name + "'").substr(0, 60));
}

// "C:\" plus 140 characters is 143 and fits. One more character is refused, and out is left empty.
TEST(FormatPath, RefusesAPathThatDoesNotFitIn143Characters) {
    char out[PATH_SIZE];
    std::string fits(140, 'A');
    EXPECT_TRUE(FormatPath(out, "C:\\%s", fits.c_str()));
    EXPECT_EQ(std::string(out), "C:\\" + fits);
    std::string too_long(141, 'A');
    EXPECT_FALSE(FormatPath(out, "C:\\%s", too_long.c_str()));
    EXPECT_STREQ(out, "");
}

// A tab moves to the next multiple of 8, and the result counts the characters that fit. In "\tX"
// the X would start at column 8, so 8 columns hold only the tab. In "A\t\tB" the two tabs reach
// column 16, so B is dropped.
TEST(FitColumns, CountsTabsToTheNextMultipleOf8) {
    struct Case {
        const char* text;
        unsigned columns;
        size_t expected;
    };
    const Case cases[] = {
        {"abc", 80, 3},
        {"abcdef", 4, 4},
        {"\tX", 8, 1},
        {"\tX", 9, 2},
        {"A\t\tB", 16, 3},
        {"", 80, 0},
        {"\t\t\t\t\t\t\t\t\t\t\t", 80, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitColumns(c.text, c.columns), c.expected)
            << '"' << c.text << "\" in " << c.columns;
    }
}
