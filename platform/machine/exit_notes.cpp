/*
 * Collects exit notes: add appends them under a lock from any thread; tell moves them out and
 * writes them to standard error.
 */
#include "platform/exit_notes.h"

#include "machine/parts.h"

#include <cstdio>
#include <mutex>

namespace platform {

struct exit_notes::State {
    std::mutex lock;
    std::string text;
};

Part<exit_notes::State> exit_notes::power_on() {
    return Part<State>(new State);
}

template <> void Discard<exit_notes::State>::operator()(exit_notes::State* state) const {
    delete state;
}

// A card notes a missing bank on the thread that loads it.
void exit_notes::add(std::string text) {
    // With no machine alive the note is dropped, rather than ending the program as machine()
    // would.
    Machine* m = current_machine();
    if (m == nullptr) {
        return;
    }
    State& s = *m->parts().exit_notes;
    std::lock_guard held(s.lock);
    s.text += text;
}

void exit_notes::tell() {
    State& s = *machine().parts().exit_notes;
    std::string text;
    {
        std::lock_guard held(s.lock);
        // The swap empties the store, so each note is told once, and the write happens outside the
        // lock.
        text.swap(s.text);
    }
    if (!text.empty()) {
        std::fputs(text.c_str(), stderr);
    }
}

} // namespace platform
