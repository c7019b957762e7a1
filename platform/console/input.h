// Inside the platform: where keys and mouse reports come from. With a
// terminal, from the bytes it sends; without one, from standard input; in
// tests, from a script of keys. Console and mouse driver both read here.
#pragma once

#include "console/key_decoder.h"

#include <cstdint>
#include <string_view>

namespace platform::input {

// Reads whatever has arrived, without waiting.
void poll();
// A poll by a program looking for input (kbhit, the mouse driver): brings
// the terminal up to date, reads what has arrived, and when the program is
// only spinning on polls with nothing arriving, sleeps until input comes or
// idle_sleep_us passes.
void idle_poll();
constexpr uint64_t idle_sleep_us = 20000;
// Sleeps until input may have arrived or `timeout_us` passes.
void wait(uint64_t timeout_us);

bool key_waiting();
uint8_t take_key();
bool take_mouse(keys::MouseReport& report);
// Standard input has ended and every key from it has been read.
bool ended();

// Tests: keys come from a queue.
void use_scripted();
bool scripted();
void push_scripted(std::string_view bytes);
void clear();

} // namespace platform::input
