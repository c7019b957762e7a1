#include "console/terminal_writer.h"

#include "console/pen.h"
#include "console/terminal_update.h"
#include "machine/parts.h"

// term.h names every capability as a macro (bell, lines, columns, ...):
// identifiers below keep clear of them.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <curses.h>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace platform::terminal_writer {
namespace {

// Mouse reporting: every motion (1003) in SGR coordinates (1006).
constexpr char mouse_on[] = "\x1b[?1003h\x1b[?1006h";
constexpr char mouse_off[] = "\x1b[?1003l\x1b[?1006l";

// A cell as the program asked for it: character | attribute << 8.
constexpr uint16_t blank_cell = ' ' | (0x07 << 8);

} // namespace

// The capabilities an update uses, read once from the terminal's
// description.
struct Capabilities {
    terminal_update::Capabilities update; // what an update is made of
    std::string civis, cnorm, smcup, rmcup, erase_all, bel;
    bool erase_in_colour = false; // back_color_erase
    int description_rows = 0;     // the description's size, for a terminal
    int description_width = 0;    // that reports none
};

// What a signal handler needs of the terminal, read without locks: the
// modes to put back, whether the screen is taken, and the bytes that give
// it back (written before the flag that says it is taken).
struct Emergency {
    termios original{};
    std::atomic<bool> have_original{false};
    std::atomic<bool> screen_taken{false};
    std::atomic<bool> modes_changed{false};
    char restore[256] = {};
    std::atomic<size_t> restore_length{0};
    int out_fd = -1;
    // What a stop (Ctrl-Z) gave back, to be taken again on continuing.
    std::atomic<bool> stopped_screen{false};
    std::atomic<bool> stopped_modes{false};
};

namespace {

// The current machine's Emergency, for the signal handlers. A handler reads
// the block through this pointer alone: one atomic load, then plain reads
// and write(2)/tcsetattr(2), no lock and no allocation. The block is the
// writer's part of the machine; the machine's shut-down takes the pointer
// back before it frees the block, and the machine's threads have stopped by
// then, so a handler still holding the block can only be one that
// interrupted the main line, and it ends before the main line goes on.
std::atomic<Emergency*> published{nullptr};

} // namespace

struct State {
    bool tty = false;
    int out_fd = -1;
    bool described = false; // the terminal's description is loaded
    bool open = false;
    Capabilities caps;
    bool mouse = false;
    bool mouse_decided = false;
    bool unbuffered = false;
    // The window is asked to grow once a machine: a terminal that ignores
    // the request would only be asked again and again.
    bool size_requested = false;

    // The screen as the program wants it, what of it the terminal has not
    // been sent, and where the terminal's cursor and pen stand.
    terminal_update::Grid grid;
    bool clear_first = false;
    terminal_update::Drawn drawn;
    bool show_cursor = false;
    int cursor_column = 0;
    int cursor_row = 0;
    bool cursor_shown = true; // as the terminal has it
    // Bytes taking the terminal over, sent with the first screen.
    std::string pending;
    Emergency emergency;
};

