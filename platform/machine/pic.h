// Inside the platform: the interrupt controller. A device (the timer)
// requests its interrupt here; the request is delivered at once when
// interrupts are unmasked and no handler runs, else it stays latched (one
// request per vector, as the controller's request register holds one) and
// is delivered when they are unmasked or the running handler returns.
#pragma once

namespace platform::pic {

void request(unsigned no);

} // namespace platform::pic
