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

// Something that runs on time: called with the clock's new reading, by
// advance_us in manual mode after each timer interrupt and at the end of the
// advance, and with the system clock by the timer thread after each timer
// interrupt (the thread runs once a program programs the timer or takes
// interrupt 8 over; before that no listener is called).
using Listener = std::function<void(uint64_t now_us)>;
int add_listener(Listener listener);
// Once this returns no call of the listener runs on another thread.
void remove_listener(int id);

} // namespace platform::clock
