#include "dos/critical_error.h"

#include "machine/parts.h"
#include "platform/files.h"

#include <atomic>

namespace platform::critical_error {

// Power-on: no handler, so DOS fails the operation.
struct State {
    std::atomic<harderr_handler> installed{nullptr};
};

Part<State> power_on() {
    return Part<State>(new State);
}

namespace {

std::atomic<harderr_handler>& installed() {
    return machine().parts().critical_error->installed;
}

constexpr unsigned write_bit = 0x0100;
// A disk (bit 15 clear) in its data area (bits 9 and 10), with fail, retry
// and ignore all allowed (bits 11 to 13), as DOS 3 and later report it.
constexpr unsigned data_area = 0x0600;
constexpr unsigned answers_allowed = 0x3800;

// The handler's error code (DI): the extended error less 19.
constexpr int first_critical = dos_error::write_protected;

bool is_critical(int error) {
    return error == dos_error::write_protected || error == dos_error::drive_not_ready ||
           error == dos_error::write_fault || error == dos_error::read_fault ||
           error == dos_error::general_failure;
}

} // namespace

int run(unsigned drive, Access access, bool ignorable, const std::function<int()>& attempt) {
    for (;;) {
        const int error = attempt();
        const harderr_handler handler = installed().load();
        if (!is_critical(error) || handler == nullptr) {
            return error;
        }
        const unsigned device_error = (drive & 0xFF) | data_area | answers_allowed |
                                      (access == Access::write ? write_bit : 0);
        unsigned device_header = 0;
        const int answer =
            handler(device_error, static_cast<unsigned>(error - first_critical), &device_header);
        if (answer == HARDERR_RETRY) {
            continue;
        }
        if (answer == HARDERR_IGNORE && ignorable) {
            return 0;
        }
        return error;
    }
}

} // namespace platform::critical_error

void dos_harderr(harderr_handler handler) {
    platform::critical_error::installed().store(handler);
}

namespace platform {
template <> void Discard<critical_error::State>::operator()(critical_error::State* state) const {
    delete state;
}
} // namespace platform
