// Masking, protected-mode vectors and the delivery of hardware interrupts.
//
// One lock stands for the CPU's interrupt flag. disable() takes it for the
// calling thread (waiting while a handler runs elsewhere, as the main line is
// suspended while an interrupt is serviced); enable() gives it back and
// delivers what was latched meanwhile. A handler runs with the lock taken
// too, so it never runs inside a masked section nor beside another handler;
// disable() and enable() inside a handler change nothing, as the CPU enters
// a handler with interrupts masked and leaves it with the flag restored.
#include "platform/interrupts.h"

#include "machine/parts.h"
#include "machine/pic.h"
#include "machine/timer.h"

#include <array>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::interrupts {

constexpr unsigned vector_count = 256;

// Power-on: unmasked, nothing latched, every protected-mode vector empty
// but 8 (the BIOS tick counter), no ticks counted.
struct State {
    State();

    std::mutex lock;
    std::condition_variable changed;
    bool masked = false;
    std::thread::id mask_owner;
    bool servicing = false;
    std::bitset<vector_count> pending;
    std::array<std::atomic<interrupt_handler>, vector_count> vectors{};
    std::atomic<uint32_t> tick_count{0};
};

Part<State> power_on() {
    return Part<State>(new State);
}

} // namespace platform::interrupts

namespace platform {
template <> void Discard<interrupts::State>::operator()(interrupts::State* state) const {
    delete state;
}
} // namespace platform

namespace {

using platform::interrupts::vector_count;
using InterruptState = platform::interrupts::State;

InterruptState& state() {
    return *platform::machine().parts().interrupts;
}

void bios_timer_handler() {
    state().tick_count.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

platform::interrupts::State::State() {
    for (auto& v : vectors) {
        v.store(nullptr);
    }
    vectors[8].store(&bios_timer_handler);
}

namespace {

thread_local bool in_handler = false;

bool masked_by_caller(const InterruptState& s) {
    return s.masked && s.mask_owner == std::this_thread::get_id();
}

// One handler's run: the lock is given up while it runs and taken back
// after it, and the machine leaves the handler even when it throws, so that
// a later disable() never waits for a handler that is gone.
class Servicing {
  public:
    explicit Servicing(std::unique_lock<std::mutex>& held) : held_(held) {
        state().servicing = true;
        held_.unlock();
        in_handler = true;
    }
    ~Servicing() {
        in_handler = false;
        held_.lock();
        state().servicing = false;
        state().changed.notify_all();
    }
    Servicing(const Servicing&) = delete;
    Servicing& operator=(const Servicing&) = delete;

  private:
    std::unique_lock<std::mutex>& held_;
};

// Delivers latched requests, lowest vector first, while nothing holds them
// back. Called with the lock held; runs each handler without it.
void deliver_pending(std::unique_lock<std::mutex>& held) {
    InterruptState& s = state();
    while (!s.masked && !s.servicing && s.pending.any()) {
        unsigned no = 0;
        while (!s.pending.test(no)) {
            ++no;
        }
        s.pending.reset(no);
        const interrupt_handler handler = s.vectors[no].load();
        const Servicing running(held);
        if (handler != nullptr) {
            handler();
        }
    }
}

// Gives back a mask taken by between_handlers, also when the change throws.
struct Unmask {
    Unmask() = default;
    Unmask(const Unmask&) = delete;
    Unmask& operator=(const Unmask&) = delete;
    ~Unmask() { enable(); }
};

} // namespace

void disable() {
    if (in_handler) {
        return;
    }
    InterruptState& s = state();
    std::unique_lock held(s.lock);
    if (masked_by_caller(s)) {
        return;
    }
    s.changed.wait(held, [&s] { return !s.masked && !s.servicing; });
    s.masked = true;
    s.mask_owner = std::this_thread::get_id();
}

void enable() {
    if (in_handler) {
        return;
    }
    InterruptState& s = state();
    std::unique_lock held(s.lock);
    if (!s.masked) {
        return;
    }
    s.masked = false;
    s.changed.notify_all();
    deliver_pending(held);
}

interrupt_handler dos_getvect(unsigned no) {
    return state().vectors[no % vector_count].load();
}

void dos_setvect(unsigned no, interrupt_handler handler) {
    platform::pic::between_handlers(
        [no, handler] { state().vectors[no % vector_count].store(handler); });
    if (no % vector_count == 8) {
        platform::timer::vector_hooked();
    }
}

// The previous handler runs as part of the interrupt being serviced and
// returns here; the caller's handler then ends as well.
void chain_intr(interrupt_handler handler) {
    if (handler != nullptr) {
        handler();
    }
}

namespace platform {

void raise_interrupt(unsigned no) {
    InterruptState& s = state();
    std::unique_lock held(s.lock);
    s.pending.set(no % vector_count);
    if (in_handler || masked_by_caller(s)) {
        return;
    }
    s.changed.wait(held, [&s, no] {
        return (!s.masked && !s.servicing) || !s.pending.test(no % vector_count);
    });
    deliver_pending(held);
}

uint32_t bios_ticks() {
    return state().tick_count.load(std::memory_order_relaxed);
}

} // namespace platform

namespace platform::pic {

void request(unsigned no) {
    InterruptState& s = state();
    std::unique_lock held(s.lock);
    s.pending.set(no % vector_count);
    if (in_handler) {
        return;
    }
    deliver_pending(held);
}

bool requested(unsigned no) {
    InterruptState& s = state();
    std::lock_guard held(s.lock);
    return s.pending.test(no % vector_count);
}

void between_handlers(const std::function<void()>& change) {
    // Without a machine no handler runs (drivers register before main).
    bool quiet = in_handler || current_machine() == nullptr;
    if (!quiet) {
        InterruptState& s = state();
        std::lock_guard held(s.lock);
        quiet = masked_by_caller(s);
    }
    if (quiet) {
        change();
        return;
    }
    disable();
    const Unmask unmask_after;
    change();
}

} // namespace platform::pic
