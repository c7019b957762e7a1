// The read-me viewer: loading and paging.
#include "engine_fixture.h"
#include "install/engine/engine.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "platform/console.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Each extended key is a zero byte followed by a code. Key keeps just those two bytes without the
// array's terminator.
constexpr char UP[] = "\0\x48";
constexpr char DOWN[] = "\0\x50";
constexpr char PGUP[] = "\0\x49";
constexpr char PGDN[] = "\0\x51";
constexpr char HOME[] = "\0\x47";
constexpr char END[] = "\0\x4F";

std::string Key(const char (&key)[3]) {
    return std::string(key, 2);
}

// `count` lines "line 0" ..., each ended by CR LF except the last.
std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += "line " + std::to_string(i);
    }
    return text;
}

class ReadmeTest : public EngineTest {
  protected:
    void Load(const std::string& content) {
        ReadScript("READMEFILE 0 \"README.TXT\"\n");
        WriteSource("README.TXT", content);
        LoadReadme();
    }
    // Views with `keys` and then Esc; gives readme_top afterwards.
    int View(const std::string& keys) {
        // Esc is appended so that ViewReadme returns after the test keys have been used.
        platform::console::push_keys(keys + "\x1b");
        ViewReadme();
        return readme_top;
    }
};

} // namespace

// CR LF, a lone CR and a lone LF each end one line.
TEST_F(ReadmeTest, LinesEndAtEveryLineEnding) {
    Load("one\r\ntwo\rth\nree\r");
    ASSERT_EQ(readme_count, 5u) << "a last line end gives one more, empty, line";
    EXPECT_STREQ(readme_lines[0], "one");
    EXPECT_STREQ(readme_lines[1], "two");
    EXPECT_STREQ(readme_lines[2], "th");
    EXPECT_STREQ(readme_lines[3], "ree");
    EXPECT_STREQ(readme_lines[4], "");
    EXPECT_EQ(readme_loaded, 1);
}

// Nothing can move the top line of a one-line file away from 0.
TEST_F(ReadmeTest, AnEmptyFileGivesOneEmptyLineThatNoKeyMoves) {
    Load("");
    ASSERT_EQ(readme_count, 1u);
    EXPECT_STREQ(readme_lines[0], "");
    EXPECT_EQ(View(Key(DOWN) + Key(PGDN) + Key(END) + Key(UP) + "x"), 0);
}

TEST_F(ReadmeTest, TenLinesPageAsTheFigureSays) {
    Load(Lines(10));
    ASSERT_EQ(readme_count, 10u);
    struct Step {
        std::string keys;
        int top;
    };
    const Step steps[] = {
        {std::string(20, ' '), 0},
        {[] {
             std::string keys;
             for (int i = 0; i < 12; ++i) {
                 keys += Key(DOWN);
             }
             return keys;
         }(),
         9},
        {Key(HOME), 0},
        {Key(PGDN), 9},
        {Key(PGUP), 0},
        {Key(END), 9},
        {Key(END) + Key(UP), 8},
        {Key(HOME) + Key(UP), 0},
        {"HPIQ" + Key(HOME) + "P", 0},
        {std::string("\0x", 2), 0},
    };
    for (const Step& step : steps) {
        // readme_top is reset before each step because the viewer keeps its place between calls.
        readme_top = 0;
        EXPECT_EQ(View(step.keys), step.top) << "keys of " << step.keys.size() << " bytes";
    }
}

TEST_F(ReadmeTest, FiftyLinesPageBy22AndStopOnTheLastLine) {
    Load(Lines(50));
    const int tops[] = {22, 44, 49, 49};
    for (int top : tops) {
        EXPECT_EQ(View(Key(PGDN)), top);
    }
    EXPECT_EQ(View(Key(PGUP)), 27);
    EXPECT_EQ(View(Key(PGUP) + Key(PGUP)), 0);
}

// The place carries over between calls: Page Down then Down gives 23. Once loaded, the file is not
// read again, so removing it leaves all 50 lines.
TEST_F(ReadmeTest, TheViewerKeepsItsPlaceAndTheFileIsReadOnce) {
    Load(Lines(50));
    EXPECT_EQ(View(Key(PGDN) + Key(DOWN)), 23);
    EXPECT_EQ(readme_mode, 0);
    std::filesystem::remove(d_dir / "SRC/README.TXT");
    LoadReadme();
    EXPECT_EQ(readme_count, 50u);
    EXPECT_EQ(View(""), 23);
}

// Each row is cut to 80 columns. In the tab line, J would start at column 80, so only the first 19
// characters are kept.
TEST_F(ReadmeTest, LongAndTabbedLinesAreCutToTheirRow) {
    std::string tabs = "\tA\tB\tC\tD\tE\tF\tG\tH\tI\tJ\tK";
    Load(std::string(600, 'x') + "\r" + tabs + "\r" + std::string(79, 'y'));
    ASSERT_EQ(readme_count, 3u);
    EXPECT_EQ(std::string(readme_lines[0]), std::string(80, 'x'));
    EXPECT_EQ(std::string(readme_lines[1]), tabs.substr(0, 19)) << "J would land on column 80";
    EXPECT_EQ(std::string(readme_lines[2]), std::string(79, 'y'));
}

// Only the first 4096 lines are kept, and End stops on the last of them.
TEST_F(ReadmeTest, AFileOfMoreThan4096LinesShowsTheFirst4096) {
    Load(Lines(5000));
    ASSERT_EQ(readme_count, 4096u);
    EXPECT_STREQ(readme_lines[4095], "line 4095");
    EXPECT_EQ(View(Key(END)), 4095);
}

TEST_F(ReadmeTest, AMissingReadmeEndsTheProgramWithThePath) {
    ReadScript("READMEFILE 0 \"NONE.TXT\"\n");
    EXPECT_EQ(FatalOutput([] { LoadReadme(); }), "\n\nERROR : Couldn't open D:\\SRC\\NONE.TXT\n\n");
}

// The READMEFILE entry of current_language is the one read.
TEST_F(ReadmeTest, TheReadmeOfTheChosenLanguageIsRead) {
    ReadScript("READMEFILE 0 \"README.TXT\"\nREADMEFILE 3 \"LIESMICH.TXT\"\n");
    WriteSource("README.TXT", "english");
    WriteSource("LIESMICH.TXT", "deutsch");
    current_language = 3;
    LoadReadme();
    ASSERT_EQ(readme_count, 1u);
    EXPECT_STREQ(readme_lines[0], "deutsch");
}
