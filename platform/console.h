// The keyboard and the console. kbhit()/getch() read keys without echo; an
// extended key reads as 0 and then its scan code (platform/keys.h). A poll
// that finds no key may wait a few milliseconds, so a loop spinning on kbhit()
// costs next to no CPU. DOS int 0x21 functions 0x0B, 0x07 and 0x08 answer the
// same way.
//
// Standard output and input are the console: before a program touches the
// screen they are the terminal's ordinary lines; afterwards printf writes into
// the text page at the BIOS cursor as the BIOS teletype does, and line input
// echoes there.
#pragma once

#include <cstdint>
#include <string_view>

int kbhit();
int getch();

namespace platform::console {

// A machine made with scripted input (machine.h) takes its keys from a
// queue instead of the terminal or standard input. Each byte of `bytes` is
// one getch() result; use "\0\x48" for Up.
void push_keys(std::string_view bytes);
void clear_keys();

// How often a program that did nothing but poll for input has been put to
// wait for it (kbhit or the mouse driver) so far.
uint64_t idle_waits();

} // namespace platform::console
