#include "console/terminal_writer.h"

#include "platform/cp437.h"

#include <curses.h>
// term.h names every capability as a macro (bell, lines, columns, ...):
// identifiers below keep clear of them.

#include <term.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform::terminal_writer {
namespace {

// Mouse reporting: every motion (1003) in SGR coordinates (1006).
constexpr char mouse_on[] = "\x1b[?1003h\x1b[?1006h";
constexpr char mouse_off[] = "\x1b[?1003l\x1b[?1006l";

// VGA colour order (blue first) against the terminal's (red first).
constexpr short vga_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct State {
    bool decided = false;
    bool tty = false;
    int out_fd = -1;
    SCREEN* screen = nullptr;
    bool open = false;
    bool colours = false;
    bool colours16 = false;
    bool mouse = false;
    bool mouse_decided = false;
    bool show_cursor = false;
    int cursor_column = 0;
    int cursor_row = 0;
    bool unbuffered = false;
    bool disabled = false;
};

// At namespace scope, so that it outlives the exit handlers registered
// while the program runs.
State instance;

State& state() {
    return instance;
}

// What a signal handler needs, kept where it can read it without locks.
struct Emergency {
    termios original{};
    std::atomic<bool> have_original{false};
    std::atomic<bool> screen_taken{false};
    std::atomic<bool> modes_changed{false};
    char restore[256] = {};
    std::atomic<size_t> restore_length{0};
    int out_fd = -1;
    int in_fd = 0;
};

Emergency emergency;

void write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

std::string capability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1))
        return {};
    return value;
}

// The bytes that put the terminal back, prepared while it is safe to ask
// the terminal's description.
void prepare_emergency_restore() {
    std::string bytes = mouse_off;
    bytes += capability("sgr0");
    bytes += capability("cnorm");
    bytes += capability("rmcup");
    bytes += capability("cnorm");
    if (bytes.size() >= sizeof emergency.restore)
        bytes.resize(sizeof emergency.restore - 1);
    std::memcpy(emergency.restore, bytes.data(), bytes.size());
    emergency.restore_length = bytes.size();
}

short pair_for(int fg_index, int bg_index) {
    const int pair = 1 + fg_index + 16 * bg_index;
    return pair < COLOR_PAIRS ? static_cast<short>(pair) : 0;
}

// The PC's glyphs go out as UTF-8. The terminal is taken to read UTF-8 even
// when the environment names no UTF-8 locale, as every current terminal does.
void use_utf8() {
    setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        setlocale(LC_CTYPE, "C.UTF-8");
}

void set_up_colours() {
    State& s = state();
    s.colours = has_colors();
    if (!s.colours)
        return;
    start_color();
    s.colours16 = COLORS >= 16;
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            const short pair = pair_for(fg, bg);
            if (pair == 0)
                continue;
            const short fg_colour =
                static_cast<short>(vga_ansi[fg & 7] + ((fg & 8) && s.colours16 ? 8 : 0));
            init_pair(pair, fg_colour, vga_ansi[bg]);
        }
    }
}

} // namespace

bool available() {
    State& s = state();
    if (!s.decided) {
        s.decided = true;
        s.tty = isatty(STDOUT_FILENO) == 1;
        if (s.tty) {
            s.out_fd = dup(STDOUT_FILENO);
            emergency.out_fd = s.out_fd;
            if (tcgetattr(s.out_fd, &emergency.original) == 0)
                emergency.have_original = true;
        }
    }
    return s.tty && !s.disabled;
}

void disable(bool disabled) {
    close();
    state().disabled = disabled;
}

Size size() {
    if (!available())
        return {0, 0};
    winsize w{};
    if (ioctl(state().out_fd, TIOCGWINSZ, &w) != 0)
        return {0, 0};
    return {w.ws_row, w.ws_col};
}

