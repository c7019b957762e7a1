// Inside the platform: the seams by which one service tells another that
// something happened. The terminal attaches to them; they start empty.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::hooks {

struct State {
    // The program is waiting for the vertical retrace (reading port 0x3DA):
    // a moment to bring the terminal up to date.
    std::function<void()> retrace_poll;

    // The speaker changed: `on` when port 0x61 bits 0 and 1 are both set,
    // `frequency_hz` from timer channel 2's divisor (1193182 / divisor).
    // `order` numbers the changes as the ports made them: the main line and
    // a timer handler may tell theirs in the other order.
    std::function<void(bool on, unsigned frequency_hz, uint64_t order)> speaker;

    // A program is about to run (dos_spawn_wait): hand it the terminal as a
    // shell would. program_ended: it ended; take the screen back.
    std::function<void()> program_starting;
    std::function<void()> program_ended;
};

// The current machine's hooks.
State& current();

} // namespace platform::hooks
