#include "machine/hooks.h"

namespace platform::hooks {

std::function<void()> retrace_poll;
std::function<void(bool on, unsigned frequency_hz)> speaker;
std::function<void()> program_starting;
std::function<void()> program_ended;

} // namespace platform::hooks