void open() {
    State& s = state();
    if (!available() || s.open)
        return;
    keys_unbuffered(false);
    if (s.screen == nullptr) {
        use_utf8();
        FILE* out = fdopen(dup(s.out_fd), "w");
        FILE* in = fdopen(dup(STDIN_FILENO), "r");
        s.screen = (out != nullptr && in != nullptr) ? newterm(nullptr, out, in) : nullptr;
        if (s.screen == nullptr) {
            // No description for this terminal: nothing is drawn.
            s.tty = false;
            return;
        }
        cbreak();
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        set_up_colours();
        prepare_emergency_restore();
        s.mouse = !capability("kmous").empty();
        s.mouse_decided = true;
    } else {
        repaint_all();
    }
    s.open = true;
    emergency.screen_taken = true;
    emergency.modes_changed = true;
    wnoutrefresh(stdscr);
    doupdate();
    // Hidden only now that the alternate screen is in place: some terminals
    // keep the cursor's visibility with the screen they leave.
    curs_set(0);
    s.show_cursor = false;
    // After ncurses has sent its own start; putp would go to stdout, which
    // is the console.
    if (s.mouse)
        write_all(s.out_fd, mouse_on, sizeof mouse_on - 1);
}

bool is_open() {
    return state().open;
}

void close() {
    State& s = state();
    if (s.open) {
        if (s.mouse)
            write_all(s.out_fd, mouse_off, sizeof mouse_off - 1);
        curs_set(1);
        endwin();
        // Shown again on the normal screen too, for terminals that keep the
        // cursor's visibility with each screen.
        const std::string show = capability("cnorm");
        write_all(s.out_fd, show.data(), show.size());
        s.open = false;
        emergency.screen_taken = false;
        emergency.modes_changed = false;
    }
    keys_unbuffered(false);
}

void put(int column, int row, uint8_t character, uint8_t attribute) {
    State& s = state();
    if (!s.open || row < 0 || column < 0 || row >= LINES || column >= COLS)
        return;
    const wchar_t glyph[2] = {static_cast<wchar_t>(cp437::to_unicode(character)), L'\0'};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    // Bit 7 blinks, as the PC shows it by default.
    if (attribute & 0x80)
        attrs |= A_BLINK;
    if (s.colours) {
        pair = pair_for(s.colours16 ? fg : (fg & 7), bg);
        if (!s.colours16 && (fg & 8))
            attrs |= A_BOLD;
    } else {
        if (bg != 0)
            attrs |= A_REVERSE;
        if (fg & 8)
            attrs |= A_BOLD;
    }
    cchar_t cell;
    setcchar(&cell, glyph, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
}

void set_cursor(bool visible, int column, int row) {
    State& s = state();
    s.show_cursor = visible;
    s.cursor_column = column;
    s.cursor_row = row;
}

void flush() {
    State& s = state();
    if (!s.open)
        return;
    const bool show = s.show_cursor && s.cursor_row < LINES && s.cursor_column < COLS;
    // A hidden cursor may stay wherever drawing left it: fewer bytes.
    leaveok(stdscr, show ? FALSE : TRUE);
    if (show)
        wmove(stdscr, s.cursor_row, s.cursor_column);
    wnoutrefresh(stdscr);
    doupdate();
    // Shown once it stands where it belongs.
    curs_set(show ? 1 : 0);
}

void repaint_all() {
    if (state().screen != nullptr)
        clearok(curscr, TRUE);
}

void resized() {
    State& s = state();
    if (!s.open)
        return;
    const auto [height, width] = size();
    if (height > 0 && width > 0)
        resizeterm(height, width);
    repaint_all();
}

void ring_bell() {
    State& s = state();
    if (s.open) {
        beep();
    } else if (available()) {
        write_plain("\a");
    }
}

void write_plain(std::string_view text) {
    if (available())
        write_all(state().out_fd, text.data(), text.size());
}

bool has_mouse() {
    State& s = state();
    if (!available())
        return false;
    if (!s.mouse_decided) {
        int error = 0;
        s.mouse_decided = true;
        s.mouse = setupterm(nullptr, s.out_fd, &error) == OK && !capability("kmous").empty();
    }
    return s.mouse;
}

void keys_unbuffered(bool on) {
    State& s = state();
    if (!available() || s.open || on == s.unbuffered || !emergency.have_original)
        return;
    s.unbuffered = on;
    if (on) {
        termios raw = emergency.original;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(s.out_fd, TCSANOW, &raw);
        emergency.modes_changed = true;
    } else {
        tcsetattr(s.out_fd, TCSANOW, &emergency.original);
        emergency.modes_changed = false;
    }
}

void emergency_restore() {
    if (emergency.screen_taken)
        write_all(emergency.out_fd, emergency.restore, emergency.restore_length);
    if (emergency.modes_changed && emergency.have_original)
        tcsetattr(emergency.out_fd, TCSANOW, &emergency.original);
    emergency.screen_taken = false;
    emergency.modes_changed = false;
}

} // namespace platform::terminal_writer
