// Inside the platform: a count of the work a program has asked of the
// machine besides looking for input (file operations). The keyboard's idle
// test reads it: a loop that works between its polls is never put to sleep,
// however alike its polls look.
#pragma once

#include <cstdint>

namespace platform::activity {

void note();
uint64_t count();

} // namespace platform::activity
