/*
 * Runs a program under test in one of two ways: through plain pipes with a deadline (run_piped),
 * or inside a pseudo-terminal whose output libvterm interprets into a screen of cells. Terminal
 * forks the program with forkpty. It reads the non-blocking master side into a raw log and into
 * libvterm, and sends keys and mouse events through libvterm, whose encoded bytes are written back
 * to the program. The wait methods alternate between checking a condition on the screen and
 * reading more output, until the condition holds, a deadline passes or the program ends.
 * Cell::attribute turns a cell's colours back into a VGA text attribute byte.
 */
#include "harness.h"

#include "platform/cp437.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vterm.h>

namespace e2e {
namespace {

// VGA colour order (blue first) against the terminal's (red first); the
// mapping is its own inverse.
constexpr int vga_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Encodes one code point as 1 to 4 UTF-8 bytes; for example, U+00E4 becomes 0xC3 0xA4.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Named keys map one to one. Any other key is treated as a function key numbered by its distance
// from Key::F1 plus one, so Key::F1 gives function key 1.
VTermKey vterm_key(Key key) {
    switch (key) {
    case Key::Up:
        return VTERM_KEY_UP;
    case Key::Down:
        return VTERM_KEY_DOWN;
    case Key::Left:
        return VTERM_KEY_LEFT;
    case Key::Right:
        return VTERM_KEY_RIGHT;
    case Key::Home:
        return VTERM_KEY_HOME;
    case Key::End:
        return VTERM_KEY_END;
    case Key::PageUp:
        return VTERM_KEY_PAGEUP;
    case Key::PageDown:
        return VTERM_KEY_PAGEDOWN;
    case Key::Insert:
        return VTERM_KEY_INS;
    case Key::Delete:
        return VTERM_KEY_DEL;
    case Key::Escape:
        return VTERM_KEY_ESCAPE;
    case Key::Enter:
        return VTERM_KEY_ENTER;
    case Key::Tab:
        return VTERM_KEY_TAB;
    case Key::Backspace:
        return VTERM_KEY_BACKSPACE;
    default:
        return static_cast<VTermKey>(
            VTERM_KEY_FUNCTION(static_cast<int>(key) - static_cast<int>(Key::F1) + 1));
    }
}

// Returns -1 for the default colour and for colours not given as a palette index; otherwise it
// returns the palette index.
int colour_index(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    if (!VTERM_COLOR_IS_INDEXED(&colour)) {
        return -1;
    }
    return colour.indexed.idx;
}

} // namespace

// Default colours count as white (7) on black (0). Reverse swaps the two, and bold brightens a low
// foreground. Indices 0 to 15 are reordered through vga_ansi, keeping the bright bit, and anything
// higher falls back to 7 or 0. Bit 7 is set for blink or for a bright background. For example, red
// (1) on blue (4) gives foreground 4 and background 1, so the byte is 0x14.
uint8_t Cell::attribute() const {
    int f = fg < 0 ? 7 : fg;
    int b = bg < 0 ? 0 : bg;
    if (reverse) {
        std::swap(f, b);
    }
    if (bold && f < 8) {
        f += 8;
    }
    const int vga_fg = (f < 16) ? (vga_ansi[f & 7] | (f & 8)) : 7;
    const int vga_bg = (b < 16) ? vga_ansi[b & 7] : 0;
    const bool bit7 = blink || (b >= 8 && b < 16);
    return static_cast<uint8_t>(vga_fg | (vga_bg << 4) | (bit7 ? 0x80 : 0));
}

int cp437_of(char32_t code_point) {
    return platform::cp437::from_unicode(code_point);
}

namespace {

// argv[0] is argv0 when one is given, otherwise the program path; the launch's arguments follow.
std::vector<std::string> argv_of(const Launch& launch) {
    std::vector<std::string> argv;
    argv.push_back(launch.argv0.empty() ? launch.program : launch.argv0);
    argv.insert(argv.end(), launch.args.begin(), launch.args.end());
    return argv;
}

// In the child: the environment and directory of the launch, then the
// program. Never returns.
[[noreturn]] void exec_launch(const Launch& launch, std::vector<std::string>& argv_strings) {
    // execv needs a null-terminated array of char pointers into the caller's strings.
    std::vector<char*> argv;
    for (auto& s : argv_strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    // NOLINTBEGIN(concurrency-mt-unsafe): in the forked child, which has one thread
    for (const auto& name : launch.unset_env) {
        unsetenv(name.c_str());
    }
    // COLUMNS and LINES inherited from the test's environment would override the window size that
    // the pty reports.
    unsetenv("COLUMNS");
    unsetenv("LINES");
    // TERM is set before the launch's own variables, so launch.env can still replace it.
    setenv("TERM", launch.term.c_str(), 1);
    for (const auto& [name, value] : launch.env) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // NOLINTEND(concurrency-mt-unsafe)
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) {
        // Status 126 means the directory could not be entered and 127 means execv failed, so a
        // test can tell these cases from the program's own exits.
        _exit(126);
    }
    execv(launch.program.c_str(), argv.data());
    _exit(127);
}

// Gives the exit code, or 128 plus the signal number as shells do (SIGKILL gives 137); any other
// state gives no status.
std::optional<int> decode_status(int raw) {
    if (WIFEXITED(raw)) {
        return WEXITSTATUS(raw);
    }
    if (WIFSIGNALED(raw)) {
        return 128 + WTERMSIG(raw);
    }
    return std::nullopt;
}

} // namespace

// Feeds input to the child's stdin and collects its stdout and stderr separately, polling all
// three until both outputs reach end of file. Past the deadline the child is killed once, and the
// loop still reads until the pipes close.
PipedRun run_piped(const Launch& launch, std::string_view input,
                   std::chrono::milliseconds deadline) {
    std::signal(SIGPIPE, SIG_IGN); // a program that stops reading must not end the test
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::generic_category().message(errno));
    }
    std::vector<std::string> argv = argv_of(launch);
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork: ") + std::generic_category().message(errno));
    }
    if (pid == 0) {
        // After the redirection the child closes all six originals. If it kept the write end of
        // its own stdin pipe, it would never see end of input.
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        for (int fd :
             {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
            close(fd);
        }
        exec_launch(launch, argv);
    }
    // The parent closes the child's ends, so its reads report end of file once the child's output
    // descriptors are closed.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A non-blocking writer lets a full pipe return at once, so a partial write never stalls the
    // loop.
    fcntl(in_pipe[1], F_SETFL, fcntl(in_pipe[1], F_GETFL) | O_NONBLOCK);
    PipedRun run;
    size_t written = 0;
    int writer = in_pipe[1];
    // With no input, stdin is closed at once so the child sees end of input immediately.
    if (input.empty()) {
        close(writer);
        writer = -1;
    }
    int readers[2] = {out_pipe[0], err_pipe[0]};
    std::string* sinks[2] = {&run.output, &run.errors};
    const auto end = std::chrono::steady_clock::now() + deadline;
    bool killed = false;
    while (readers[0] >= 0 || readers[1] >= 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // poll ignores entries with a negative descriptor, so closed pipes simply show no events;
        // the 50 ms timeout keeps the deadline checked.
        pollfd p[3] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}, {writer, POLLOUT, 0}};
        poll(p, 3, 50);
        for (int i = 0; i < 2; ++i) {
            if (readers[i] < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(readers[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(readers[i]);
                readers[i] = -1;
            }
        }
        if (writer >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(writer, input.data() + written, input.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
            }
            // A hard write error, such as the child closing its stdin, drops the rest of the
            // input; SIGPIPE is ignored, so this arrives as an error instead of a signal.
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                written = input.size();
            }
            if (written == input.size()) {
                close(writer);
                writer = -1;
            }
        }
    }
    // The outputs can close before all input has been written.
    if (writer >= 0) {
        close(writer);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    // After a kill by the deadline the status is left unset, so a timeout can be told from an
    // exit.
    if (!killed) {
        run.status = decode_status(raw);
    }
    return run;
}

