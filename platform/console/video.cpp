#include "platform/video.h"

#include "console/room.h"
#include "console/screen.h"
#include "console/terminal_writer.h"
#include "machine/parts.h"
#include "platform/clock.h"
#include "platform/memory.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr int columns = video::columns;
constexpr int page_bytes = screen::max_rows * columns * 2;
// About 70 updates a second, one per frame of the PC's display.
constexpr uint64_t frame_us = 1000000 / 70;
// A cell the terminal has not been sent yet.
constexpr uint32_t unknown_cell = 0xFFFFFFFF;
// A blank as a cleared page holds it: a space in light grey on black.
constexpr uint32_t blank_cell = ' ' | (0x07 << 8);

} // namespace

namespace video {

struct State {
    explicit State(const Backends& backends)
        : fixed_rows(backends.terminal == Backends::Terminal::none
                         ? std::clamp(backends.rows, 1, screen::max_rows)
                         : 0) {}

    // The rows of a machine without a terminal; 0 with the host's, whose
    // rows are its own.
    const int fixed_rows;
    bool up = false;
    bool finishing = false;
    bool waiting_for_room = false;
    int rows_when_taken = 25;
    int cursor_column = 0;
    int cursor_row = 0;
    uint16_t cursor_shape = screen::default_cursor_shape;
    bool presented = false;
    // The terminal shows a blank page (just taken, or cleared): the next
    // update is a first full screen and waits for no frame.
    bool shown_blank = true;
    uint64_t last_present_us = 0;
    // What the terminal shows, cell by cell (character | attribute << 8).
    std::vector<uint32_t> shown =
        std::vector<uint32_t>(size_t{screen::max_rows} * columns, unknown_cell);
    // The page as it was when the screen was last not the program's, to see
    // a program take it by writing the page directly.
    std::vector<uint8_t> untouched = std::vector<uint8_t>(page_bytes, 0);
    std::vector<uint8_t> last_seen = std::vector<uint8_t>(page_bytes, 0);
    // The page, its rows and the cursor as the last update left them on the
    // terminal; valid while up_to_date. An update that would find them
    // unchanged compares nothing more and sends nothing.
    bool up_to_date = false;
    std::vector<uint8_t> presented_page = std::vector<uint8_t>(page_bytes, 0);
    std::array<int, 4> presented_cursor{}; // rows, column, row, shape
};

} // namespace video

namespace {

using video::State;

// Set by the signal handlers, which reach no machine: what happened to the
// host's terminal, taken on by the next update of whichever machine is
// current. A new machine starts with neither.
std::atomic<bool> resize_pending{false};
std::atomic<bool> continue_pending{false};

} // namespace

Part<State> video::power_on(const Backends& backends) {
    resize_pending = false;
    continue_pending = false;
    return Part<State>(new State(backends));
}

template <> void Discard<video::State>::operator()(video::State* state) const {
    delete state;
}

namespace {

State& state() {
    return *machine().parts().video;
}

const uint8_t* page() {
    return linear(memory::text_page);
}

// The rows the video BIOS reports: the terminal's own, so that a program
// that asks sizes its screen to what the user sees; 25 without a terminal.
int terminal_rows() {
    const int height = terminal_writer::size().rows;
    if (height <= 0) {
        return 25;
    }
    return std::clamp(height, 1, screen::max_rows);
}

// Rows of the page kept and shown: at least the 25 of the PC's text mode,
// which a program that never asks takes for granted.
int page_rows() {
    return std::max(video::rows(), 25);
}

size_t used_bytes() {
    return static_cast<size_t>(page_rows()) * columns * 2;
}

// The rows the program has drawn on: up to its lowest row that holds more
// than blanks.
int drawn_rows(const uint8_t* bytes, int rows) {
    for (int row = rows - 1; row >= 0; --row) {
        for (int column = 0; column < columns; ++column) {
            const size_t i = size_t(row) * columns + size_t(column);
            const uint32_t value = bytes[i * 2] | (bytes[i * 2 + 1] << 8);
            if (value != blank_cell && value != 0) {
                return row + 1;
            }
        }
    }
    return 0;
}

bool touched() {
    return std::memcmp(page(), state().untouched.data(), used_bytes()) != 0;
}

void forget_shown() {
    std::fill(state().shown.begin(), state().shown.end(), unknown_cell);
    state().up_to_date = false;
}

} // namespace

