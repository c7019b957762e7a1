// The one clock of the machine. The timer thread, the retrace bit, the
// keyboard's Esc timeout and the null audio output all read it. Tests switch
// to a manual clock and advance it by hand; advancing delivers every timer
// interrupt and every audio period that falls due, in order, on the caller's
// thread, so no test has to sleep.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::clock {

uint64_t now_us();

// Manual mode: time stands still until advance_us() moves it.
void use_manual();
void use_system();
bool is_manual();
void advance_us(uint64_t delta_us);

// Something that runs on time: called (from the timer thread, or from
// advance_us in manual mode) with the clock's new reading.
using Listener = std::function<void(uint64_t now_us)>;
int add_listener(Listener listener);
void remove_listener(int id);

} // namespace platform::clock
