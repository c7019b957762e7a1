#include "console/console_stream.h"

#include "console/input.h"
#include "console/screen.h"
#include "console/teletype.h"
#include "console/terminal_writer.h"
#include "machine/parts.h"
#include "platform/cp437.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace platform::console_stream {
namespace {

// A line holds what DOS buffered input holds.
constexpr size_t line_limit = 127;

void write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

} // namespace

struct State {
    // Where plain output goes: a copy of standard output as the machine
    // found it; none without a terminal back-end.
    int plain_fd = -1;
    // The rest of a line typed but not yet read.
    std::string unread_input;
};

Part<State> power_on(Backends::Terminal kind) {
    Part<State> s(new State);
    if (kind == Backends::Terminal::host) {
        s->plain_fd = dup(STDOUT_FILENO);
    }
    return s;
}

namespace {

State& state() {
    return *machine().parts().console_stream;
}

} // namespace

// Plain output: to a terminal, code page 437 shown as Unicode; elsewhere the
// bytes as they are. Only the line controls (CR, LF, tab, backspace, bell)
// act on a terminal: any other control byte, ESC above all, shows its PC
// glyph, so that no text a program prints can become a terminal command.
void write_plain(const char* bytes, size_t length) {
    const int plain_fd = state().plain_fd;
    if (plain_fd < 0) {
        return;
    }
    if (!terminal_writer::available()) {
        write_all(plain_fd, bytes, length);
        return;
    }
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        const bool plain = byte >= 0x20 && byte < 0x7F;
        const bool line_control = byte != 0 && std::strchr("\r\n\t\b\a", byte) != nullptr;
        if (plain || line_control) {
            text += static_cast<char>(byte);
        } else {
            cp437::append_utf8(text, byte);
        }
    }
    write_all(plain_fd, text.data(), text.size());
}

void write_console(const char* bytes, size_t length) {
    screen::check_touched();
    if (screen::is_up()) {
        for (size_t i = 0; i < length; ++i) {
            // The C library writes a line end as CR LF on the console.
            if (bytes[i] == '\n') {
                teletype::write('\r');
            }
            teletype::write(static_cast<uint8_t>(bytes[i]));
        }
    }
    if (!screen::is_up() || !terminal_writer::available()) {
        write_plain(bytes, length);
    }
}

namespace {

// Echo of typed input: in the page, or on the terminal's plain lines; input
// from a script is not echoed.
void echo(const char* text) {
    if (screen::is_up() || terminal_writer::available()) {
        write_console(text, std::strlen(text));
    }
}

// The next key, or -1 when no key will ever come.
int next_key() {
    for (;;) {
        screen::present(false);
        input::poll();
        if (input::key_waiting()) {
            return input::take_key();
        }
        if (input::scripted() || input::ended()) {
            return -1;
        }
        input::wait(input::idle_sleep_us);
    }
}

// Reads one line as DOS buffered input does; false at the end of input
// with nothing typed.
bool read_line(std::string& line) {
    line.clear();
    for (;;) {
        const int key = next_key();
        if (key < 0) {
            return !line.empty();
        }
        if (key == 0) {
            next_key(); // an extended key's scan code: no place in a line
            continue;
        }
        if (key == '\r') {
            echo("\n");
            line += '\n';
            return true;
        }
        if (key == '\b') {
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b");
            }
            continue;
        }
        if (key < 0x20 || line.size() >= line_limit) {
            continue;
        }
        line += static_cast<char>(key);
        const char typed[2] = {static_cast<char>(key), '\0'};
        echo(typed);
    }
}

} // namespace

size_t read_console(char* buffer, size_t size) {
    std::string& unread = state().unread_input;
    if (unread.empty() && !read_line(unread)) {
        return 0;
    }
    const size_t n = std::min(size, unread.size());
    std::copy_n(unread.data(), n, buffer);
    unread.erase(0, n);
    return n;
}

namespace {

// The process's standard streams reach the current machine's console; with
// none alive (after the program's machine has gone at its exit), output
// goes to standard output as it is and input has ended.
ssize_t cookie_write(void*, const char* bytes, size_t length) {
    if (current_machine() == nullptr) {
        write_all(STDOUT_FILENO, bytes, length);
    } else {
        write_console(bytes, length);
    }
    return static_cast<ssize_t>(length);
}

ssize_t cookie_read(void*, char* buffer, size_t size) {
    if (current_machine() == nullptr) {
        return 0;
    }
    return static_cast<ssize_t>(read_console(buffer, size));
}

} // namespace

void route() {
    // The process's streams are replaced once; they follow whichever
    // machine is current.
    static bool routed = false;
    if (routed) {
        return;
    }
    routed = true;
    std::fflush(stdout);
    cookie_io_functions_t output{nullptr, cookie_write, nullptr, nullptr};
    cookie_io_functions_t input_functions{cookie_read, nullptr, nullptr, nullptr};
    FILE* out = fopencookie(nullptr, "w", output);
    FILE* in = fopencookie(nullptr, "r", input_functions);
    if (out == nullptr || in == nullptr) {
        return;
    }
    setvbuf(out, nullptr, _IONBF, 0);
    stdout = out;
    stdin = in;
}

} // namespace platform::console_stream

namespace platform {

template <> void Discard<console_stream::State>::operator()(console_stream::State* state) const {
    if (state->plain_fd >= 0) {
        ::close(state->plain_fd);
    }
    delete state;
}

} // namespace platform