// libvterm is set up before the fork, so the first bytes the program writes are interpreted. The
// callbacks receive this, so they refer to this object.
Terminal::Terminal(const Launch& launch) : rows_(launch.rows), columns_(launch.columns) {
    vt_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &Terminal::on_output, this);
    screen_ = vterm_obtain_screen(vt_);
    // The table is static so it stays valid however long libvterm uses it.
    static const VTermScreenCallbacks callbacks = {
        nullptr, // damage
        nullptr, // moverect
        nullptr, // movecursor
        [](VTermProp prop, VTermValue* value, void* user) {
            return Terminal::on_settermprop(prop, value, user);
        },
        &Terminal::on_bell,
        nullptr, // resize
        nullptr, // sb_pushline
        nullptr, // sb_popline
    };
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // With the alternate screen enabled, the program's switch to and from it is honoured and
    // reported as a property.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);

    std::vector<std::string> argv = argv_of(launch);
    // The pty starts at the same size as the libvterm screen, so the program and the harness agree
    // on rows and columns.
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    const pid_t pid = forkpty(&master_fd_, nullptr, nullptr, &size);
    if (pid < 0) {
        throw std::runtime_error(std::string("forkpty: ") + std::generic_category().message(errno));
    }
    if (pid == 0) {
        exec_launch(launch, argv);
    }
    pid_ = pid;
    // A non-blocking master lets read_available stop at EAGAIN, and lets on_output wait for space
    // instead of hanging inside write.
    fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK);
}

