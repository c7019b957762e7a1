#include "speaker.h"

#include "terminal_writer.h"

namespace platform::speaker {
namespace {

struct State {
    bool on = false;
    int beeps = 0;
};

// At namespace scope, so that it outlives the exit handlers registered
// while the program runs.
State instance;

State& state() {
    return instance;
}

} // namespace

void change(bool on, unsigned) {
    State& s = state();
    // A beep starts when the gate opens; a new frequency while it sounds, or
    // the gate closing, is not a new beep.
    if (on && !s.on)
        ring();
    s.on = on;
}

void ring() {
    ++state().beeps;
    terminal_writer::ring_bell();
}

int beeps() {
    return state().beeps;
}

} // namespace platform::speaker
