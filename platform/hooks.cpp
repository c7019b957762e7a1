/*
 * Defines the namespace-level retrace and speaker hooks, which start out empty.
 */
#include "hooks.h"

namespace platform::hooks {

std::function<void()> retrace_poll;
std::function<void(bool on, unsigned frequency_hz)> speaker;

} // namespace platform::hooks
