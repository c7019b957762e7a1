/*
 * Runs script text through the install-script reader and checks what lands in the global
 * install_settings, what is printed, and the error message text. ReadScript returns a ScriptRun
 * holding the result, the printed output and the message. Each read starts from the defaults, and
 * the fixture resets the settings before and after every test so that no state leaks between them.
 */
#include "install/script/install_script.h"
#include "script_run.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class ReadInstallScriptTest : public testing::Test {
  protected:
    void SetUp() override { ResetInstallSettings(); }
    void TearDown() override { ResetInstallSettings(); }

    // This is a read-only alias of the global, so each check sees the state left by the last
    // ReadScript.
    const InstallSettings& s = install_settings;
};

// A null pointer becomes "(absent)", which keeps an unset text apart from one set to "".
std::string Text(const char* text) {
    return text == nullptr ? "(absent)" : text;
}

const std::string unknown_command_prefix = "\n\nERROR : Unknown command '";
const std::string unknown_command_suffix = "' encountered in INSTALL.SET\n\n";

// An empty script succeeds and prints the banner followed by a newline. All fourteen colour bytes,
// the counts, the paths and the texts keep their defaults, and product_from_cd starts true.
TEST_F(ReadInstallScriptTest, EmptyFileLeavesEveryDefault) {
    const ScriptRun run = ReadScript("");
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.output, "\nINSTALL \n");
    const ColourScheme& c = s.colours;
    const uint8_t expected[] = {0x1E, 0x03, 0x1E, 0x1F, 0x1E, 0x07, 0x3F,
                                0x1F, 0x1E, 0x07, 0x3F, 0x7F, 0x7E, 0x70};
    const uint8_t actual[] = {
        c.header_colour,          c.center_colour,         c.footer_colour,
        c.menu_border_colour,     c.menu_heading_colour,   c.menu_text_colour,
        c.menu_highlight_colour,  c.warn_border_colour,    c.warn_heading_colour,
        c.warn_text_colour,       c.warn_highlight_colour, c.submenu_border_colour,
        c.submenu_heading_colour, c.submenu_text_colour};
    for (size_t i = 0; i < sizeof expected; ++i) {
        EXPECT_EQ(actual[i], expected[i]) << "colour " << i;
    }
    EXPECT_TRUE(s.product_from_cd);
    EXPECT_EQ(s.file_count, 0u);
    EXPECT_EQ(s.directory_count, 0u);
    EXPECT_EQ(s.run_program_count, 0);
    EXPECT_EQ(s.source_dir, nullptr);
    EXPECT_STREQ(s.dest_dir, "");
    for (int language = 0; language < LANGUAGE_COUNT; ++language) {
        for (int index = 0; index < TEXT_INDEX_COUNT; ++index) {
            EXPECT_EQ(s.menu_text[language][index], nullptr);
            EXPECT_EQ(s.menu_detail[language][index], nullptr);
        }
    }
}

