#include "audio/speaker.h"
#include "console/terminal_session.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "terminal_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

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

// A loop that only polls for keys is put to wait for input; one that works
// between its polls (a file operation, a change to the text page) never is,
// however fast its polls come.
TEST_F(ConsoleTest, OnlyALoopThatDoesNothingButPollWaitsForInput) {
    uint8_t* page = linear(memory::text_page);
    const struct {
        const char* loop;
        std::function<void()> between_polls;
        bool waits;
    } cases[] = {
        {"polls alone", [] {}, true},
        {"a file operation each pass",
         [] {
             uint16_t handle = 0;
             EXPECT_NE(dos_open("C:\\NO\\SUCH.FIL", DOS_O_RDONLY, &handle), 0);
         },
         false},
        {"the page changing each pass", [page] { page[0] ^= 1; }, false},
    };
    for (const auto& c : cases) {
        const uint64_t before = console::idle_waits();
        for (int i = 0; i < 100; ++i) {
            c.between_polls();
            EXPECT_EQ(kbhit(), 0) << c.loop;
        }
        EXPECT_EQ(console::idle_waits() > before, c.waits) << c.loop;
    }
}

TEST_F(ConsoleTest, ClearKeysEmptiesTheQueue) {
    console::push_keys("xyz");
    console::clear_keys();
    EXPECT_EQ(kbhit(), 0);
}

TEST_F(ConsoleTest, GetchWithNoScriptedKeyLeftFailsLoudly) {
    EXPECT_THROW(getch(), std::runtime_error);
}

// Keys from a pipe that then ends, read by a program that spins on kbhit()
// before each getch(): it gets the keys, and then kbhit() reports a key so
// that getch() ends the program with its message. The program runs in a
// fresh process, on a machine whose keys come from standard input.
Backends keys_from_standard_input() {
    Backends backends = Backends::for_tests();
    backends.input = Backends::Input::terminal;
    return backends;
}

TEST(ConsoleInput, KbhitReportsAKeyOnceStandardInputHasEnded) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0 || write(ends[1], "ab", 2) != 2 ||
                dup2(ends[0], STDIN_FILENO) < 0) {
                // NOLINTNEXTLINE(concurrency-mt-unsafe): the death test's child, which has one thread
                std::exit(2);
            }
            close(ends[1]);
            const Machine machine{keys_from_standard_input()};
            for (;;) {
                long polls = 0;
                while (!kbhit()) {
                    if (++polls == 100000) {
                        std::fputs("kbhit() never reported a key\n", stderr);
                        // NOLINTNEXTLINE(concurrency-mt-unsafe): the death test's child, which has one thread
                        std::exit(3);
                    }
                }
                std::fprintf(stderr, "key %c\n", getch());
            }
        },
        ::testing::ExitedWithCode(1),
        "key a\nkey b\n\nStandard input ended while a key was awaited\\.");
    GTEST_FLAG_SET(death_test_style, style);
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