namespace {

// The host back-end's one decision: whether there is a terminal to draw
// on, and which.
void find_terminal(State& s) {
    s.tty = isatty(STDOUT_FILENO) == 1;
    if (s.tty) {
        s.out_fd = dup(STDOUT_FILENO);
    } else if (isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1) {
        // Output piped, keys typed and errors shown (`install | tee log`):
        // the screen goes to the controlling terminal, as other full-screen
        // programs do, and plain output stays on the pipe. A run with every
        // output captured (a test runner's) draws nothing.
        s.out_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
        s.tty = s.out_fd >= 0 && isatty(s.out_fd) == 1;
    }
    if (s.tty) {
        s.emergency.out_fd = s.out_fd;
        if (tcgetattr(s.out_fd, &s.emergency.original) == 0) {
            s.emergency.have_original = true;
        }
    }
}

State& state() {
    return *machine().parts().terminal_writer;
}

void write_all(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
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

// A description's delays ("$<50>", for terminals on slow lines) are for
// tputs to turn into pauses; written as they are they would show as text.
std::string without_delays(const char* value) {
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

std::string capability(const char* name) {
    char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        return {};
    }
    return without_delays(value);
}

// Loads the terminal's description; false when there is none.
bool describe() {
    State& s = state();
    if (s.described) {
        return true;
    }
    int error = 0;
    if (setupterm(nullptr, s.out_fd, &error) != OK) {
        return false;
    }
    s.described = true;
    Capabilities& c = s.caps;
    terminal_update::Capabilities& u = c.update;
    u.cup = capability("cup");
    u.hpa = capability("hpa");
    u.vpa = capability("vpa");
    u.cr = capability("cr");
    u.cuf = capability("cuf");
    u.cuf1 = capability("cuf1");
    u.cub = capability("cub");
    u.cub1 = capability("cub1");
    u.cuu = capability("cuu");
    u.cuu1 = capability("cuu1");
    u.cud = capability("cud");
    u.cud1 = capability("cud1");
    u.rep = capability("rep");
    u.sgr0 = capability("sgr0");
    u.bold = capability("bold");
    u.blink = capability("blink");
    u.rev = capability("rev");
    u.setaf = capability("setaf");
    u.setab = capability("setab");
    c.civis = capability("civis");
    c.cnorm = capability("cnorm");
    c.smcup = capability("smcup");
    c.rmcup = capability("rmcup");
    c.erase_all = capability("clear");
    // A terminal without a bell of its own rings with BEL.
    c.bel = capability("bel");
    if (c.bel.empty()) {
        c.bel.push_back('\a');
    }
    c.erase_in_colour = tigetflag(const_cast<char*>("bce")) > 0;
    c.description_rows = std::max(0, tigetnum(const_cast<char*>("lines")));
    c.description_width = std::max(0, tigetnum(const_cast<char*>("cols")));
    u.colours =
        u.setaf.empty() || u.setab.empty() ? 0 : std::max(0, tigetnum(const_cast<char*>("colors")));
    return !u.cup.empty();
}

// Writes `bytes` to the terminal, after what taking it over left pending.
void send(State& s, const std::string& bytes) {
    const std::string out = s.pending + bytes;
    s.pending.clear();
    write_all(s.out_fd, out.data(), out.size());
}

// The bytes that put the terminal back, prepared while it is safe to ask
// the terminal's description.
std::string restore_bytes(const State& s) {
    const Capabilities& c = s.caps;
    // Without an alternate screen the program's last screen would stay
    // behind in the shell's: it is cleared.
    const std::string clear = c.smcup.empty() ? c.erase_all : std::string();
    return std::string(mouse_off) + c.update.sgr0 + clear + c.cnorm + c.rmcup + c.cnorm;
}

void prepare_emergency_restore() {
    Emergency& emergency = state().emergency;
    std::string bytes = restore_bytes(state());
    if (bytes.size() >= sizeof emergency.restore) {
        bytes.resize(sizeof emergency.restore - 1);
    }
    std::memcpy(emergency.restore, bytes.data(), bytes.size());
    emergency.restore_length = bytes.size();
}

// The terminal's modes while the screen is taken: keys one at a time,
// unechoed, Enter as the carriage return it is; signals keep their keys.
void screen_modes() {
    const Emergency& emergency = state().emergency;
    if (!emergency.have_original) {
        return;
    }
    termios raw = emergency.original;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_iflag &= static_cast<tcflag_t>(~ICRNL);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(state().out_fd, TCSANOW, &raw);
}

void size_grid(int height, int width) {
    terminal_update::Grid& grid = state().grid;
    grid.height = std::max(height, 0);
    grid.width = std::max(width, 0);
    const size_t cells = static_cast<size_t>(grid.height) * static_cast<size_t>(grid.width);
    grid.wanted.assign(cells, blank_cell);
    grid.dirty.assign(cells, false);
}

// The size to draw in: the terminal's, else its description's, else the
// PC's 25 x 80.
Size screen_size() {
    const Size now = size();
    const auto [height, width] = now;
    if (height > 0 && width > 0) {
        return now;
    }
    const Capabilities& c = state().caps;
    if (c.description_rows > 0 && c.description_width > 0) {
        return {c.description_rows, c.description_width};
    }
    return {25, 80};
}

// Puts the terminal back in its normal state, if it was taken.
void give_back(State& s) {
    Emergency& emergency = s.emergency;
    if (s.open) {
        send(s, restore_bytes(s));
        if (emergency.have_original) {
            tcsetattr(s.out_fd, TCSANOW, &emergency.original);
        }
        s.open = false;
        emergency.screen_taken = false;
        emergency.modes_changed = false;
    }
    if (s.unbuffered && emergency.have_original) {
        tcsetattr(s.out_fd, TCSANOW, &emergency.original);
        emergency.modes_changed = false;
    }
    s.unbuffered = false;
}

} // namespace

Part<State> power_on(Backends::Terminal kind) {
    Part<State> s(new State);
    if (kind == Backends::Terminal::host) {
        find_terminal(*s);
    }
    published = &s->emergency;
    return s;
}

bool available() {
    return state().tty;
}

Size size() {
    if (!available()) {
        return {0, 0};
    }
    winsize w{};
    if (ioctl(state().out_fd, TIOCGWINSZ, &w) != 0) {
        return {0, 0};
    }
    return {w.ws_row, w.ws_col};
}

void open() {
    State& s = state();
    if (!available() || s.open) {
        return;
    }
    keys_unbuffered(false);
    if (!describe()) {
        // A full screen needs a terminal that can place the cursor: say so,
        // rather than leave the user before a blank screen.
        const char* name = std::getenv("TERM");
        std::string message = "This program needs a terminal that can place the cursor; TERM=";
        message += name != nullptr ? name : "";
        message += " cannot. Run it in a terminal such as xterm.\n";
        write_all(STDERR_FILENO, message.data(), message.size());
        // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
        std::exit(1);
    }
    if (!s.mouse_decided) {
        s.mouse = !capability("kmous").empty();
        s.mouse_decided = true;
    }
    prepare_emergency_restore();
    screen_modes();
    s.open = true;
    s.emergency.screen_taken = true;
    s.emergency.modes_changed = true;
    // What the program drew before stays wanted (a screen taken back after
    // another program ran); the first flush paints it on a cleared screen.
    const auto [height, width] = screen_size();
    if (height != s.grid.height || width != s.grid.width) {
        size_grid(height, width);
    }
    repaint_all();
    s.show_cursor = false;
    // The alternate screen first: some terminals keep the cursor's
    // visibility with the screen they leave. They go out with the first
    // screen, in one write.
    s.pending = s.caps.smcup + s.caps.civis;
    s.cursor_shown = false;
    if (s.mouse) {
        s.pending += mouse_on;
    }
}

bool is_open() {
    return state().open;
}

void close() {
    give_back(state());
}

void put(int column, int row, uint8_t character, uint8_t attribute) {
    State& s = state();
    terminal_update::Grid& grid = s.grid;
    if (!s.open || row < 0 || column < 0 || row >= grid.height || column >= grid.width) {
        return;
    }
    const size_t i =
        static_cast<size_t>(row) * static_cast<size_t>(grid.width) + static_cast<size_t>(column);
    const uint16_t cell = static_cast<uint16_t>(character | (attribute << 8));
    if (grid.wanted[i] == cell) {
        return;
    }
    grid.wanted[i] = cell;
    grid.dirty[i] = true;
}

void set_cursor(bool visible, int column, int row) {
    State& s = state();
    s.show_cursor = visible;
    s.cursor_column = column;
    s.cursor_row = row;
}

// Every change since the last flush goes out in one write, composed as
// short as the terminal allows (terminal_update.h), the cursor last.
// Nothing is sent for a flush that changes nothing.
void flush() {
    State& s = state();
    if (!s.open) {
        return;
    }
    terminal_update::Grid& grid = s.grid;
    const terminal_update::Capabilities& caps = s.caps.update;
    std::string out;
    if (s.clear_first) {
        s.clear_first = false;
        s.drawn.pen_known = false;
        // Terminals that erase in the current colours clear to blanks of
        // the PC's attribute 7; others clear to their own default, and then
        // every cell is sent.
        terminal_update::set_pen(caps, s.drawn, pen_for(0x07, caps.colours), out);
        out += s.caps.erase_all;
        s.drawn.row = 0;
        s.drawn.column = 0;
        for (size_t i = 0; i < grid.wanted.size(); ++i) {
            grid.dirty[i] = !s.caps.erase_in_colour || grid.wanted[i] != blank_cell;
        }
    }
    terminal_update::compose(caps, grid, s.drawn, out);
    const bool show = s.show_cursor && s.cursor_row >= 0 && s.cursor_row < grid.height &&
                      s.cursor_column >= 0 && s.cursor_column < grid.width;
    if (show) {
        terminal_update::move(caps, s.drawn, s.cursor_row, s.cursor_column, out);
        // Shown once it stands where it belongs.
        if (!s.cursor_shown) {
            out += s.caps.cnorm;
        }
    } else if (s.cursor_shown) {
        out += s.caps.civis;
    }
    s.cursor_shown = show;
    if (!out.empty()) {
        send(s, out);
    }
}

void repaint_all() {
    state().clear_first = true;
}

void resized() {
    State& s = state();
    if (!s.open) {
        return;
    }
    const auto [height, width] = size();
    terminal_update::Grid& grid = s.grid;
    if (height > 0 && width > 0 && (height != grid.height || width != grid.width)) {
        std::vector<uint16_t> old = std::move(grid.wanted);
        const int old_height = grid.height;
        const int old_width = grid.width;
        size_grid(height, width);
        for (int row = 0; row < std::min(old_height, grid.height); ++row) {
            for (int column = 0; column < std::min(old_width, grid.width); ++column) {
                grid.wanted[static_cast<size_t>(row) * static_cast<size_t>(grid.width) +
                            static_cast<size_t>(column)] =
                    old[static_cast<size_t>(row) * static_cast<size_t>(old_width) +
                        static_cast<size_t>(column)];
            }
        }
    }
    repaint_all();
}

void request_size(int height, int width) {
    State& s = state();
    if (!s.open || s.size_requested) {
        return;
    }
    s.size_requested = true;
    const std::string request =
        "\x1b[8;" + std::to_string(height) + ";" + std::to_string(width) + "t";
    send(s, request);
}

void show_notice(const std::vector<std::string>& text) {
    State& s = state();
    if (!s.open) {
        return;
    }
    std::string out = s.caps.update.sgr0 + s.caps.erase_all;
    for (size_t i = 0; i < text.size(); ++i) {
        out += tiparm(s.caps.update.cup.c_str(), static_cast<int>(i), 0);
        out += text[i];
    }
    send(s, out);
    s.drawn = {};
    repaint_all();
}

void ring_bell() {
    State& s = state();
    if (s.open) {
        send(s, s.caps.bel);
    } else if (available()) {
        write_plain("\a");
    }
}

void write_plain(std::string_view text) {
    if (available()) {
        write_all(state().out_fd, text.data(), text.size());
    }
}

bool has_mouse() {
    State& s = state();
    if (!available()) {
        return false;
    }
    if (!s.mouse_decided) {
        s.mouse_decided = true;
        s.mouse = describe() && !capability("kmous").empty();
    }
    return s.mouse;
}

void keys_unbuffered(bool on) {
    State& s = state();
    Emergency& emergency = s.emergency;
    if (!available() || s.open || on == s.unbuffered || !emergency.have_original) {
        return;
    }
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

void stopping() {
    Emergency* emergency = published.load();
    if (emergency == nullptr) {
        return;
    }
    emergency->stopped_screen = emergency->screen_taken.load();
    emergency->stopped_modes = emergency->modes_changed.load();
    emergency_restore();
}

void continued() {
    State& s = state();
    Emergency& emergency = s.emergency;
    const bool screen = emergency.stopped_screen.exchange(false);
    const bool modes = emergency.stopped_modes.exchange(false);
    if (screen && s.open) {
        screen_modes();
        emergency.screen_taken = true;
        emergency.modes_changed = true;
        std::string out = s.caps.smcup + s.caps.civis;
        if (s.mouse) {
            out += mouse_on;
        }
        write_all(s.out_fd, out.data(), out.size());
        s.drawn = {};
        s.cursor_shown = false;
        repaint_all();
    } else if (modes && s.unbuffered && emergency.have_original) {
        termios raw = emergency.original;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(s.out_fd, TCSANOW, &raw);
        emergency.modes_changed = true;
    }
}

void emergency_restore() {
    Emergency* emergency = published.load();
    if (emergency == nullptr) {
        return;
    }
    if (emergency->screen_taken) {
        write_all(emergency->out_fd, emergency->restore, emergency->restore_length);
    }
    if (emergency->modes_changed && emergency->have_original) {
        tcsetattr(emergency->out_fd, TCSANOW, &emergency->original);
    }
    emergency->screen_taken = false;
    emergency->modes_changed = false;
}

} // namespace platform::terminal_writer

namespace platform {

// The terminal is given back if the program left it taken; the signal
// handlers lose the block before it goes.
template <> void Discard<terminal_writer::State>::operator()(terminal_writer::State* state) const {
    terminal_writer::give_back(*state);
    terminal_writer::published = nullptr;
    if (state->described) {
        del_curterm(cur_term);
    }
    if (state->out_fd >= 0) {
        ::close(state->out_fd);
    }
    delete state;
}

} // namespace platform
