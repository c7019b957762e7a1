#include "console/input.h"

#include "console/screen.h"
#include "console/terminal_writer.h"
#include "machine/activity.h"
#include "machine/parts.h"
#include "machine/timer.h"
#include "platform/audio.h"
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform::input {
namespace {

// A program is idle when its polls find nothing, the text page stays as it
// is and it asks the machine for no other work (file operations) between
// them, idle_polls times straight: it is only looking for input. It then
// waits for input, and for as long as the rest of the machine allows:
// until input, a signal or a resize comes when nothing else could change
// what it polls; at most idle_sleep_us while a sound plays, so that a sound
// stream is fed in time; at most timer_idle_sleep_us while only the
// program's own timer handler runs. A loop that works between its polls
// (the copy loop empties the keyboard after every 64 KiB piece) is never
// put to sleep. One pass of a program's loop often polls several times (the
// player: the keyboard, then the mouse's motion and its buttons); the run is
// long enough that such a pass comes round at least twice between sleeps.
constexpr unsigned idle_polls = 16;
constexpr uint64_t timer_idle_sleep_us = 250000;
// Bytes read in one go, so that an endless stream cannot hold a poll.
constexpr size_t read_limit = 4096;
// Mouse reports kept for a program that does not read the mouse. Reports
// carry the pointer's cell, so dropping the oldest loses no motion.
constexpr size_t mouse_report_limit = 1024;

// The wake pipe's write end as the signal handlers reach it. A handler
// cannot walk the machine's parts, which may be changing as it runs: the
// input part puts its pipe here while it lives, and takes it back before
// it closes the pipe, waiting for a handler that is writing to it. (The
// one machine alive at a time has the one pipe.)
std::atomic<int> signal_wake_fd{-1};
std::atomic<int> signal_writers{0};

} // namespace

struct State {
    // A signal that must end a wait (a resize) writes a byte into the wake
    // pipe; the wait watches it beside standard input, so a signal that
    // comes just before the wait begins still ends it. Only with the
    // terminal's keys: nothing waits for scripted ones.
    explicit State(Backends::Input kind) : scripted(kind == Backends::Input::scripted) {
        int fds[2];
        if (!scripted && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            wake_read_fd = fds[0];
            wake_write_fd = fds[1];
            signal_wake_fd.store(wake_write_fd);
        }
    }
    ~State() {
        if (wake_write_fd < 0) {
            return;
        }
        signal_wake_fd.store(-1);
        while (signal_writers.load() != 0) {
            std::this_thread::yield();
        }
        close(wake_write_fd);
        close(wake_read_fd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    keys::Decoder decoder;
    const bool scripted;
    std::deque<uint8_t> script;
    bool eof = false;
    bool previous_poll_empty = false;
    uint64_t work_at_previous_poll = 0;
    unsigned idle_run = 0;
    uint64_t idle_waits = 0;
    int wake_read_fd = -1;
    int wake_write_fd = -1;
};

Part<State> power_on(Backends::Input kind) {
    return Part<State>(new State(kind));
}

namespace {

State& state() {
    return *machine().parts().input;
}

bool something_waiting(const State& s) {
    return s.scripted ? !s.script.empty() : !s.decoder.keys.empty() || !s.decoder.mouse.empty();
}

} // namespace

void poll() {
    State& s = state();
    if (s.scripted) {
        return;
    }
    if (!s.eof) {
        // Keys must arrive as they are typed, not a line at a time.
        terminal_writer::keys_unbuffered(true);
        size_t taken = 0;
        while (taken < read_limit) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0) {
                break;
            }
            uint8_t buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                s.eof = true;
                break;
            }
            const uint64_t now = clock::now_us();
            for (ssize_t i = 0; i < n; ++i) {
                s.decoder.feed(buffer[i], now);
            }
            taken += static_cast<size_t>(n);
        }
    }
    s.decoder.expire(clock::now_us());
    while (s.decoder.mouse.size() > mouse_report_limit) {
        s.decoder.mouse.pop_front();
    }
}

namespace {

void drain_wake_pipe(const State& s) {
    uint8_t bytes[64];
    while (read(s.wake_read_fd, bytes, sizeof bytes) > 0) {
    }
}

} // namespace

void interrupt_wait() {
    ++signal_writers;
    const int fd = signal_wake_fd.load();
    const uint8_t byte = 1;
    if (fd >= 0 && write(fd, &byte, 1) < 0) {
        // The pipe is full: a wake-up is waiting already.
    }
    --signal_writers;
}