// The keyword is the whole first field, compared without regard to case, and commas work as
// separators. A line whose first byte is a separator has an empty first field and is skipped. REM,
// #, //, ; and COMMENT mark comments only when they stand as a word of their own.
TEST_F(ReadInstallScriptTest, KeywordsMatchWholeWordsIgnoringCase) {
    struct Case {
        std::string line;
        std::string stored; // menu_text[0][7] afterwards
    };
    const Case cases[] = {
        {R"(MENUTEXT 0 7 "Install")", "Install"},
        {R"(menutext 0 7 "Install")", "Install"},
        {R"(MenuText,0,7,"Install")", "Install"},
        {R"(MENUTEXT 0 7 "Install" extra fields ignored)", "Install"},
        // Lines starting with a separator are ignored whatever follows.
        {R"( MENUTEXT 0 7 "Install")", "(absent)"},
        {"\tMENUTEXT 0 7 \"Install\"", "(absent)"},
        {R"(,MENUTEXT 0 7 "Install")", "(absent)"},
        {"\x1aMENUTEXT 0 7 \"Install\"", "(absent)"},
        {"", "(absent)"},
        // Comment keywords, as words of their own.
        {R"(REM MENUTEXT 0 7 "Install")", "(absent)"},
        {R"(rem anything)", "(absent)"},
        {R"(# anything)", "(absent)"},
        {R"(// note)", "(absent)"},
        {R"(; note)", "(absent)"},
        {R"(Comment note)", "(absent)"},
        {R"(#)", "(absent)"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = ReadScript(DosLines({c.line}));
        EXPECT_EQ(run.result, 0) << "line: " << c.line << "\n" << run.message;
        EXPECT_EQ(Text(s.menu_text[0][7]), c.stored) << "line: " << c.line;
    }
}

// A comment mark joined to a word, a longer word, a shorter word or a quoted word is refused.
// Reading stops at that line, so the output lacks its final newline and the message quotes the
// word exactly.
TEST_F(ReadInstallScriptTest, UnknownCommandWordsAreRefused) {
    const std::string words[] = {"//note", ";note",        "#note",     "REMARK", "MENUTEXTS",
                                 "MENU",   "\"MENUTEXT\"", "FILENAME2", "x",      "\xe9"};
    for (const std::string& word : words) {
        const ScriptRun run = ReadScript(
            DosLines({R"(MENUTEXT 0 1 "before")", word + R"( 0 7 "Install")", "REM after"}));
        EXPECT_EQ(run.result, -1) << "word: " << word;
        EXPECT_EQ(run.message, unknown_command_prefix + word + unknown_command_suffix)
            << "word: " << word;
        EXPECT_EQ(run.output, "\nINSTALL ") << "word: " << word;
    }
}

// The first number is the language and the second is the index, and both may be hex. A later line
// replaces an earlier one, a bare word is stored as the text, and a missing text stores "" rather
// than leaving the slot unset.
TEST_F(ReadInstallScriptTest, MenuTextsAndDetailsPerLanguageAndIndex) {
    const ScriptRun run = ReadScript(DosLines({
        R"(MENUTEXT 0 7 "Install")",
        R"(MENUTEXT 3 7 "Installieren")",
        R"(MENUDETAIL 0 7 "Copies the game, to your disk")",
        R"(MENUTEXT 7 127 "last")",
        R"(MENUTEXT 0 0 "")",
        R"(MENUTEXT 0 1 "first")",
        R"(MENUTEXT 0 1 "replaced")",
        R"(MENUTEXT 0x1 0x10 "hex")",
        R"(MENUDETAIL 2 5 bare)",
        R"(MENUTEXT 0 6)",
    }));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(Text(s.menu_text[0][7]), "Install");
    EXPECT_EQ(Text(s.menu_text[3][7]), "Installieren");
    EXPECT_EQ(Text(s.menu_detail[0][7]), "Copies the game, to your disk");
    EXPECT_EQ(Text(s.menu_text[7][127]), "last");
    EXPECT_EQ(Text(s.menu_text[0][0]), "");
    EXPECT_EQ(Text(s.menu_text[0][1]), "replaced");
    EXPECT_EQ(Text(s.menu_text[1][16]), "hex");
    EXPECT_EQ(Text(s.menu_detail[2][5]), "bare");
    EXPECT_EQ(Text(s.menu_text[0][6]), "");
    EXPECT_EQ(Text(s.menu_detail[3][7]), "(absent)");
}

// Macros expand while a line is read, using only values set above it. $p takes the product name of
// the line's own language, so language 3 gets nothing. $r takes the first RUNPROGRAM, and $x and
// $$ leave nothing.
TEST_F(ReadInstallScriptTest, MacrosSeeOnlyEarlierLines) {
    const ScriptRun run = ReadScript(DosLines({
        R"(MENUTEXT 0 1 "Welcome to $p")",
        R"(PRODUCTNAME 0 "Space Game")",
        R"(MENUTEXT 0 2 "Welcome to $p")",
        R"(MENUTEXT 3 2 "Willkommen bei $p")",
        R"(SOURCEMEDIA 0 "CD")",
        R"(RUNPROGRAM "SETUP.EXE")",
        R"(RUNPROGRAM "OTHER.EXE")",
        R"(PRODUCTSTART "GAME")",
        R"(READMEFILE 0 "README.TXT")",
        R"(MENUDETAIL 0 53 "Insert $m disk, then $r, $s; see $v $x$$")",
        R"(PRODUCTNAME 0 "Renamed")",
    }));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(Text(s.menu_text[0][1]), "Welcome to ");
    EXPECT_EQ(Text(s.menu_text[0][2]), "Welcome to Space Game");
    EXPECT_EQ(Text(s.menu_text[3][2]), "Willkommen bei ");
    EXPECT_EQ(Text(s.menu_detail[0][53]), "Insert CD disk, then SETUP.EXE, GAME; see README.TXT ");
}

TEST_F(ReadInstallScriptTest, ColourCommandsSetTheirOwnByte) {
    int colour_rows = 0;
    // Each colour row of the command table holds a member pointer into ColourScheme. The test sets
    // only that byte to 0x4F (bright white on red) and compares the whole scheme, so no other byte
    // may change.
    for (const ScriptCommand& command : script_commands) {
        if (command.action != ScriptAction::colour) {
            continue;
        }
        ++colour_rows;
        ResetInstallSettings();
        ColourScheme expected = s.colours;
        expected.*command.colour = 0x4F;
        const ScriptRun run =
            ReadScript(DosLines({std::string(command.keyword) + " BRIGHT_WHITE RED"}));
        ASSERT_EQ(run.result, 0) << run.message;
        EXPECT_EQ(std::memcmp(&s.colours, &expected, sizeof expected), 0) << command.keyword;
    }
    // The table is expected to hold exactly 14 colour commands, one for each byte of the scheme
    // checked at 890.
    EXPECT_EQ(colour_rows, 14);
}

// A quoted colour name is not recognised, so it counts as black. A missing background is black as
// well, which gives YELLOW alone 0x06.
TEST_F(ReadInstallScriptTest, ColourNamesAreBareWords) {
    struct Case {
        std::string line;
        uint8_t header;
    };
    const Case cases[] = {
        {"HEADER_COLOUR BRIGHT_WHITE RED", 0x4F}, {"header_colour bright_white,red", 0x4F},
        {"HEADER_COLOUR PINK BLUE", 0x10},        {"HEADER_COLOUR \"RED\" BLUE", 0x10},
        {"HEADER_COLOUR WHITE BRIGHT_RED", 0x47}, {"HEADER_COLOUR YELLOW", 0x06},
    };
    for (const Case& c : cases) {
        const ScriptRun run = ReadScript(DosLines({c.line}));
        ASSERT_EQ(run.result, 0) << run.message;
        EXPECT_EQ(s.colours.header_colour, c.header) << "line: " << c.line;
    }
}

// The disk number is stored in a byte, so 258 wraps to 2. A field starting with ? marks the file
// to be measured and leaves its size 0. 12abc reads as 12, and a missing or quoted size gives 0
// without measuring.
TEST_F(ReadInstallScriptTest, FileNamesWithDiskSizeOrMeasure) {
    const ScriptRun run = ReadScript(DosLines({
        R"(FILENAME 2 "DATA\INTRO.DAT" 0x1000)",
        R"(FILENAME 1 "SETUP.EXE" ?)",
        R"(FILENAME 258 "WRAP.DAT" 4294967295)",
        R"(FILENAME 1 "MEASURE.DAT" ?size)",
        R"(FILENAME 3 "SPACE NAME.DAT" 12abc)",
        R"(FILENAME 1 "NOSIZE.DAT")",
        R"(FILENAME 1 "QUOTED.DAT" "100")",
    }));
    ASSERT_EQ(run.result, 0) << run.message;
    struct Expected {
        std::string name;
        uint8_t disk;
        uint32_t size;
        bool measure;
    };
    const Expected expected[] = {
        {"DATA\\INTRO.DAT", 2, 4096, false}, {"SETUP.EXE", 1, 0, true},
        {"WRAP.DAT", 2, 0xFFFFFFFFu, false}, {"MEASURE.DAT", 1, 0, true},
        {"SPACE NAME.DAT", 3, 12, false},    {"NOSIZE.DAT", 1, 0, false},
        {"QUOTED.DAT", 1, 0, false},
    };
    ASSERT_EQ(s.file_count, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const FileEntry& entry = s.files[i];
        EXPECT_EQ(Text(entry.name), expected[i].name) << "entry " << i;
        EXPECT_EQ(entry.disk, expected[i].disk) << "entry " << i;
        EXPECT_EQ(entry.size, expected[i].size) << "entry " << i;
        EXPECT_EQ(entry.measure_size, expected[i].measure) << "entry " << i;
    }
}

// Only the word CD, quoted or bare and in any case, sets product_from_cd. Any other PRODUCTSOURCE
// line clears it, even an empty one, while a script with no such line keeps the default of true.
TEST_F(ReadInstallScriptTest, ProductSourceIsCdOnlyForTheWordCd) {
    struct Case {
        std::string line;
        bool from_cd;
    };
    const Case cases[] = {
        {R"(PRODUCTSOURCE "cd")", true},      {R"(PRODUCTSOURCE "CD")", true},
        {R"(PRODUCTSOURCE CD)", true},        {R"(PRODUCTSOURCE "DISK")", false},
        {R"(PRODUCTSOURCE "CD-ROM")", false}, {R"(PRODUCTSOURCE "")", false},
        {R"(PRODUCTSOURCE)", false},          {R"(REM no PRODUCTSOURCE)", true},
    };
    for (const Case& c : cases) {
        const ScriptRun run = ReadScript(DosLines({c.line}));
        ASSERT_EQ(run.result, 0) << run.message;
        EXPECT_EQ(s.product_from_cd, c.from_cd) << "line: " << c.line;
    }
}

// Single-value commands keep the last line, and list commands keep script order. An unset
// product_name entry reads as "", but an unset source_media entry is null.
TEST_F(ReadInstallScriptTest, PathsNamesAndProgramsKeepScriptOrderOrTheLastLine) {
    const ScriptRun run = ReadScript(DosLines({
        R"(DESTDIR "C:\OLD\")",
        R"(DESTDIR "C:\GAMES\SPACE\")",
        R"(SOURCEDIR "\FIRST\")",
        R"(SOURCEDIR "\SPACE\")",
        R"(DISKIDENTIFY "SPACE")",
        R"(PRODUCTNAME 0 "Space Game")",
        R"(PRODUCTNAME 3 "Weltraumspiel")",
        R"(PRODUCTSTART "SPACE")",
        R"(READMEFILE 0 "README.TXT")",
        R"(READMEFILE 3 "DOCS\LIESMICH.TXT")",
        R"(SOURCEMEDIA 0 "CD")",
        R"(SOURCEMEDIA 7 "Diskette")",
        R"(DIRECTORY "DATA")",
        R"(DIRECTORY "DATA\SOUNDS")",
        R"(RUNPROGRAM "SETSOUND.EXE")",
        R"(RUNPROGRAM "SPACE.EXE")",
    }));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_STREQ(s.dest_dir, "C:\\GAMES\\SPACE\\");
    EXPECT_EQ(Text(s.source_dir), "\\SPACE\\");
    EXPECT_STREQ(s.disk_identify, "SPACE");
    EXPECT_STREQ(s.product_name[0], "Space Game");
    EXPECT_STREQ(s.product_name[3], "Weltraumspiel");
    EXPECT_STREQ(s.product_name[1], "");
    EXPECT_STREQ(s.product_start, "SPACE");
    EXPECT_STREQ(s.readme_file[0], "README.TXT");
    EXPECT_STREQ(s.readme_file[3], "DOCS\\LIESMICH.TXT");
    EXPECT_EQ(Text(s.source_media[0]), "CD");
    EXPECT_EQ(Text(s.source_media[7]), "Diskette");
    EXPECT_EQ(Text(s.source_media[1]), "(absent)");
    ASSERT_EQ(s.directory_count, 2u);
    EXPECT_EQ(Text(s.directories[0]), "DATA");
    EXPECT_EQ(Text(s.directories[1]), "DATA\\SOUNDS");
    ASSERT_EQ(s.run_program_count, 2);
    EXPECT_EQ(Text(s.run_programs[0]), "SETSOUND.EXE");
    EXPECT_EQ(Text(s.run_programs[1]), "SPACE.EXE");
}

TEST_F(ReadInstallScriptTest, SquareAfterEvery40thLine) {
    // Every other generated line is empty, so empty lines count towards the 40 as well.
    const auto lines = [](int count, const std::string& ending) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            text += (i % 2 == 0 ? "REM line" : "") + std::string(i + 1 < count ? "\r\n" : ending);
        }
        return text;
    };
    const std::string square = "\xfe";
    struct Case {
        std::string name;
        std::string script;
        std::string output;
    };
    // A break after the last line adds one more, empty, line. So 39 lines plus CR LF make 40 lines
    // and one square, and 100 line feeds make 101 lines and two squares.
    const Case cases[] = {
        {"39 lines, last unbroken", lines(39, ""), "\nINSTALL \n"},
        {"40 lines, last unbroken", lines(40, ""), "\nINSTALL " + square + "\n"},
        {"39 lines, CR LF after the last", lines(39, "\r\n"), "\nINSTALL " + square + "\n"},
        {"79 lines, CR LF after the last", lines(79, "\r\n"),
         "\nINSTALL " + square + square + "\n"},
        {"81 lines, last unbroken", lines(81, ""), "\nINSTALL " + square + square + "\n"},
        {"100 bare line feeds are 101 lines", std::string(100, '\n'),
         "\nINSTALL " + square + square + "\n"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = ReadScript(c.script);
        EXPECT_EQ(run.result, 0) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
    }
}

