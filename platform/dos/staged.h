// Inside the platform: the temporary files of staged writes (dos_creat_staged),
// kept where a signal handler can find and remove them.
#pragma once

#include <string>

namespace platform::staged {

// Records the temporary file `temporary` in the directory `dir_fd`, to be
// renamed to `final_name` there; the record owns `dir_fd` from now on.
// Returns the record's number, or -1 when every record is taken (the
// directory is then closed).
int add(int dir_fd, const std::string& temporary, const std::string& final_name);

// Closes the record's directory and forgets it. With `renaming` the
// temporary file is first renamed to its final name (0 or an errno); else
// it is removed.
int finish(int record, bool renaming);

// Removes every temporary file still recorded. Async-signal-safe: for the
// handlers of the signals that end the program.
void remove_all() noexcept;

} // namespace platform::staged
