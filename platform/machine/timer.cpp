// Interval timer channel 0: the rate of interrupt 8. With the manual clock
// advance_us() delivers the ticks; with the system clock a thread does, from
// the moment a program programs the timer or takes interrupt 8 over (a
// program that does neither never gets a thread).
#include "machine/timer.h"

#include "machine/parts.h"
#include "machine/pic.h"
#include "platform/clock.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace platform::timer {
namespace {

constexpr uint32_t full_count = 65536;
// Longer than the wait of an idle program that holds the ticks.
constexpr uint64_t max_lag_us = 1000000;

} // namespace

// Tick k after `origin_us` falls due at origin_us + k * divisor / input_hz
// seconds, rounded up to the microsecond in which it happens. input_hz ticks
// take exactly divisor seconds, so the origin moves on by such cycles and the
// sum never drifts nor overflows.
struct State {
    std::mutex lock;
    std::condition_variable_any changed;
    uint32_t divisor = full_count;
    uint64_t origin_us = 0;
    uint64_t ticks_since_origin = 0;
    uint64_t generation = 0;
    bool wanted = false;
    bool held = false; // hold_ticks()

    std::jthread thread;

    uint64_t due_us(uint64_t tick) const {
        return origin_us + (tick * divisor * 1000000 + input_hz - 1) / input_hz;
    }
    uint64_t next_due() const { return due_us(ticks_since_origin + 1); }
    void restart(uint64_t now_us) {
        origin_us = now_us;
        ticks_since_origin = 0;
        ++generation;
        changed.notify_all();
    }
};

// Power-on: divisor 65536, no thread, the schedule from the clock's reading.
Part<State> power_on() {
    Part<State> c(new State);
    c->restart(clock::now_us());
    return c;
}

namespace {

State& channel() {
    return *machine().parts().timer;
}

void run_thread(const std::stop_token& stop, State& c) {
    std::unique_lock held(c.lock);
    while (!stop.stop_requested()) {
        if (c.held) {
            c.changed.wait(held, stop, [&c] { return !c.held; });
            continue;
        }
        const uint64_t due = c.next_due();
        const uint64_t generation = c.generation;
        if (c.changed.wait_until(held, stop, clock::system_time_at(due),
                                 [&c, generation] { return c.generation != generation; }) ||
            stop.stop_requested() || c.held) {
            continue;
        }
        held.unlock();
        const uint64_t now = clock::now_us();
        deliver_due(now);
        clock::notify_listeners(now);
        held.lock();
    }
}

// Called with the channel's lock held. With the manual clock, whoever
// advances it delivers the ticks.
void start_thread_if_wanted(State& c) {
    if (!c.wanted || c.thread.joinable() || !clock::moves_by_itself()) {
        return;
    }
    c.restart(clock::now_us());
    c.thread = std::jthread([&c](const std::stop_token& stop) { run_thread(stop, c); });
}

} // namespace

void stop_thread() {
    State& c = channel();
    std::unique_lock held(c.lock);
    if (!c.thread.joinable()) {
        return;
    }
    std::jthread finishing = std::move(c.thread);
    held.unlock();
    finishing.request_stop();
    finishing.join();
}

void program_channel0(uint32_t count) {
    State& c = channel();
    std::lock_guard held(c.lock);
    c.divisor = count == 0 ? full_count : count;
    c.restart(clock::now_us());
    c.wanted = true;
    start_thread_if_wanted(c);
}

void vector_hooked() {
    State& c = channel();
    std::lock_guard held(c.lock);
    c.wanted = true;
    start_thread_if_wanted(c);
}

uint64_t next_due_us() {
    State& c = channel();
    std::lock_guard held(c.lock);
    return c.next_due();
}

void deliver_due(uint64_t now_us) {
    State& c = channel();
    {
        std::lock_guard held(c.lock);
        if (c.next_due() > now_us) {
            return;
        }
        // A thread that the host held up catches up tick by tick, as the
        // machine would have delivered them; one held up for longer than
        // max_lag_us (a suspended host) drops what it missed and keeps the
        // phase. The origin moves on by whole cycles of input_hz ticks.
        const uint64_t cycle_us = uint64_t{c.divisor} * 1000000;
        if (now_us - c.next_due() > max_lag_us) {
            c.origin_us += (now_us - c.origin_us) / cycle_us * cycle_us;
            c.ticks_since_origin = (now_us - c.origin_us) * input_hz / cycle_us;
        } else if (++c.ticks_since_origin == input_hz) {
            c.origin_us += cycle_us;
            c.ticks_since_origin = 0;
        }
    }
    pic::request(8);
}

void hold_ticks() {
    State& c = channel();
    std::lock_guard held(c.lock);
    c.held = true;
}

void release_ticks() {
    State& c = channel();
    {
        std::lock_guard held(c.lock);
        if (!c.held) {
            return;
        }
    }
    // The ticks held back are delivered here, before the program goes on,
    // as the machine would have delivered them meanwhile.
    const uint64_t now = clock::now_us();
    while (next_due_us() <= now) {
        deliver_due(now);
    }
    clock::notify_listeners(now);
    std::lock_guard held(c.lock);
    c.held = false;
    c.changed.notify_all();
}

bool ticks_held() {
    State& c = channel();
    std::lock_guard held(c.lock);
    return c.held;
}

bool delivering() {
    State& c = channel();
    std::lock_guard held(c.lock);
    return c.thread.joinable();
}

} // namespace platform::timer

namespace platform {
template <> void Discard<timer::State>::operator()(timer::State* state) const {
    delete state;
}
} // namespace platform
