#include "terminal_fixture.h"

#include "platform/speaker.h"
#include "platform/terminal_session.h"

#include <stdexcept>

using namespace platform;

namespace {

using ConsoleTest = TerminalTest;

TEST_F(ConsoleTest, ScriptedKeysReadInOrder) {
    EXPECT_EQ(kbhit(), 0);
    console::push_keys(std::string_view("\0\x48"
                                        "a\x1b",
                                        4));
    EXPECT_EQ(kbhit(), 1);
    EXPECT_EQ(getch(), 0);
    EXPECT_EQ(getch(), 0x48);
    EXPECT_EQ(getch(), 'a');
    EXPECT_EQ(getch(), 27);
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(ConsoleTest, ClearKeysEmptiesTheQueue) {
    console::push_keys("xyz");
    console::clear_keys();
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(ConsoleTest, GetchWithNoScriptedKeyLeftFailsLoudly) {
    EXPECT_THROW(getch(), std::runtime_error);
}

TEST_F(ConsoleTest, EachBeepIsOneBell) {
    terminal::attach_hooks();
    const int before = speaker::beeps();
    outp(0x43, 0xB6);
    outp(0x42, 1590 & 0xFF);
    outp(0x42, 1590 >> 8);
    outp(0x61, inp(0x61) | 3);
    outp(0x42, 1000 & 0xFF); // a new frequency while sounding: the same beep
    outp(0x42, 1000 >> 8);
    outp(0x61, inp(0x61) & ~3u);
    EXPECT_EQ(speaker::beeps(), before + 1);
    outp(0x61, inp(0x61) | 3);
    outp(0x61, inp(0x61) & ~3u);
    EXPECT_EQ(speaker::beeps(), before + 2);
}

} // namespace
