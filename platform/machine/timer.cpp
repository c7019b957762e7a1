// Interval timer channel 0: the rate of interrupt 8. With the manual clock
// advance_us() delivers the ticks; with the system clock a thread does, from
// the moment a program programs the timer or takes interrupt 8 over (a
// program that does neither never gets a thread).
#include "machine/timer.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "machine/pic.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

namespace platform::timer {
namespace {

constexpr uint32_t full_count = 65536;
// Longer than the wait of an idle program that holds the ticks.
constexpr uint64_t max_lag_us = 1000000;

// Tick k after `origin_us` falls due at origin_us + k * divisor / input_hz
// seconds, rounded up to the microsecond in which it happens. input_hz ticks
// take exactly divisor seconds, so the origin moves on by such cycles and the
// sum never drifts nor overflows.
struct Channel0 {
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

Channel0& channel() {
    static Channel0 instance;
    return instance;
}

void run_thread(const std::stop_token& stop) {
    Channel0& c = channel();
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

void stop_thread() {
    Channel0& c = channel();
    std::unique_lock held(c.lock);
    if (!c.thread.joinable()) {
        return;
    }
    std::jthread finishing = std::move(c.thread);
    held.unlock();
    finishing.request_stop();
    finishing.join();
}

// The thread must be gone before the program's own data is destroyed at
// exit, since its handler may use that data.
void stop_at_exit() {
    stop_thread();
}

// Called with the channel's lock held.
void start_thread_if_wanted() {
    Channel0& c = channel();
    if (!c.wanted || c.thread.joinable() || clock::is_manual()) {
        return;
    }
    // The services the thread uses exist before the exit hook is registered,
    // so they are destroyed after it has run.
    (void)dos_getvect(8);
    (void)clock::now_us();
    static const bool registered = std::atexit(stop_at_exit) == 0;
    (void)registered;
    c.restart(clock::now_us());
    c.thread = std::jthread(run_thread);
}

} // namespace

void program_channel0(uint32_t count) {
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    c.divisor = count == 0 ? full_count : count;
    c.restart(clock::now_us());
    c.wanted = true;
    start_thread_if_wanted();
}

void vector_hooked() {
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    c.wanted = true;
    start_thread_if_wanted();
}

uint64_t next_due_us() {
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    return c.next_due();
}

void deliver_due(uint64_t now_us) {
    Channel0& c = channel();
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
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    c.held = true;
}

void release_ticks() {
    Channel0& c = channel();
    {
        std::lock_guard held(c.lock);
        if (!c.held)
            return;
    }
    // The ticks held back are delivered here, before the program goes on,
    // as the machine would have delivered them meanwhile.
    const uint64_t now = clock::now_us();
    while (next_due_us() <= now)
        deliver_due(now);
    clock::notify_listeners(now);
    std::lock_guard held(c.lock);
    c.held = false;
    c.changed.notify_all();
}

bool ticks_held() {
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    return c.held;
}

bool delivering() {
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    return c.thread.joinable();
}

void clock_mode_changing() {
    stop_thread();
}

void clock_mode_changed() {
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    c.restart(clock::now_us());
    start_thread_if_wanted();
}

void reset() {
    stop_thread();
    Channel0& c = channel();
    std::lock_guard held(c.lock);
    c.divisor = full_count;
    c.wanted = false;
    c.held = false;
    c.restart(clock::now_us());
}

} // namespace platform::timer
