/*
 * Keeps a machine's work count in a part that power_on makes and Discard deletes; note and count
 * reach it through the current machine.
 */
#include "machine/activity.h"

#include "machine/parts.h"

#include <atomic>

namespace platform {

struct activity::State {
    std::atomic<uint64_t> work{0};
};

Part<activity::State> activity::power_on() {
    return Part<State>(new State);
}

template <> void Discard<activity::State>::operator()(activity::State* state) const {
    delete state;
}

void activity::note() {
    // Relaxed order: the count itself stays exact, but it orders no other memory.
    machine().parts().activity->work.fetch_add(1, std::memory_order_relaxed);
}

uint64_t activity::count() {
    return machine().parts().activity->work.load(std::memory_order_relaxed);
}

} // namespace platform