// A child that has not been reaped is killed and waited for, so it never outlives the Terminal.
Terminal::~Terminal() {
    if (!status_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        reap(true);
    }
    if (master_fd_ >= 0) {
        close(master_fd_);
    }
    vterm_free(vt_);
}

// Records cursor visibility, the alternate screen and the mouse mode for restored(); returning 1
// tells libvterm the property was handled.
int Terminal::on_settermprop(int prop, void* value, void* user) {
    auto* self = static_cast<Terminal*>(user);
    const auto* v = static_cast<VTermValue*>(value);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        self->cursor_visible_ = v->boolean != 0;
        break;
    case VTERM_PROP_ALTSCREEN:
        self->alternate_screen_ = v->boolean != 0;
        break;
    case VTERM_PROP_MOUSE:
        self->mouse_mode_ = v->number;
        break;
    default:
        break;
    }
    return 1;
}

// Counts bells; answer and dismiss compare this count with earlier values.
int Terminal::on_bell(void* user) {
    ++static_cast<Terminal*>(user)->bells_;
    return 1;
}

// The terminal's answers (keys, mouse reports, replies to queries) go to the
// program as its input.
void Terminal::on_output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<Terminal*>(user);
    // Writes until every byte is out. On EAGAIN it waits up to 100 ms for room and tries again;
    // any other error drops the rest.
    while (length > 0 && self->master_fd_ >= 0) {
        const ssize_t n = write(self->master_fd_, bytes, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd p{self->master_fd_, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
}

// Raw bytes bypass libvterm's encoding and reach the program exactly as given.
void Terminal::send(std::string_view bytes) {
    note_input();
    on_output(bytes.data(), bytes.size(), this);
}

void Terminal::press(Key key) {
    note_input();
    // libvterm encodes the key for the program's current modes and passes the bytes to on_output.
    vterm_keyboard_key(vt_, vterm_key(key), VTERM_MOD_NONE);
}

void Terminal::mouse_move(int column, int row) {
    note_input();
    // libvterm takes row before column, the reverse of this method's order.
    vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
}

void Terminal::mouse_down(Button button, int column, int row) {
    note_input();
    vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
    vterm_mouse_button(vt_, static_cast<int>(button), true, VTERM_MOD_NONE);
}

void Terminal::mouse_up(Button button, int column, int row) {
    note_input();
    vterm_mouse_move(vt_, row, column, VTERM_MOD_NONE);
    vterm_mouse_button(vt_, static_cast<int>(button), false, VTERM_MOD_NONE);
}

// Press and release at the same cell.
void Terminal::click(Button button, int column, int row) {
    mouse_down(button, column, row);
    mouse_up(button, column, row);
}

// A position outside the screen gives a default Cell. text joins every character of the cell,
// including combining ones, while code_point keeps only the first.
Cell Terminal::cell(int column, int row) const {
    Cell out;
    VTermScreenCell c{};
    if (!vterm_screen_get_cell(screen_, VTermPos{row, column}, &c)) {
        return out;
    }
    out.code_point = c.chars[0];
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
        out.text += utf8(c.chars[i]);
    }
    out.fg = colour_index(c.fg, true);
    out.bg = colour_index(c.bg, false);
    out.bold = c.attrs.bold;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    out.underline = c.attrs.underline != 0;
    return out;
}

// The result is clipped at the right edge, and an empty cell counts as a space so columns stay
// aligned.
std::string Terminal::text(int column, int row, int length) const {
    std::string out;
    for (int i = 0; i < length && column + i < columns_; ++i) {
        const Cell c = cell(column + i, row);
        out += c.text.empty() ? std::string(" ") : c.text;
    }
    return out;
}

// Trailing spaces are trimmed, so a blank row gives an empty string.
std::string Terminal::row_text(int row) const {
    std::string out = text(0, row, columns_);
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Each row is searched on its own, so text wrapped across two rows is not found.
bool Terminal::contains(std::string_view needle) const {
    for (int row = 0; row < rows_; ++row) {
        if (text(0, row, columns_).find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Row numbers are padded to two characters (" 3|" and "12|"); the leading newline starts the dump
// on a line of its own in a failure message.
std::string Terminal::dump() const {
    std::string out = "\n";
    for (int row = 0; row < rows_; ++row) {
        out += (row < 10 ? " " : "") + std::to_string(row) + "|" + row_text(row) + "\n";
    }
    return out;
}

// Returned as (column, row) to match the order of cell().
std::pair<int, int> Terminal::cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return {pos.col, pos.row};
}

bool Terminal::restored() const {
    return !alternate_screen_ && cursor_visible_ && mouse_mode_ == 0;
}

// Waits up to timeout_ms for the first data, then reads until nothing more is ready. Each chunk
// goes both to the raw log and to libvterm.
void Terminal::read_available(int timeout_ms) {
    if (eof_) {
        return;
    }
    pollfd p{master_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) {
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(master_fd_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
            vterm_input_write(vt_, buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN: nothing more for now. EIO or 0: every writer has closed the
        // terminal (the program has ended).
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
            eof_ = true;
        }
        return;
    }
}

// Takes in whatever output is already waiting, without blocking.
void Terminal::pump() {
    read_available(0);
}

// After the end, everything the program wrote is waiting in the terminal.
void Terminal::drain() {
    // Stops at end of file, or when a pass adds nothing.
    while (!eof_) {
        const size_t before = output_.size();
        read_available(0);
        if (output_.size() == before) {
            break;
        }
    }
}

// Once a status is stored, waitpid is never called again; with WNOHANG it returns 0 while the
// child still runs.
void Terminal::reap(bool block) {
    if (status_ || pid_ <= 0) {
        return;
    }
    int raw = 0;
    const pid_t r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    if (r == pid_) {
        status_ = decode_status(raw);
    }
}

bool Terminal::running() {
    reap(false);
    return !status_;
}

// The condition is checked before any read, so a condition that already holds returns at once.
// Output is read in steps of at most 50 ms.
bool Terminal::wait_until(const std::function<bool()>& condition,
                          std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) {
            return true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return false;
        }
        if (eof_ || !running()) {
            // The program has ended: once its last output is read, nothing
            // will change any more.
            drain();
            return condition();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        // The +1 keeps a remainder under a millisecond, which duration_cast truncates to 0, as a 1
        // ms wait instead of a busy loop.
        read_available(static_cast<int>(std::min<long long>(left.count() + 1, 50)));
    }
}

bool Terminal::wait_for_text(std::string_view utf8_text, std::chrono::milliseconds deadline) {
    return wait_until([&] { return contains(utf8_text); }, deadline);
}

// The bell rings once the keyboard has been emptied; a key sent as soon as
// the text shows could be thrown away.
bool Terminal::answer(std::string_view text, std::string_view key,
                      std::chrono::milliseconds deadline) {
    // Both the text and a bell newer than the last input are needed before the key is sent.
    if (!wait_until([&] { return contains(text) && bells_ > bells_before_input_; }, deadline)) {
        return false;
    }
    send(key);
    return true;
}

bool Terminal::dismiss(std::string_view text, std::string_view key,
                       std::chrono::milliseconds deadline) {
    if (!answer(text, key, deadline)) {
        return false;
    }
    // After the key, success means the text is gone or another bell has rung.
    const int rung = bells_;
    return wait_until([&] { return !contains(text) || bells_ > rung; }, deadline);
}

// Output is read while waiting, in steps of at most 20 ms. This returns no status if the deadline
// passes first, and drains the last output once the program has ended.
std::optional<int> Terminal::wait_exit(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (running()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
        read_available(static_cast<int>(std::min<long long>(left.count() + 1, 20)));
    }
    drain();
    return status_;
}

void Terminal::signal(int signal_number) {
    // Only a child that has not been reaped is signalled, so a reused process id is never hit.
    if (running()) {
        kill(pid_, signal_number);
    }
}

// Updates the libvterm screen, the pty size and rows_ and columns_ together, so later screen reads
// scan the new size.
void Terminal::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_fd_, TIOCSWINSZ, &size); // the kernel sends SIGWINCH
}

} // namespace e2e