TEST_F(ReadInstallScriptTest, LineEndingsOfEveryKind) {
    struct Case {
        std::string name;
        std::string script;
    };
    // Each kind of line ending must split the script so that the product name is already set when
    // the MENUTEXT macro is expanded.
    const Case cases[] = {
        {"CR LF", "PRODUCTNAME 0 \"A\"\r\nMENUTEXT 0 1 \"$p\"\r\n"},
        {"CR", "PRODUCTNAME 0 \"A\"\rMENUTEXT 0 1 \"$p\"\r"},
        {"no final break", "PRODUCTNAME 0 \"A\"\r\nMENUTEXT 0 1 \"$p\""},
        {"LF CR", "PRODUCTNAME 0 \"A\"\n\rMENUTEXT 0 1 \"$p\"\n\r"},
        {"LF", "PRODUCTNAME 0 \"A\"\nMENUTEXT 0 1 \"$p\"\n"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = ReadScript(c.script);
        ASSERT_EQ(run.result, 0) << c.name << ": " << run.message;
        EXPECT_EQ(Text(s.menu_text[0][1]), "A") << c.name;
    }
}

// An LF-only line ends at the LF, so B.DAT is read as its own entry with size 2.
TEST_F(ReadInstallScriptTest, AnLfOnlyLineNeverSwallowsTheNext) {
    const ScriptRun run =
        ReadScript("FILENAME 1 \"A.DAT\" 1\nFILENAME 1 \"B.DAT\" 2\r\nFILENAME 1 \"C.DAT\" 3\r\n");
    ASSERT_EQ(run.result, 0) << run.message;
    ASSERT_EQ(s.file_count, 3u);
    EXPECT_EQ(Text(s.files[1].name), "B.DAT");
    EXPECT_EQ(s.files[1].size, 2u);
}

// The second, empty read must undo texts, files, colours and the product source set by the first.
TEST_F(ReadInstallScriptTest, ReadingAgainStartsFromTheDefaults) {
    ASSERT_EQ(ReadScript(DosLines({R"(MENUTEXT 0 1 "x")", R"(FILENAME 1 "A" 1)",
                                   "HEADER_COLOUR RED RED", R"(PRODUCTSOURCE "DISK")"}))
                  .result,
              0);
    ASSERT_EQ(ReadScript("").result, 0);
    EXPECT_EQ(s.menu_text[0][1], nullptr);
    EXPECT_EQ(s.file_count, 0u);
    EXPECT_EQ(s.colours.header_colour, 0x1E);
    EXPECT_TRUE(s.product_from_cd);
}

TEST_F(ReadInstallScriptTest, ReadErrorIsRefusedNotLoopedOn) {
    // Reading a directory as a stream fails at once.
    FILE* directory = std::fopen(".", "rb");
    ASSERT_NE(directory, nullptr);
    char message[SCRIPT_MESSAGE_SIZE];
    // Stdout is captured so the banner printed during reading stays out of the test output.
    testing::internal::CaptureStdout();
    const int result = ReadInstallScriptFrom(directory, message);
    testing::internal::GetCapturedStdout();
    std::fclose(directory);
    EXPECT_EQ(result, -1);
    EXPECT_STREQ(message, "\n\nERROR : Couldn't read line 1 of INSTALL.SET\n\n");
}

} // namespace
