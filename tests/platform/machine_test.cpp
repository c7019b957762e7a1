// The machine's own life: one at a time, and what its end does to the
// program's files, notes, devices, screen and console.
#include "audio/speaker.h"
#include "console/console_stream.h"
#include "console/screen.h"
#include "console/teletype.h"
#include "dos/short_names.h"
#include "interrupt_call.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/exit_notes.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/regs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>

using namespace platform;

namespace {

std::filesystem::path scratch_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "machine.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return std::filesystem::canonical(pattern);
}

std::set<std::string> names_in(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Descriptors of this process whose target starts with `prefix`.
size_t descriptors_to(std::string_view prefix) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(prefix, 0) == 0) {
            ++count;
        }
    }
    return count;
}

// Descriptors of this process open on `dir` or anything in it.
size_t descriptors_into(const std::filesystem::path& dir) {
    return descriptors_to(dir.string());
}

REGS mouse_driver(uint16_t function) {
    return call_interrupt(0x33, function);
}

REGS video(uint16_t ax, uint16_t dx = 0) {
    return call_interrupt(0x10, ax, 0, 0, dx);
}

// A line of console input as the program's stdin reads it, at most `size`
// bytes.
std::string read_console(size_t size) {
    std::string text(size, '\0');
    text.resize(console_stream::read_console(text.data(), size));
    return text;
}

} // namespace

TEST(MachineLife, ASecondMachineWhileOneRunsIsAFault) {
    const Machine first{Backends::for_tests()};
    EXPECT_DEATH(Machine{Backends::for_tests()}, "A machine is already running");
}

// DOS closes what a program left open when it ends: the descriptors go, a
// plain file keeps what was written, and a staged write that was never
// committed leaves nothing but the file it would have replaced.
TEST(MachineLife, ItsEndClosesOpenFilesAndRemovesUnfinishedStagedWrites) {
    const std::filesystem::path dir = scratch_dir();
    std::ofstream(dir / "KEEP.TXT") << "old";
    {
        const Machine machine{Backends::for_tests()};
        drives::map('C', dir.string());
        dos_setdrive(3, nullptr);
        uint16_t plain = 0;
        uint16_t staged = 0;
        unsigned put = 0;
        ASSERT_EQ(dos_creat("C:\\PLAIN.TXT", &plain), 0);
        ASSERT_EQ(dos_write(plain, "abc", 3, &put), 0);
        ASSERT_EQ(dos_creat_staged("C:\\KEEP.TXT", &staged), 0);
        ASSERT_EQ(dos_write(staged, "new", 3, &put), 0);
        EXPECT_EQ(names_in(dir).size(), 3u) << "the staged write's temporary file beside them";
        EXPECT_GE(descriptors_into(dir), 2u);
    }
    EXPECT_EQ(descriptors_into(dir), 0u);
    EXPECT_EQ(names_in(dir), (std::set<std::string>{"KEEP.TXT", "PLAIN.TXT"}));
    std::ifstream kept(dir / "KEEP.TXT");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
    std::filesystem::remove_all(dir);
}

// Notes wait for tell(), in the order made, once each; a machine's notes go
// with it, and a note made with no machine running is dropped.
TEST(MachineLife, ExitNotesAreToldOnceInOrderAndGoWithTheirMachine) {
    exit_notes::add("before any machine\n");
    {
        const Machine first{Backends::for_tests()};
        exit_notes::add("left untold\n");
    }
    const Machine machine{Backends::for_tests()};
    exit_notes::add("one\n");
    exit_notes::add("two\n");
    testing::internal::CaptureStderr();
    exit_notes::tell();
    exit_notes::tell();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "one\ntwo\n");
}

