/*
 * Feeds small DOS-style scripts through ReadScript and checks the limits the INSTALL.SET reader
 * enforces: language and text-index ranges, table capacities, unsafe path names, 32-bit numbers,
 * escaping in messages and cutting of long texts. Each refusal must give result -1 and one exact
 * fatal message naming the line. A valid line after the refused one shows that reading stops at
 * the refusal. Settings live in one global object that the fixture resets around every test.
 */
#include "install/script/install_script.h"
#include "script_run.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Every test reads into the same global settings, so they are reset before and after each test;
// otherwise counts and strings from one test would show up in the next.
class ScriptLimitsTest : public testing::Test {
  protected:
    void SetUp() override { ResetInstallSettings(); }
    void TearDown() override { ResetInstallSettings(); }

    const InstallSettings& s = install_settings;
};

// Each copy ends in CR LF, so the text ends with one empty line, which the capacity test shows
// adds nothing to any table.
std::string Repeat(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += line + "\r\n";
    }
    return text;
}

struct RefusedCase {
    std::string line;    // given as line 2, after a valid line
    std::string message; // the whole fatal message
};

// Languages and indices are read as 32-bit values and reported signed: 4294967295 shows as -1 and
// 2147483648 as -2147483648, while hex such as 0x10 reads as 16. MENUTEXT, MENUDETAIL and
// SOURCEMEDIA take languages 0 to 7; PRODUCTNAME and READMEFILE take only 0 to 3.
TEST_F(ScriptLimitsTest, LanguagesAndIndicesOutsideTheTablesAreRefused) {
    const RefusedCase cases[] = {
        {R"(MENUTEXT 8 7 "x")", "Language 8 outside 0 to 7 in line 2"},
        {R"(MENUTEXT -1 7 "x")", "Language -1 outside 0 to 7 in line 2"},
        {R"(MENUDETAIL 0x10 7 "x")", "Language 16 outside 0 to 7 in line 2"},
        {R"(MENUTEXT 4294967295 7 "x")", "Language -1 outside 0 to 7 in line 2"},
        {R"(MENUTEXT 2147483648 7 "x")", "Language -2147483648 outside 0 to 7 in line 2"},
        {R"(MENUTEXT 0 128 "x")", "Text index 128 outside 0 to 127 in line 2"},
        {R"(MENUDETAIL 0 -1 "x")", "Text index -1 outside 0 to 127 in line 2"},
        {R"(SOURCEMEDIA 8 "CD")", "Language 8 outside 0 to 7 in line 2"},
        {R"(PRODUCTNAME 4 "Game")", "Language 4 outside 0 to 3 in line 2"},
        {R"(READMEFILE 7 "README.TXT")", "Language 7 outside 0 to 3 in line 2"},
    };
    for (const RefusedCase& c : cases) {
        const ScriptRun run =
            ReadScript(DosLines({"REM first", c.line, R"(MENUTEXT 0 1 "after")"}));
        EXPECT_EQ(run.result, -1) << "line: " << c.line;
        EXPECT_EQ(run.message, "\n\nERROR : " + c.message + " of INSTALL.SET\n\n")
            << "line: " << c.line;
        EXPECT_EQ(s.menu_text[0][1], nullptr) << "read on after line: " << c.line;
    }
}

// The top values are accepted, and the last line shows that a word where a number belongs reads as
// 0, storing into menu_text[0][0].
TEST_F(ScriptLimitsTest, LastLanguageAndIndexAreAccepted) {
    const ScriptRun run = ReadScript(
        DosLines({R"(MENUTEXT 7 127 "a")", R"(SOURCEMEDIA 7 "b")", R"(PRODUCTNAME 3 "c")",
                  R"(READMEFILE 3 "d")", R"(MENUTEXT word word "e")"}));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_STREQ(s.menu_text[7][127], "a");
    EXPECT_STREQ(s.source_media[7], "b");
    EXPECT_STREQ(s.product_name[3], "c");
    EXPECT_STREQ(s.readme_file[3], "d");
    EXPECT_STREQ(s.menu_text[0][0], "e");
}

// Each case fills only one table, so the sum of the three counts is that table's count. Capacity
// lines pass; one more is refused at line capacity + 1, naming the keyword in upper case even when
// it is written as 'directory'.
TEST_F(ScriptLimitsTest, TablesHoldTheirCapacityAndRefuseOneMore) {
    struct Case {
        std::string line;
        int capacity;
        std::string keyword;
    };
    const Case cases[] = {
        {R"(FILENAME 1 "A.DAT" 1)", MAX_FILES, "FILENAME"},
        {R"(directory "DIR")", MAX_DIRECTORIES, "DIRECTORY"},
        {R"(RUNPROGRAM "RUN.EXE")", MAX_RUN_PROGRAMS, "RUNPROGRAM"},
    };
    for (const Case& c : cases) {
        ScriptRun run = ReadScript(Repeat(c.line, c.capacity));
        EXPECT_EQ(run.result, 0) << c.keyword << ": " << run.message;
        EXPECT_EQ(s.file_count + s.directory_count + s.run_program_count,
                  static_cast<uint32_t>(c.capacity))
            << c.keyword;

        run = ReadScript(Repeat(c.line, c.capacity + 1));
        EXPECT_EQ(run.result, -1) << c.keyword;
        EXPECT_EQ(run.message, "\n\nERROR : Too many " + c.keyword + " lines (at most " +
                                   std::to_string(c.capacity) + ") in line " +
                                   std::to_string(c.capacity + 1) + " of INSTALL.SET\n\n");
    }
}

