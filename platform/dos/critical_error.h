// Inside the platform: running a disk operation under the critical-error
// handler (int 0x24).
#pragma once

#include <functional>

namespace platform::critical_error {

enum class Access { read, write };

// Runs `attempt` (which returns 0 or a DOS error code) on `drive` (0 = A:).
// A critical error (write protected, drive not ready, write fault, read
// fault, general failure) goes to the program's handler: retry runs the attempt
// again; ignore returns 0 where `ignorable` (a transfer then reports what it
// moved), else the error like fail; fail (and abort, which ends nothing
// here) returns the error. Without a handler the error is returned.
int run(unsigned drive, Access access, bool ignorable, const std::function<int()>& attempt);

} // namespace platform::critical_error
