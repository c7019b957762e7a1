// The text screen and the file grid: sorting, kinds of file, the layout of
// the grid and the two marks.
#include "player_fixture.h"

#include <string>
#include <vector>

namespace {

using PlayerGrid = PlayerState;

// Copies n names from the table, starting at index first, for comparison with expected vectors.
std::vector<std::string> table(int first, int n) {
    std::vector<std::string> names;
    for (int i = first; i < first + n; i++) {
        names.emplace_back(fnames[i]);
    }
    return names;
}

struct SortCase {
    std::vector<const char*> given;
    std::vector<std::string> sorted;
};

TEST_F(PlayerGrid, SortdirOrdersCaseInsensitivelyByByte) {
    const SortCase cases[] = {
        {{"A.U8", "_X.U8"}, {"_X.U8", "A.U8"}},     // '_' lies below 'a' once folded
        {{"ABC.U8", "AB.U8"}, {"AB.U8", "ABC.U8"}}, // the dot lies below every letter
        {{"A.U8", "2.U8"}, {"2.U8", "A.U8"}},       // digits below letters
        {{"B", "AB", "A"}, {"A", "AB", "B"}},       // a name that ends first sorts first
        {{"ZZ.U8", "aa.u8", "Mm.U8"}, {"aa.u8", "Mm.U8", "ZZ.U8"}},
        {{"b.u8", "B.U8"}, {"b.u8", "B.U8"}}, // equal apart from case: kept as given
        {{"B.U8", "b.u8"}, {"B.U8", "b.u8"}},
        {{"Z.U8", "[.U8"}, {"[.U8", "Z.U8"}},       // 'Z' folds to 'z', above '['
        {{"\xE9.U8", "Z.U8"}, {"Z.U8", "\xE9.U8"}}, // bytes above 127 are unsigned
        {{"E.U8", "D.U8", "C.U8", "B.U8", "A.U8"}, {"A.U8", "B.U8", "C.U8", "D.U8", "E.U8"}},
    };
    for (const SortCase& c : cases) {
        reset_player_state();
        std::string given;
        for (size_t i = 0; i < c.given.size(); i++) {
            snprintf(fnames[i], sizeof fnames[0], "%s", c.given[i]);
            given += std::string(c.given[i]) + " ";
        }
        sortdir(0, static_cast<int>(c.given.size()));
        EXPECT_EQ(table(0, static_cast<int>(c.given.size())), c.sorted) << "given " << given;
    }
}

TEST_F(PlayerGrid, SortdirSortsOnlyItsBlock) {
    set_files({"ZZ.U8", "B.U8", "A.U8"}, {"SBZ.SND", "AA.SND"});
    sortdir(0, filemax1);
    // The tunes are sorted as a second block from filemax1, so samples and tunes never mix and
    // AA.SND stays after ZZ.U8.
    sortdir(filemax1, filemax - filemax1);
    EXPECT_EQ(table(0, filemax),
              (std::vector<std::string>{"A.U8", "B.U8", "ZZ.U8", "AA.SND", "SBZ.SND"}));
}

TEST_F(PlayerGrid, SortdirLeavesBlocksOfZeroAndOneAlone) {
    set_files({"B.U8", "A.U8"});
    sortdir(0, 0);
    sortdir(1, 1);
    // Blocks of zero or one entry must leave the table as it is, including an empty block placed
    // at the end.
    sortdir(2, 0);
    EXPECT_EQ(table(0, 2), (std::vector<std::string>{"B.U8", "A.U8"}));
}

TEST_F(PlayerGrid, TypeOfFileIsTheExtensionLengthWithItsDot) {
    // The length counts from the first dot: A.B.U8 leaves .B.U8, five characters, and a name
    // without a dot gives 0.
    const struct {
        const char* name;
        int length;
    } cases[] = {
        {"BELL.U8", 3}, {"TUNE.SND", 4}, {"README", 0}, {"", 0},
        {"A.", 1},      {".U8", 3},      {"A.B.U8", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(type_of_file(c.name), c.length) << c.name;
    }
}

TEST_F(PlayerGrid, SevenSamplesAndThreeTunesFillTwoLines) {
    set_files({"S1.U8", "S2.U8", "S3.U8", "S4.U8", "S5.U8", "S6.U8", "S7.U8"},
              {"SB1.SND", "SB2.SND", "SB3.SND"});
    // The header rows are filled with 0x1F first, so the test can see that prtdir leaves rows 0
    // and 1 alone.
    clrscreena(0x1F);
    prtdir(0);
    std::string line0(80, ' ');
    std::string line1(80, ' ');
    const char* first[] = {"S1.U8", "S2.U8", "S3.U8", "S4.U8", "S5.U8"};
    const char* second[] = {"S6.U8", "S7.U8", "SB1.SND", "SB2.SND", "SB3.SND"};
    // Ten names give two lines of five 16-column slots. Each expected row is blank with names laid
    // in at columns 0, 16, 32, 48 and 64.
    for (int slot = 0; slot < 5; slot++) {
        line0.replace(size_t(slot) * 16, std::string(first[slot]).size(), first[slot]);
        line1.replace(size_t(slot) * 16, std::string(second[slot]).size(), second[slot]);
    }
    EXPECT_EQ(row_text(2), line0);
    EXPECT_EQ(row_text(3), line1);
    for (int h = 4; h < 25; h++) {
        EXPECT_EQ(row_text(h), std::string(80, ' ')) << "row " << h;
    }
    // prtdir sets attribute 7 over every grid row from scry0 (2) to 24, whether or not a name is
    // written there.
    for (int h = 2; h < 25; h++) {
        for (int w = 0; w < 80; w++) {
            ASSERT_EQ(attribute(w, h), 7) << "cell " << w << ", " << h;
        }
    }
    // The header rows are not part of the grid.
    EXPECT_EQ(attribute(0, 0), 0x1F);
    EXPECT_EQ(attribute(79, 1), 0x1F);
}

TEST_F(PlayerGrid, PrtdirShowsTheWindowFromItsStartLine) {
    set_numbered_files(12);
    prtdir(1);
    EXPECT_EQ(row_text(2).substr(0, 16), "F5.U8           ");
    EXPECT_EQ(row_text(3).substr(0, 32), "F10.U8          F11.U8          ");
    EXPECT_EQ(row_text(4), std::string(80, ' '));
}

TEST_F(PlayerGrid, FiftyRowsShowTwoHundredFortyEntries) {
    // With scrh 48 the grid spans rows 2 to 49, which is 48 lines of five. Entry 239 is the last
    // one shown, in slot 4 at column 64 of row 49.
    scrh = 48;
    set_numbered_files(300);
    prtdir(0);
    EXPECT_EQ(row_text(49).substr(64, 6), "F239.U");
    // Row 50 still holds the zeros from reset, not spaces.
    EXPECT_EQ(row_text(50), std::string(80, 0)) << "the row below the grid is not written";
}

TEST_F(PlayerGrid, AFullTableWithTheWindowOnLineLinemaxStaysInsideTheTable) {
    set_numbered_files(fnames_size);
    scrh = 3;
    // Rows 2 to 4 show lines linemax - 2 to linemax. The last name sits in slot 4 of row 3, and
    // line linemax, with no entries of its own, comes out as blanks.
    prtdir(linemax - 2);
    EXPECT_EQ(row_text(3).substr(64, 7), "F1999.U");
    EXPECT_EQ(row_text(4), std::string(80, ' '));
}

TEST_F(PlayerGrid, PrintWritesOnPastTheRowAndSetscrOneCell) {
    // Starting two cells before the end of row 3, the four characters run on into columns 0 and 1
    // of row 4.
    print(78, 3, "ABCD", 0x60);
    EXPECT_EQ(row_text(3).substr(78), "AB");
    EXPECT_EQ(row_text(4).substr(0, 2), "CD");
    EXPECT_EQ(attribute(1, 4), 0x60);
    setscr(5, 6, 'Q', 0x4E);
    EXPECT_EQ(row_text(6)[5], 'Q');
    EXPECT_EQ(attribute(5, 6), 0x4E);
}

TEST_F(PlayerGrid, ClrscreenBlanksTheGridAndClrscreenaTheWholeScreen) {
    clrscreena(0x60);
    EXPECT_EQ(row_text(0), std::string(80, ' '));
    EXPECT_EQ(attribute(79, 24), 0x60);
    EXPECT_EQ(row_text(25), std::string(80, 0)) << "rows below the screen stay untouched";
    // clrscreen covers only the grid rows from scry0 on, so row 1 keeps the 0x60 from clrscreena.
    clrscreen(7);
    EXPECT_EQ(attribute(79, 1), 0x60);
    EXPECT_EQ(attribute(0, 2), 7);
    EXPECT_EQ(attribute(79, 24), 7);
}

TEST_F(PlayerGrid, MarksAreXorTogglesThatCancelInsideTheHighlight) {
    set_numbered_files(10);
    prtdir(0);
    // After reset both marks are at grid (0, 0). Column 0 is toggled twice and shows 7, and
    // columns 1 to 11 are toggled once and show 0x70.
    todmfcur();
    EXPECT_EQ(attribute(0, 2), 7) << "the mouse cell inside the highlight shows plain";
    for (int w = 1; w < 12; w++) {
        EXPECT_EQ(attribute(w, 2), 0x70) << "column " << w;
    }
    EXPECT_EQ(attribute(12, 2), 7);
    expect_marks_match_state("both marks on");

    // The order of the two toggles does not matter.
    todmcur();
    todfcur();
    for (int w = 0; w < 80; w++) {
        ASSERT_EQ(attribute(w, 2), 7) << "both off, column " << w;
    }

    mcurx = 20;
    // Grid row 3 is screen row scry0 + 3, that is row 5.
    mcury = 3;
    todmcur();
    EXPECT_EQ(attribute(20, 5), 0x70);
    todmcur();
    EXPECT_EQ(attribute(20, 5), 7);
}

TEST_F(PlayerGrid, WithoutAMouseThereIsNoMouseCell) {
    // With mousein 0 the mouse toggle draws nothing, so all 12 highlight cells, column 0 included,
    // show 0x70.
    mousein = 0;
    set_numbered_files(10);
    prtdir(0);
    todmfcur();
    for (int w = 0; w < 12; w++) {
        EXPECT_EQ(attribute(w, 2), 0x70) << "column " << w;
    }
}

} // namespace
