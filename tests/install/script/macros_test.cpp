/*
 * Checks ExpandTextMacros, which rewrites a text in place, replacing each $ and letter with a
 * setting for the given language. The settings are filled by hand between fixture resets. Cases
 * cover every macro letter, values that are absent or outside the language range, letters that
 * vanish, and the 159-character limit on the result.
 */
#include "install/script/macros.h"
#include "install/script/settings.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

class ExpandTextMacrosTest : public testing::Test {
  protected:
    void SetUp() override { ResetInstallSettings(); }
    void TearDown() override { ResetInstallSettings(); }

    // Copies the text into a 512-byte buffer, so test texts must stay under 512 characters, and
    // expands it there.
    static std::string Expand(const std::string& text, int language) {
        char buffer[512];
        text.copy(buffer, text.size());
        buffer[text.size()] = '\0';
        ExpandTextMacros(buffer, language);
        return buffer;
    }
};

// $m, $p and $v depend on the language; $r gives the first run program and $s the product start
// for any language. '$$$p' gives only the name because '$$' vanishes first.
TEST_F(ExpandTextMacrosTest, ReplacesMacrosWithTheSettingsOfTheLanguage) {
    InstallSettings& s = install_settings;
    s.source_media[0] = strdup("CD");
    s.source_media[5] = strdup("floppy");
    std::strcpy(s.product_name[0], "Game");
    std::strcpy(s.product_name[3], "Spiel");
    std::strcpy(s.product_start, "GAME.EXE");
    std::strcpy(s.readme_file[3], "LIESMICH.TXT");
    s.run_programs[0] = strdup("SETSOUND.EXE");
    s.run_programs[1] = strdup("OTHER.EXE");
    s.run_program_count = 2;

    struct Case {
        std::string text;
        int language;
        std::string expanded;
    };
    const Case cases[] = {
        {"Insert $M disk", 0, "Insert CD disk"},
        {"$m$M", 5, "floppyfloppy"},
        {"[$m]", 3, "[]"},
        {"$p / $P", 0, "Game / Game"},
        {"$p", 3, "Spiel"},
        {"$v", 3, "LIESMICH.TXT"},
        {"[$v]", 0, "[]"},
        {"$r then $s", 1, "SETSOUND.EXE then GAME.EXE"},
        // Product name and read-me file exist for languages 0 to 3 only.
        {"[$p$v]", 5, "[]"},
        // Unknown letters, $$ and a final $ vanish.
        {"a$xb$$c", 0, "abc"},
        {"end$", 0, "end"},
        {"$", 0, ""},
        {"$$$p", 0, "Game"},
        {"no macros", 7, "no macros"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Expand(c.text, c.language), c.expanded)
            << "text: " << c.text << ", language " << c.language;
    }
}

TEST_F(ExpandTextMacrosTest, AbsentValuesInsertNothing) {
    EXPECT_EQ(Expand("<$m|$p|$r|$s|$v>", 0), "<||||>");
}

// The 20 digits plus 139 characters of the name make exactly 159.
TEST_F(ExpandTextMacrosTest, ExpandedTextIsCutAt159Characters) {
    const std::string long_name(143, 'N');
    std::strcpy(install_settings.product_name[0], long_name.c_str());
    EXPECT_EQ(Expand(std::string(300, 'a'), 0), std::string(159, 'a'));
    EXPECT_EQ(Expand("12345678901234567890$p$p", 0),
              "12345678901234567890" + std::string(139, 'N'));
    EXPECT_EQ(Expand(std::string(159, 'b'), 0), std::string(159, 'b'));
}

} // namespace
