// Inside the platform: where keys and mouse reports come from. With a
// terminal, from the bytes it sends; without one, from standard input; in
// tests, from a script of keys. Console and mouse driver both read here.
#pragma once

#include "console/key_decoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::input {

// Reads whatever has arrived, without waiting.
void poll();
// A poll by a program looking for input (kbhit, the mouse driver): brings
// the terminal up to date, reads what has arrived, and when the program is
// only polling with nothing arriving, waits for input (see idle_wait_us).
void idle_poll();
// The longest wait of an idle program while a sound plays.
constexpr uint64_t idle_sleep_us = 20000;
// A wait without a time limit.
constexpr uint64_t forever = UINT64_MAX;
// The waits an idle program has been put to so far.
uint64_t idle_waits();
// How long an idle program may wait for input now: forever, unless a sound
// plays or a timer handler runs.
uint64_t idle_wait_us();
// Shows what the frame limit held back, then sleeps until input may have
// arrived, a signal or resize came, or `timeout_us` (or forever) passes.
void wait(uint64_t timeout_us);
// Ends the current or the next wait at once; async-signal-safe, for the
// signal handlers (a resize).
void interrupt_wait();

bool key_waiting();
uint8_t take_key();
// Keys waiting now; whether `key` is among those that came after the first
// `first` of them.
size_t keys_queued();
bool key_queued_since(size_t first, uint8_t key);
bool take_mouse(keys::MouseReport& report);
// Standard input has ended and every key from it has been read.
bool ended();

// Keys come from a queue (a machine made with scripted input).
bool scripted();
void push_scripted(std::string_view bytes);
void clear();

} // namespace platform::input
