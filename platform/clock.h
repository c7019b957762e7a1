// The one clock of the machine. The timer thread, the retrace bit, the
// keyboard's Esc timeout and the null audio output all read it. It is the
// system's steady clock, or (chosen when the machine is made, see
// machine.h) a manual clock that tests advance by hand; advancing delivers
// every timer interrupt and every audio period that falls due, in order, on
// the caller's thread, so no test has to sleep.
#pragma once

#include "platform/registration.h"

#include <cstdint>
#include <functional>

namespace platform::clock {

uint64_t now_us();

// False for the manual clock: time stands still until advance_us() moves
// it, so whatever runs on time is run by the one who advances it, and no
// thread of the machine may wait for it to move.
bool moves_by_itself();
// Moves the manual clock on; the system clock ignores it.
void advance_us(uint64_t delta_us);
// Returns once the clock reads `clock_us`: the system clock is slept on,
// the manual clock is advanced to it.
void wait_until_us(uint64_t clock_us);

// Something that runs on time: called with the clock's new reading, by
// advance_us in manual mode after each timer interrupt and at the end of the
// advance, and with the system clock by the timer thread after each timer
// interrupt (the thread runs once a program programs the timer or takes
// interrupt 8 over; before that no listener is called). The listener is
// called while the returned handle lasts; ending the handle waits for a call
// running on another thread, so once it has ended the listener's owner may go.
// A listener may end its own handle.
using Listener = std::function<void(uint64_t now_us)>;
[[nodiscard]] Registration add_listener(Listener listener);

} // namespace platform::clock
