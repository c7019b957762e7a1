#include "machine/activity.h"

#include <atomic>

namespace platform::activity {
namespace {

std::atomic<uint64_t> work{0};

} // namespace

void note() {
    work.fetch_add(1, std::memory_order_relaxed);
}

uint64_t count() {
    return work.load(std::memory_order_relaxed);
}

} // namespace platform::activity