// The devices go with their machine: the next one starts with the pointer
// unmoved and no button held, the speaker's gate closed and no beep
// counted, and no directory listing kept (the listing cache's inotify
// queue closed).
TEST(MachineLife, TheNextMachineKeepsNothingOfTheDevicesBefore) {
    const std::filesystem::path dir = scratch_dir();
    struct Case {
        const char* device;
        std::function<void()> use;          // on the first machine
        std::function<void()> expect_fresh; // on the next
    };
    const Case cases[] = {
        {"mouse", [] { mouse::set_scripted(7, 3, 1); },
         [] {
             const REGS buttons = mouse_driver(3);
             EXPECT_EQ(buttons.w.bx, 0) << "no button held";
             EXPECT_EQ(buttons.w.cx, 0) << "the pointer at the top left";
             EXPECT_EQ(mouse_driver(0x0B).w.cx, 0) << "no motion";
         }},
        {"speaker", [] { speaker::change(true, 440, 1); },
         [] {
             EXPECT_EQ(speaker::beeps(), 0);
             speaker::change(true, 440, 1);
             EXPECT_EQ(speaker::beeps(), 1) << "the gate was closed: opening it beeps";
         }},
        {"listing cache",
         [&dir] {
             static_cast<void>(short_names::entries(dir.string()));
             EXPECT_EQ(descriptors_to("anon_inode:inotify"), 1u) << "the listing is kept";
         },
         [] { EXPECT_EQ(descriptors_to("anon_inode:inotify"), 0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const Backends backends = Backends::for_tests(Backends::Mouse::scripted);
        {
            const Machine first{backends};
            c.use();
        }
        const Machine next{backends};
        c.expect_fresh();
    }
    std::filesystem::remove_all(dir);
}

// What a program leaves on the screen and the console goes with its
// machine: each state is seen as left in the machine that left it, and as
// at power-on in the next.
TEST(MachineLife, AFreshMachineHasAFreshScreenAndConsole) {
    const struct {
        const char* what;
        std::function<void()> leave;
        std::function<std::string()> observe;
        std::string left;
        std::string fresh;
    } cases[] = {
        {"the screen taken, a cell written",
         [] {
             video(0x0003);
             screen::cell(0, 0)[0] = 'X';
         },
         [] {
             return std::string(screen::is_up() ? "taken " : "free ") +
                    (screen::cell(0, 0)[0] == 'X' ? "X" : "-");
         },
         "taken X", "free -"},
        {"the cursor", [] { video(0x0200, 0x0507); },
         [] {
             return std::to_string(screen::cursor_row()) + "," +
                    std::to_string(screen::cursor_column());
         },
         "5,7", "0,0"},
        {"the teletype's transcript",
         [] {
             teletype::write('h');
             teletype::write('i');
         },
         [] { return teletype::transcript(); }, "hi", ""},
        {"a line typed and part read",
         [] {
             console::push_keys("abc\r");
             EXPECT_EQ(read_console(1), "a");
         },
         [] {
             console::push_keys("x\r");
             return read_console(16);
         },
         "bc\n", "x\n"},
    };
    for (const auto& c : cases) {
        {
            const Machine machine{Backends::for_tests()};
            c.leave();
            EXPECT_EQ(c.observe(), c.left) << c.what;
        }
        const Machine machine{Backends::for_tests()};
        EXPECT_EQ(c.observe(), c.fresh) << c.what;
    }
}

// Without a terminal nothing reaches standard output or standard error: not
// the console's plain lines, not the screen; the text page
// holds what was written. The host's terminal, here with every output
// captured, writes the console's lines as plain text.
TEST(MachineLife, TheNoneTerminalWritesNothing) {
    const struct {
        Backends::Terminal terminal;
        const char* output;
    } cases[] = {
        {Backends::Terminal::host, "before\nafter\n"},
        {Backends::Terminal::none, ""},
    };
    for (const auto& c : cases) {
        Backends backends = Backends::for_tests();
        backends.terminal = c.terminal;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        std::string page;
        {
            const Machine machine{backends};
            console_stream::write_console("before\n", 7);
            video(0x0003);
            console_stream::write_console("after\n", 6);
            screen::present(true);
            for (int column = 0; column < 5; ++column) {
                page += static_cast<char>(screen::cell(column, 0)[0]);
            }
        }
        const std::string output = testing::internal::GetCapturedStdout();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(page, "after");
    }
}
