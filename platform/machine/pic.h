// Inside the platform: the interrupt controller. A device (the timer)
// requests its interrupt here; the request is delivered at once when
// interrupts are unmasked and no handler runs, else it stays latched (one
// request per vector, as the controller's request register holds one) and
// is delivered when they are unmasked or the running handler returns.
#pragma once

#include <functional>

namespace platform::pic {

void request(unsigned no);
// True while a request for `no` waits to be delivered: latched, or raised
// by a thread that waits for interrupts to be unmasked. Tests read it to
// know that such a thread is waiting.
bool requested(unsigned no);

// Makes `change` (a vector, a handler registration) with interrupts masked:
// it waits for a handler running on another thread to return, as disable()
// does, and delivers what was latched meanwhile afterwards. Inside a handler,
// or with interrupts already masked by the caller, nothing else can run and
// the change is made at once.
void between_handlers(const std::function<void()>& change);

} // namespace platform::pic