uint64_t idle_waits() {
    return state().idle_waits;
}

uint64_t idle_wait_us() {
    if (audio::sounding()) {
        return idle_sleep_us;
    }
    if (timer::delivering()) {
        return timer_idle_sleep_us;
    }
    return forever;
}

void wait(uint64_t timeout_us) {
    State& s = state();
    // Nothing can arrive from a script while the program waits, and with a
    // clock that only moves by hand no timeout would ever pass.
    if (s.scripted || !clock::moves_by_itself()) {
        return;
    }
    // Whatever the frame limit held back is shown before the wait.
    screen::present(true);
    // A sound device open while nothing sounds closes in time: the wait
    // ends for it.
    audio::rest();
    uint64_t wait_us = std::min(timeout_us, audio::until_rest_us());
    if (const auto deadline = s.decoder.deadline_us()) {
        const uint64_t now = clock::now_us();
        wait_us = std::min(wait_us, *deadline > now ? *deadline - now : 0);
    }
    if (s.eof) {
        // Nothing can come from standard input any more.
        std::this_thread::sleep_for(std::chrono::microseconds(std::min(wait_us, idle_sleep_us)));
        return;
    }
    pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {s.wake_read_fd, POLLIN, 0}};
    const nfds_t watched = s.wake_read_fd >= 0 ? 2 : 1;
    const timespec t{static_cast<time_t>(wait_us / 1000000),
                     static_cast<long>(wait_us % 1000000) * 1000};
    ppoll(p, watched, wait_us == forever ? nullptr : &t, nullptr);
    if (watched == 2 && (p[1].revents & POLLIN)) {
        drain_wake_pipe(s);
    }
}

void idle_poll() {
    State& s = state();
    screen::present(false);
    const bool page_changed = screen::page_changed();
    const uint64_t work = activity::count();
    poll();
    if (!something_waiting(s) && s.previous_poll_empty && !page_changed &&
        work == s.work_at_previous_poll) {
        if (++s.idle_run >= idle_polls) {
            ++s.idle_waits;
            const uint64_t wait_us = idle_wait_us();
            // Nothing sounds and only the program's own timer handler runs:
            // what its ticks change (the page, counters) shows only once the
            // program runs again, so they wait with it and catch up then. A
            // sound the handler itself would start comes up to that wait
            // late; the programs here start theirs from the main line.
            const bool hold = wait_us == timer_idle_sleep_us;
            if (hold) {
                timer::hold_ticks();
            }
            wait(wait_us);
            if (hold) {
                timer::release_ticks();
            }
            poll();
            s.idle_run = 0;
        }
    } else {
        s.idle_run = 0;
    }
    s.previous_poll_empty = !something_waiting(s);
    s.work_at_previous_poll = activity::count();
}

bool key_waiting() {
    const State& s = state();
    return s.scripted ? !s.script.empty() : !s.decoder.keys.empty();
}

uint8_t take_key() {
    State& s = state();
    std::deque<uint8_t>& queue = s.scripted ? s.script : s.decoder.keys;
    if (queue.empty()) {
        return 0;
    }
    const uint8_t key = queue.front();
    queue.pop_front();
    return key;
}

size_t keys_queued() {
    const State& s = state();
    return s.scripted ? s.script.size() : s.decoder.keys.size();
}

bool key_queued_since(size_t first, uint8_t key) {
    const State& s = state();
    const std::deque<uint8_t>& queue = s.scripted ? s.script : s.decoder.keys;
    for (size_t i = first; i < queue.size(); ++i) {
        // A zero starts an extended key: its scan code is not a key.
        if (queue[i] == 0) {
            ++i;
        } else if (queue[i] == key) {
            return true;
        }
    }
    return false;
}

bool take_mouse(keys::MouseReport& report) {
    State& s = state();
    if (s.scripted || s.decoder.mouse.empty()) {
        return false;
    }
    report = s.decoder.mouse.front();
    s.decoder.mouse.pop_front();
    return true;
}

bool ended() {
    const State& s = state();
    return !s.scripted && s.eof && s.decoder.keys.empty() && !s.decoder.deadline_us();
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

namespace platform {
template <> void Discard<input::State>::operator()(input::State* state) const {
    delete state;
}
} // namespace platform