namespace screen {

bool is_up() {
    return state().up;
}

void check_touched() {
    if (!state().up && touched()) {
        take();
    }
}

void take() {
    State& s = state();
    if (s.up) {
        return;
    }
    s.up = true;
    s.rows_when_taken = terminal_rows();
    forget_shown();
    s.presented = false;
    s.shown_blank = true;
    terminal_writer::open();
}

void give_back() {
    State& s = state();
    if (!s.up) {
        return;
    }
    s.up = false;
    terminal_writer::close();
    std::memcpy(s.untouched.data(), page(), page_bytes);
}

void clear_page() {
    const int rows = page_rows();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            uint8_t* c = cell(column, row);
            c[0] = ' ';
            c[1] = 0x07;
        }
    }
}

uint8_t* cell(int column, int row) {
    return linear(memory::text_page + static_cast<uint32_t>(row * columns + column) * 2);
}

void set_cursor_position(int column, int row) {
    state().cursor_column = column;
    state().cursor_row = row;
}

int cursor_column() {
    return state().cursor_column;
}
int cursor_row() {
    return state().cursor_row;
}

void set_cursor_shape(uint16_t shape) {
    state().cursor_shape = shape;
}

void present(bool force) {
    State& s = state();
    check_touched();
    if (!s.up || !terminal_writer::is_open()) {
        return;
    }
    if (continue_pending.exchange(false)) {
        terminal_writer::continued();
        terminal_writer::resized();
        forget_shown();
    }
    if (resize_pending.exchange(false)) {
        terminal_writer::resized();
        forget_shown();
    }
    const uint64_t now = clock::now_us();
    if (!force && s.presented && !s.shown_blank && now - s.last_present_us < frame_us) {
        return; // folded into the next update
    }
    const int rows = page_rows();
    const uint8_t* bytes = page();
    const size_t used = used_bytes();
    const std::array<int, 4> cursor{rows, s.cursor_column, s.cursor_row, s.cursor_shape};
    if (s.up_to_date && cursor == s.presented_cursor &&
        std::memcmp(bytes, s.presented_page.data(), used) == 0) {
        return;
    }
    if (!s.finishing && !room::fits(drawn_rows(bytes, rows), columns)) {
        // The notice stands in for the page until the terminal has grown:
        // updates asked for meanwhile (while waiting for keys) are not sent.
        if (s.waiting_for_room) {
            return;
        }
        s.waiting_for_room = true;
        room::wait(drawn_rows(bytes, rows), columns);
        s.waiting_for_room = false;
        resize_pending = false;
        forget_shown();
    }
    bool blank = true;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const size_t i = size_t(row) * columns + size_t(column);
            const uint32_t value = bytes[i * 2] | (bytes[i * 2 + 1] << 8);
            blank = blank && (value == blank_cell || value == 0);
            if (s.shown[i] == value) {
                continue;
            }
            s.shown[i] = value;
            terminal_writer::put(column, row, bytes[i * 2], bytes[i * 2 + 1]);
        }
    }
    const bool visible = (s.cursor_shape & cursor_hidden_bit) == 0 && s.cursor_row >= 0 &&
                         s.cursor_row < rows && s.cursor_column >= 0 && s.cursor_column < columns;
    terminal_writer::set_cursor(visible, s.cursor_column, s.cursor_row);
    terminal_writer::flush();
    std::memcpy(s.presented_page.data(), bytes, used);
    s.presented_cursor = cursor;
    s.up_to_date = true;
    s.presented = true;
    s.shown_blank = blank;
    s.last_present_us = now;
}

bool page_changed() {
    State& s = state();
    const size_t n = used_bytes();
    if (std::memcmp(page(), s.last_seen.data(), n) == 0) {
        return false;
    }
    std::memcpy(s.last_seen.data(), page(), n);
    return true;
}

void note_continued() {
    continue_pending = true;
}

void note_resize() {
    resize_pending = true;
}

void finish() {
    // The last update waits for nothing: what does not fit is not shown.
    state().finishing = true;
    if (state().up) {
        present(true);
    }
    terminal_writer::close();
}

} // namespace screen

namespace video {

int rows() {
    const State& s = state();
    if (s.fixed_rows > 0) {
        return s.fixed_rows;
    }
    return s.up ? s.rows_when_taken : terminal_rows();
}

void present() {
    screen::present(false);
}

bool update_due() {
    const State& s = state();
    if (!s.up || !terminal_writer::is_open() || !s.presented || s.shown_blank) {
        return true;
    }
    return clock::now_us() - s.last_present_us >= frame_us;
}

} // namespace video
} // namespace platform
