#include "console/input.h"

#include "platform/clock.h"
#include "console/screen.h"
#include "console/terminal_writer.h"

#include <cerrno>
#include <chrono>
#include <deque>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform::input {
namespace {

// A program is spinning when its polls find nothing, come hard on each
// other's heels (under spin_gap apart, counted from the end of one poll to
// the start of the next: nothing but polling happens between them) and the
// text page stays as it is, for spin_run and spin_polls straight. It then
// sleeps until input comes or idle_sleep_us passes, and spins again after
// waking: well under 1% of a core. A loop that does real work between polls
// never meets the gap: moving one 64 KiB piece through a read and a write
// alone takes several microseconds on any machine.
//
// One pass of a program's loop often polls several times (the player: the
// keyboard, then the mouse's motion and its buttons) and does its own small
// work in between, such as feeding a sound stream. That work must come
// round once per sleep, not once per two or three: the run is counted in
// polls as well as in time, since the first pass after a sleep runs cold
// and alone can outlast spin_run, and a pass with more polls than
// spin_polls is unheard of.
constexpr auto spin_gap = std::chrono::microseconds(2);
constexpr auto spin_run = std::chrono::microseconds(20);
constexpr unsigned spin_polls = 32;
// The idle sleep ends this much before idle_sleep_us, so that with the
// wake-up delay of an unloaded machine (well under 0.2 ms) a spinning
// program is back at its loop within idle_sleep_us.
constexpr uint64_t wake_margin_us = 1000;
// Bytes read in one go, so that an endless stream cannot hold a poll.
constexpr size_t read_limit = 4096;
// Mouse reports kept for a program that does not read the mouse. Reports
// carry the pointer's cell, so dropping the oldest loses no motion.
constexpr size_t mouse_report_limit = 1024;

struct State {
    keys::Decoder decoder;
    bool scripted = false;
    std::deque<uint8_t> script;
    bool eof = false;
    bool previous_poll_empty = false;
    std::chrono::steady_clock::time_point previous_poll_end;
    std::optional<std::chrono::steady_clock::time_point> spinning_since;
    unsigned spinning_polls = 0;
};

// At namespace scope, so that it outlives the exit handlers registered
// while the program runs.
State instance;

State& state() {
    return instance;
}

void end_spinning_run(State& s) {
    s.spinning_since.reset();
    s.spinning_polls = 0;
}

bool something_waiting(const State& s) {
    return s.scripted ? !s.script.empty() : !s.decoder.keys.empty() || !s.decoder.mouse.empty();
}

} // namespace

void poll() {
    State& s = state();
    if (s.scripted)
        return;
    if (!s.eof) {
        // Keys must arrive as they are typed, not a line at a time.
        terminal_writer::keys_unbuffered(true);
        size_t taken = 0;
        while (taken < read_limit) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                break;
            uint8_t buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                s.eof = true;
                break;
            }
            const uint64_t now = clock::now_us();
            for (ssize_t i = 0; i < n; ++i)
                s.decoder.feed(buffer[i], now);
            taken += static_cast<size_t>(n);
        }
    }
    s.decoder.expire(clock::now_us());
    while (s.decoder.mouse.size() > mouse_report_limit)
        s.decoder.mouse.pop_front();
}

void wait(uint64_t timeout_us) {
    State& s = state();
    if (s.scripted || clock::is_manual())
        return;
    uint64_t wait_us = timeout_us;
    if (const auto deadline = s.decoder.deadline_us()) {
        const uint64_t now = clock::now_us();
        wait_us = std::min(wait_us, *deadline > now ? *deadline - now : 0);
    }
    if (s.eof) {
        std::this_thread::sleep_for(std::chrono::microseconds(wait_us));
        return;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    const timespec t{static_cast<time_t>(wait_us / 1000000),
                     static_cast<long>(wait_us % 1000000) * 1000};
    ppoll(&p, 1, &t, nullptr);
}

void idle_poll() {
    State& s = state();
    // The gap is the program's own time between two polls, not the polls'.
    const auto now = std::chrono::steady_clock::now();
    screen::present(false);
    const bool page_changed = screen::page_changed();
    poll();
    if (something_waiting(s)) {
        end_spinning_run(s);
    } else {
        if (s.previous_poll_empty && !page_changed && now - s.previous_poll_end < spin_gap) {
            if (!s.spinning_since)
                s.spinning_since = s.previous_poll_end;
            ++s.spinning_polls;
            if (now - *s.spinning_since >= spin_run && s.spinning_polls >= spin_polls) {
                wait(idle_sleep_us - wake_margin_us);
                poll();
                end_spinning_run(s);
            }
        } else {
            end_spinning_run(s);
        }
    }
    s.previous_poll_empty = !something_waiting(s);
    s.previous_poll_end = std::chrono::steady_clock::now();
}

bool key_waiting() {
    const State& s = state();
    return s.scripted ? !s.script.empty() : !s.decoder.keys.empty();
}

uint8_t take_key() {
    State& s = state();
    std::deque<uint8_t>& queue = s.scripted ? s.script : s.decoder.keys;
    if (queue.empty())
        return 0;
    const uint8_t key = queue.front();
    queue.pop_front();
    return key;
}

bool take_mouse(keys::MouseReport& report) {
    State& s = state();
    if (s.scripted || s.decoder.mouse.empty())
        return false;
    report = s.decoder.mouse.front();
    s.decoder.mouse.pop_front();
    return true;
}

bool ended() {
    const State& s = state();
    return !s.scripted && s.eof && s.decoder.keys.empty() && !s.decoder.deadline_us();
}

void use_scripted() {
    State& s = state();
    s.scripted = true;
    s.script.clear();
}

bool scripted() {
    return state().scripted;
}

void push_scripted(std::string_view bytes) {
    State& s = state();
    s.script.insert(s.script.end(), bytes.begin(), bytes.end());
}

void clear() {
    State& s = state();
    s.script.clear();
    s.decoder.keys.clear();
    s.decoder.mouse.clear();
}

} // namespace platform::input