TEST_F(ScriptLimitsTest, NamesThatLeaveTheirDirectoryAreRefused) {
    const std::string commands[] = {"FILENAME 1 ", "DIRECTORY ", "READMEFILE 0 "};
    struct Name {
        std::string name;
        bool readme_too; // the read-me may climb: it is only read
    };
    // Refused names start with a backslash, a slash or a drive letter and colon, or have '..' as a
    // whole part between separators. READMEFILE is tried only with the first kind.
    const Name names[] = {
        {R"(\AUTOEXEC.BAT)", true},   {"/etc/passwd", true},
        {R"(C:\AUTOEXEC.BAT)", true}, {"c:AUTOEXEC.BAT", true},
        {R"(..\X)", false},           {R"(DATA\..\..\X)", false},
        {"DATA/../X", false},         {"..", false},
        {R"(DATA\..)", false},        {R"(\)", true},
    };
    for (const std::string& command : commands) {
        for (const auto& [name, readme_too] : names) {
            if (command == "READMEFILE 0 " && !readme_too) {
                continue;
            }
            const std::string line = command + "\"" + name + "\" 10";
            const ScriptRun run = ReadScript(DosLines({"REM first", line}));
            EXPECT_EQ(run.result, -1) << "line: " << line;
            EXPECT_EQ(run.message, "\n\nERROR : Unsafe path '" + name +
                                       "' in line 2 of INSTALL.SET: a name must not start with "
                                       "a drive or a backslash, nor contain '..'\n\n")
                << "line: " << line;
        }
    }
    EXPECT_EQ(s.file_count, 0u);
    EXPECT_EQ(s.directory_count, 0u);
}

// '..' inside a longer part, as in '..A', 'A..B' or '...', and single dots pass the check; each
// name is stored unchanged by all three commands.
TEST_F(ScriptLimitsTest, SubdirectoriesAndDotsInNamesStayAllowed) {
    const std::string names[] = {
        R"(DATA\INTRO.DAT)", R"(A\B\C\D.TXT)", "DATA/X.DAT", "..A", "A..B", "...", R"(.\X)", "X.",
        R"(DATA\.HIDDEN)"};
    for (const std::string& name : names) {
        const ScriptRun run = ReadScript(DosLines({
            "FILENAME 1 \"" + name + "\" 1",
            "DIRECTORY \"" + name + "\"",
            "READMEFILE 0 \"" + name + "\"",
        }));
        ASSERT_EQ(run.result, 0) << "name: " << name << "\n" << run.message;
        EXPECT_STREQ(s.files[0].name, name.c_str());
        EXPECT_STREQ(s.directories[0], name.c_str());
        EXPECT_STREQ(s.readme_file[0], name.c_str());
    }
}

TEST_F(ScriptLimitsTest, ReadmeNameIsCheckedAsStoredAfterCutting) {
    // 141 characters, then "\.." cut to "\." at 143 characters: allowed.
    const std::string kept = std::string(141, 'D') + "\\.";
    // The extra '.' lies past the 143 characters the read-me field keeps, so the check, made on
    // the stored text, sees '\.' and never '..'.
    ScriptRun run = ReadScript(DosLines({"READMEFILE 0 \"" + kept + ".\""}));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(std::string(s.readme_file[0]), kept);
    // 140 characters, then "\.." then more: cut to end on "..", which a
    // read-me name may do.
    const std::string climbing = std::string(140, 'D') + "\\..X";
    run = ReadScript(DosLines({"READMEFILE 0 \"" + climbing + "\""}));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(std::string(s.readme_file[0]), std::string(140, 'D') + "\\..");
}

TEST_F(ScriptLimitsTest, AReadmeNameMayClimbOutOfTheSourceDirectory) {
    const ScriptRun run = ReadScript(DosLines({R"(READMEFILE 0 "..\DOCS\README.TXT")"}));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_STREQ(s.readme_file[0], R"(..\DOCS\README.TXT)");
}

