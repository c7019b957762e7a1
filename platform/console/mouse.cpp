#include "platform/mouse.h"

#include "console/input.h"
#include "console/mouse_state.h"
#include "console/screen.h"
#include "console/terminal_writer.h"
#include "machine/parts.h"

#include <array>
#include <deque>

namespace platform {
namespace {

// Button changes the program has not read yet; a program that never reads
// the buttons keeps only the latest ones.
constexpr size_t pending_limit = 64;

constexpr unsigned left_bit = 1, right_bit = 2, middle_bit = 4;
constexpr std::array<unsigned, 3> button_bits = {left_bit, right_bit, middle_bit};

} // namespace

// Power-on: no report read yet, no button down. A scripted mouse's pointer
// starts at the top left corner, where the motion counts from.
struct mouse::State {
    explicit State(Backends::Mouse mouse)
        : kind(mouse), known(mouse == Backends::Mouse::scripted), has_origin(known) {}

    const Backends::Mouse kind;
    bool known = false; // the pointer's cell is known (after the first report)
    int column = 0;
    int row = 0;
    // Motion is counted from the origin: where the pointer was at the last
    // read, or where the program last set the position.
    bool has_origin = false;
    int origin_column = 0;
    int origin_row = 0;
    bool moved = false;  // the pointer moved since the last read
    unsigned seen = 0;   // buttons as the program last read them
    unsigned latest = 0; // buttons after every pending change
    std::deque<mouse_state::Buttons> pending;
    std::array<mouse_state::Releases, 3> releases{};
};

Part<mouse::State> mouse::power_on(Backends::Mouse kind) {
    return Part<State>(new State(kind));
}

template <> void Discard<mouse::State>::operator()(mouse::State* state) const {
    delete state;
}

namespace {

// The mouse is the main line's alone: only the driver (interrupt 0x33)
// reads and moves it.
mouse::State& state() {
    return *machine().parts().mouse;
}

void move_to(int column, int row) {
    mouse::State& s = state();
    s.known = true;
    s.column = column;
    s.row = row;
    if (!s.has_origin) {
        // The first report only tells where the pointer is.
        s.has_origin = true;
        s.origin_column = column;
        s.origin_row = row;
        return;
    }
    s.moved = true;
}

void note_release(unsigned before, unsigned after, int column, int row) {
    mouse::State& s = state();
    for (size_t i = 0; i < button_bits.size(); ++i) {
        if ((before & button_bits[i]) && !(after & button_bits[i])) {
            ++s.releases[i].count;
            s.releases[i].column = column;
            s.releases[i].row = row;
        }
    }
}

void set_buttons(unsigned buttons, int column, int row) {
    mouse::State& s = state();
    if (buttons == s.latest) {
        return;
    }
    s.latest = buttons;
    s.pending.push_back({buttons, column, row});
    if (s.pending.size() > pending_limit) {
        const mouse_state::Buttons oldest = s.pending.front();
        s.pending.pop_front();
        note_release(s.seen, oldest.state, oldest.column, oldest.row);
        s.seen = oldest.state;
    }
}

// One SGR report: the button code's low bits name the button (3: none),
// 32 marks motion and 64 the wheel, which the PC mouse does not have.
void apply(const keys::MouseReport& report) {
    move_to(report.column, report.row);
    if (report.code & (32 | 64)) {
        return;
    }
    const unsigned which = static_cast<unsigned>(report.code) & 3;
    if (which == 3) {
        return;
    }
    const unsigned bit = which == 0 ? left_bit : which == 1 ? middle_bit : right_bit;
    const unsigned buttons = report.release ? (state().latest & ~bit) : (state().latest | bit);
    set_buttons(buttons, report.column, report.row);
}

} // namespace

namespace mouse_state {

void poll() {
    input::idle_poll();
    // Only the terminal's mouse reads the terminal's reports; with any other
    // they stay in the input, which keeps only the latest.
    if (state().kind != Backends::Mouse::terminal) {
        return;
    }
    keys::MouseReport report{};
    while (input::take_mouse(report)) {
        apply(report);
    }
}

bool present() {
    switch (state().kind) {
    case Backends::Mouse::terminal:
        return terminal_writer::has_mouse();
    case Backends::Mouse::scripted:
        return true;
    case Backends::Mouse::none:
        break;
    }
    return false;
}

void reset() {
    mouse::State& s = state();
    s.has_origin = s.known;
    s.origin_column = s.column;
    s.origin_row = s.row;
    s.moved = false;
    s.pending.clear();
    s.seen = s.latest;
    s.releases = {};
}

Buttons read_buttons() {
    mouse::State& s = state();
    if (s.pending.empty()) {
        return {s.seen, s.column, s.row};
    }
    const Buttons next = s.pending.front();
    s.pending.pop_front();
    note_release(s.seen, next.state, next.column, next.row);
    s.seen = next.state;
    return next;
}

Releases take_releases(unsigned button) {
    mouse::State& s = state();
    if (button >= s.releases.size()) {
        return {0, s.column, s.row};
    }
    const Releases r = s.releases[button];
    s.releases[button].count = 0;
    return r;
}

void take_motion(int& columns, int& rows) {
    mouse::State& s = state();
    columns = 0;
    rows = 0;
    // A pointer at rest reports nothing, wherever the origin stands: a
    // program that clamps its own cell and sets the position is not sent
    // the same motion again and again.
    if (!s.moved) {
        return;
    }
    columns = s.column - s.origin_column;
    rows = s.row - s.origin_row;
    s.origin_column = s.column;
    s.origin_row = s.row;
    s.moved = false;
}

void set_position(int column, int row) {
    mouse::State& s = state();
    s.has_origin = true;
    s.origin_column = column;
    s.origin_row = row;
}

} // namespace mouse_state

namespace mouse {

void set_scripted(int column, int row, unsigned buttons) {
    if (state().kind != Backends::Mouse::scripted) {
        return;
    }
    move_to(column, row);
    set_buttons(buttons & 7, column, row);
}

} // namespace mouse
} // namespace platform
