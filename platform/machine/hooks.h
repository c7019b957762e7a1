// Inside the platform: the seams by which one service tells another that
// something happened. The terminal attaches to them; they start empty.
#pragma once

#include <functional>

namespace platform::hooks {

struct State {
    // The program is waiting for the vertical retrace (reading port 0x3DA):
    // a moment to bring the terminal up to date.
    std::function<void()> retrace_poll;

    // The speaker changed: `on` when port 0x61 bits 0 and 1 are both set,
    // `frequency_hz` from timer channel 2's divisor (1193182 / divisor).
    std::function<void(bool on, unsigned frequency_hz)> speaker;

    // A program is about to run (dos_spawn_wait): hand it the terminal as a
    // shell would. program_ended: it ended; take the screen back.
    std::function<void()> program_starting;
    std::function<void()> program_ended;
};

// The current machine's hooks.
State& current();

} // namespace platform::hooks