// Values above 0xFFFFFFFF are refused rather than reduced; 4294967297 would otherwise wrap to 1.
// The check covers sizes, languages and indices, and the message shows the token as written.
TEST_F(ScriptLimitsTest, NumbersPastThirtyTwoBitsAreRefusedNotWrapped) {
    const RefusedCase cases[] = {
        {R"(FILENAME 1 "A.DAT" 4294967297)", "Number '4294967297' too large in line 2"},
        {R"(FILENAME 1 "A.DAT" 0x100000000)", "Number '0x100000000' too large in line 2"},
        {R"(FILENAME 99999999999 "A.DAT" ?)", "Number '99999999999' too large in line 2"},
        {R"(MENUTEXT 0 4294967299 "x")", "Number '4294967299' too large in line 2"},
        {R"(MENUDETAIL 4294967296 1 "x")", "Number '4294967296' too large in line 2"},
        {R"(PRODUCTNAME 18446744073709551617 "x")",
         "Number '18446744073709551617' too large in line 2"},
    };
    for (const RefusedCase& c : cases) {
        const ScriptRun run =
            ReadScript(DosLines({"REM first", c.line, R"(MENUTEXT 0 1 "after")"}));
        EXPECT_EQ(run.result, -1) << "line: " << c.line;
        EXPECT_EQ(run.message, "\n\nERROR : " + c.message + " of INSTALL.SET\n\n")
            << "line: " << c.line;
        EXPECT_EQ(s.file_count, 0u) << c.line;
    }
    // 4294967295 and 0xFFFFFFFF, the largest 32-bit value in decimal and hex, are both accepted as
    // sizes.
    const ScriptRun run = ReadScript(
        DosLines({R"(FILENAME 1 "A.DAT" 4294967295)", R"(FILENAME 1 "B.DAT" 0xFFFFFFFF)"}));
    ASSERT_EQ(run.result, 0) << run.message;
    EXPECT_EQ(s.files[0].size, 4294967295u);
    EXPECT_EQ(s.files[1].size, 4294967295u);
}

// Control bytes and DEL appear as \xNN in upper-case hex and a backslash is doubled, so the first
// name's leading backslash shows as two. A numeric token runs to the next space, carrying joined
// quotes into the message; unknown commands get no line number.
TEST_F(ScriptLimitsTest, ControlCharactersInMessagesAreEscaped) {
    const RefusedCase cases[] = {
        {"FILENAME 1 \"\\\x1b]0;owned\x07\" 1",
         "Unsafe path '\\\\x1B]0;owned\\x07' in line 2 of INSTALL.SET: a name must not start "
         "with a drive or a backslash, nor contain '..'"},
        {"X\"\x1b[2J\x7f\"", "Unknown command 'X\"\\x1B[2J\\x7F\"' encountered in INSTALL.SET"},
        {"MENUTEXT 0 99999999999\"\x1b[2J\" \"x\"",
         "Number '99999999999\"\\x1B[2J\"' too large in line 2 of INSTALL.SET"},
    };
    for (const RefusedCase& c : cases) {
        const ScriptRun run = ReadScript(DosLines({"REM first", c.line}));
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.message, "\n\nERROR : " + c.message + "\n\n");
    }
}

// Fixed fields keep 143 characters and menu texts 159, also after macros: '$p$p' gives the
// 143-character product name twice, 286 characters, cut to 159.
TEST_F(ScriptLimitsTest, OverlongTextsAreCut) {
    const std::string long_text(300, 'T');
    const ScriptRun run = ReadScript(DosLines({
        "DESTDIR \"" + long_text + "\"",
        "DISKIDENTIFY \"" + long_text + "\"",
        "PRODUCTNAME 0 \"" + long_text + "\"",
        "PRODUCTSTART \"" + long_text + "\"",
        "READMEFILE 0 \"" + long_text + "\"",
        "MENUTEXT 0 1 \"" + long_text + "\"",
        "MENUDETAIL 0 1 \"$p$p\"",
        "SOURCEDIR \"" + long_text + "\"",
        "FILENAME 1 \"" + long_text + "\" 1",
        "MENUTEXT 0 2 \"" + std::string(600, 'L') + "\"",
        "MENUTEXT 0 3 \"after\"",
    }));
    ASSERT_EQ(run.result, 0) << run.message;
    const std::string fixed(143, 'T');
    EXPECT_EQ(std::string(s.dest_dir), fixed);
    EXPECT_EQ(std::string(s.disk_identify), fixed);
    EXPECT_EQ(std::string(s.product_name[0]), fixed);
    EXPECT_EQ(std::string(s.product_start), fixed);
    EXPECT_EQ(std::string(s.readme_file[0]), fixed);
    EXPECT_EQ(std::string(s.menu_text[0][1]), std::string(159, 'T'));
    EXPECT_EQ(std::string(s.menu_detail[0][1]), std::string(159, 'T'));
    // Texts without a fixed field keep their whole length.
    EXPECT_EQ(std::string(s.source_dir), long_text);
    EXPECT_EQ(std::string(s.files[0].name), long_text);
    // The line of 600 characters is cut at 511; its quote is never closed.
    EXPECT_EQ(std::string(s.menu_text[0][2]), std::string(159, 'L'));
    // 'after' is still read, so the cut tail of the long line did not become a line of its own.
    EXPECT_STREQ(s.menu_text[0][3], "after");
}

} // namespace
