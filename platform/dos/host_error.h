// Inside the platform: host errors as DOS error codes.
#pragma once

namespace platform::host_error {

// `err` is the errno of a failed host call on `drive` (0 = A:); `writing`
// when the call would have changed the medium. A read-only medium turns a
// refused write into write_protected; EIO becomes a read or write fault.
int to_dos(int err, bool writing, unsigned drive);

} // namespace platform::host_error
