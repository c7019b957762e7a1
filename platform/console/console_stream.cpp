#include "console/console_stream.h"

#include "console/input.h"
#include "console/screen.h"
#include "console/teletype.h"
#include "console/terminal_writer.h"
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

int plain_fd = -1;
std::string unread_input;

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

void write_console(const char* bytes, size_t length);

} // namespace

// Plain output: to a terminal, code page 437 shown as Unicode; elsewhere the
// bytes as they are. Only the line controls (CR, LF, tab, backspace, bell)
// act on a terminal: any other control byte, ESC above all, shows its PC
// glyph, so that no text a program prints can become a terminal command.
void write_plain(const char* bytes, size_t length) {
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

namespace {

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

ssize_t cookie_write(void*, const char* bytes, size_t length) {
    write_console(bytes, length);
    return static_cast<ssize_t>(length);
}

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

ssize_t cookie_read(void*, char* buffer, size_t size) {
    if (unread_input.empty() && !read_line(unread_input)) {
        return 0;
    }
    const size_t n = std::min(size, unread_input.size());
    std::copy_n(unread_input.data(), n, buffer);
    unread_input.erase(0, n);
    return static_cast<ssize_t>(n);
}

} // namespace

void route() {
    if (plain_fd >= 0) {
        return;
    }
    terminal_writer::available(); // decided while stdout is still the terminal
    std::fflush(stdout);
    plain_fd = dup(STDOUT_FILENO);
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
