// Inside the platform: interval timer channel 0 and the thread that turns
// its rate into interrupt 8, and the clock's side of it.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::timer {

// The input clock of the interval timer.
constexpr uint64_t input_hz = 1193182;

// Programs channel 0 (the count as written; 0 stands for 65536). The next
// interrupt falls due one period from now.
void program_channel0(uint32_t count);
// A program took interrupt 8 over: from now on it expects ticks.
void vector_hooked();
// The clock reading at which the next interrupt 8 falls due.
uint64_t next_due_us();
// Requests interrupt 8 when one is due at `now_us`, and schedules the next.
void deliver_due(uint64_t now_us);
// An idle program waits for input and nothing sounds: no tick can change
// what anyone sees until the program runs again, so the thread delivers
// none (and sleeps) until release_ticks(), which delivers the ticks due
// meanwhile on the calling thread, one by one, and lets the thread go on.
void hold_ticks();
void release_ticks();
bool ticks_held();
// True while interrupt 8 is delivered on time (the thread runs): a program's
// handler may change what it polls.
bool delivering();

} // namespace platform::timer

namespace platform::clock {

// Calls every listener with `now_us` (the timer thread, advance_us).
void notify_listeners(uint64_t now_us);
// The moment of the system clock at which it reads `clock_us`.
std::chrono::steady_clock::time_point system_time_at(uint64_t clock_us);

} // namespace platform::clock
