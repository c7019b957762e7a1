// The machine's one clock: the system's steady clock, or a manual clock that
// only advance_us() moves.
#include "platform/clock.h"

#include "machine/parts.h"
#include "machine/timer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::clock {
namespace {

struct ListenerEntry {
    Listener call;
    bool removed = false;
    int calls_running = 0;
};

thread_local const ListenerEntry* running_here = nullptr;

} // namespace

// Manual time starts at zero with each machine, so a test's readings do not
// depend on what ran before it.
struct State {
    explicit State(Backends::Clock kind) : manual(kind == Backends::Clock::manual) {}
    const bool manual;
    const std::chrono::steady_clock::time_point system_origin = std::chrono::steady_clock::now();
    std::atomic<uint64_t> manual_now_us{0};
    std::mutex listeners_lock;
    std::condition_variable listener_done;
    std::map<int, std::shared_ptr<ListenerEntry>> listeners;
    int next_listener_id = 1;
};

Part<State> power_on(Backends::Clock kind) {
    return Part<State>(new State(kind));
}

namespace {

State& state() {
    return *machine().parts().clock;
}

uint64_t system_now_us() {
    const auto elapsed = std::chrono::steady_clock::now() - state().system_origin;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

// One call of a listener: the lock is given up while it runs and taken back
// after it, and the call counts as over even when the listener throws, so
// that ending a listener never waits for a call that is gone.
class ListenerCall {
  public:
    ListenerCall(std::unique_lock<std::mutex>& held, ListenerEntry& entry)
        : held_(held), entry_(entry), outer_(running_here) {
        ++entry_.calls_running;
        held_.unlock();
        running_here = &entry_;
    }
    ~ListenerCall() {
        running_here = outer_;
        held_.lock();
        --entry_.calls_running;
        state().listener_done.notify_all();
    }
    ListenerCall(const ListenerCall&) = delete;
    ListenerCall& operator=(const ListenerCall&) = delete;

  private:
    std::unique_lock<std::mutex>& held_;
    ListenerEntry& entry_;
    const ListenerEntry* outer_;
};

// Waits for a call of the listener running on another thread, so that its
// owner may go away once this returns.
void remove_listener(State& s, int id) {
    std::unique_lock held(s.listeners_lock);
    const auto found = s.listeners.find(id);
    if (found == s.listeners.end()) {
        return;
    }
    const std::shared_ptr<ListenerEntry> entry = found->second;
    s.listeners.erase(found);
    entry->removed = true;
    const int own_calls = running_here == entry.get() ? 1 : 0;
    s.listener_done.wait(held, [&entry, own_calls] { return entry->calls_running <= own_calls; });
}

} // namespace

uint64_t now_us() {
    const State& s = state();
    return s.manual ? s.manual_now_us.load() : system_now_us();
}

bool moves_by_itself() {
    return !state().manual;
}

void wait_until_us(uint64_t clock_us) {
    const State& s = state();
    if (s.manual) {
        const uint64_t now = s.manual_now_us.load();
        if (clock_us > now) {
            advance_us(clock_us - now);
        }
    } else {
        std::this_thread::sleep_until(system_time_at(clock_us));
    }
}

// Time moves from one timer interrupt to the next, so that every interrupt
// and every listener sees the clock at the moment it falls due, in order.
void advance_us(uint64_t delta_us) {
    State& s = state();
    if (!s.manual) {
        return;
    }
    const uint64_t target = s.manual_now_us.load() + delta_us;
    if (timer::ticks_held()) {
        // As the timer thread would: the ticks come at release_ticks().
        s.manual_now_us.store(target);
        notify_listeners(target);
        return;
    }
    uint64_t now = s.manual_now_us.load();
    do {
        now = std::min(target, timer::next_due_us());
        s.manual_now_us.store(now);
        timer::deliver_due(now);
        notify_listeners(now);
    } while (now < target);
}

Registration add_listener(Listener listener) {
    State& s = state();
    std::lock_guard held(s.listeners_lock);
    const int id = s.next_listener_id++;
    s.listeners.emplace(id, std::make_shared<ListenerEntry>(ListenerEntry{std::move(listener)}));
    // A handle that outlives its machine ends as nothing: the listener went
    // with the machine's clock.
    return Registration([serial = machine().parts().serial, id] {
        Machine::Parts* parts = parts_of(serial);
        if (parts != nullptr && parts->clock) {
            remove_listener(*parts->clock, id);
        }
    });
}

void notify_listeners(uint64_t now) {
    State& s = state();
    std::vector<std::shared_ptr<ListenerEntry>> current;
    std::unique_lock held(s.listeners_lock);
    for (const auto& [id, entry] : s.listeners) {
        current.push_back(entry);
    }
    for (const auto& entry : current) {
        if (entry->removed) {
            continue;
        }
        const ListenerCall running(held, *entry);
        entry->call(now);
    }
}

std::chrono::steady_clock::time_point system_time_at(uint64_t clock_us) {
    return state().system_origin + std::chrono::microseconds(clock_us);
}

} // namespace platform::clock

namespace platform {
template <> void Discard<clock::State>::operator()(clock::State* state) const {
    delete state;
}
} // namespace platform
