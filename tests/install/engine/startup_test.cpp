// Start-up: the switch check and the title line.
#include "engine_fixture.h"
#include "install/engine/engine.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads the characters of the first 80 cells, which form row 0.
std::string Row0() {
    std::string row;
    for (int column = 0; column < 80; ++column) {
        row += static_cast<char>(ScreenBuffer[column].character);
    }
    return row;
}

// Puts the program name in front as argv[0]. The const_cast is there because CheckSwitches takes
// char**.
void Check(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "D:\\INSTALL.EXE");
    CheckSwitches(static_cast<int>(arguments.size()), const_cast<char**>(arguments.data()));
}

} // namespace

// An argument starting with - or / is a switch, even after ordinary arguments. Only the first one
// is reported, and it ends the program.
TEST_F(EngineTest, ASwitchEndsTheProgramWithItsText) {
    struct Case {
        std::vector<const char*> arguments;
        std::string printed;
    };
    const Case cases[] = {
        {{"-x"}, "Invalid Switch : -x\n"},
        {{"/x"}, "Invalid Switch : /x\n"},
        {{"abc", "/?"}, "Invalid Switch : /?\n"},
        {{"abc", "-long-one", "/y"}, "Invalid Switch : -long-one\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FatalOutput([&] { Check(c.arguments); }), c.printed) << c.printed;
    }
}

// Arguments that are not switches are left alone: the check returns, having
// printed nothing, and the program goes on (here to an exit code of its own).
TEST_F(EngineTest, OrdinaryArgumentsAreIgnored) {
    // ChildOutput expects the child to exit with this code. Reaching _exit proves that
    // CheckSwitches returned.
    constexpr int went_on = 7;
    const std::vector<std::vector<const char*>> cases = {
        {}, {"abc", "x-y", "D:\\"}, {"a/b", "C:\\DIR-1"}};
    for (const auto& arguments : cases) {
        const std::string printed = ChildOutput(
            [&] {
                Check(arguments);
                // The flush is needed because _exit skips flushing stdio buffers, so any printed
                // text would otherwise be lost.
                std::fflush(stdout);
                _exit(went_on);
            },
            went_on);
        EXPECT_EQ(printed, "") << arguments.size() << " arguments";
    }
}

// The product name comes first, followed by " INSTALL ". The 12-character version text fills
// columns 68 to 79, every cell uses the header colour, and row 1 is not written.
TEST_F(EngineTest, TitleLineHasNameNoticeAndVersionEndingInColumn79) {
    ReadScript("PRODUCTNAME 3 \"PRODUKT\"\n");
    current_language = 3;
    DrawTitleLine();
    std::string row = Row0();
    EXPECT_EQ(row.substr(0, 16), "PRODUKT INSTALL ");
    EXPECT_EQ(row.substr(68), "VERSION 1.09");
    for (int column = 0; column < 80; ++column) {
        EXPECT_EQ(ScreenBuffer[column].attribute, install_settings.colours.header_colour)
            << "column " << column;
    }
    EXPECT_EQ(ScreenBuffer[80].character, 0) << "row 1 is not touched";
}

// A name that runs past column 67 is overwritten by the version text.
TEST_F(EngineTest, ALongProductNameIsCoveredByTheVersion) {
    std::string name(143, 'N');
    ReadScript("PRODUCTNAME 0 \"" + name + "\"\n");
    DrawTitleLine();
    EXPECT_EQ(Row0(), std::string(68, 'N') + "VERSION 1.09");
    EXPECT_EQ(ScreenBuffer[80].character, 0) << "row 1 is not touched";
}
