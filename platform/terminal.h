// The terminal handed to another program: a program run by dos_spawn_wait
// gets the terminal as a shell would give it (normal screen, normal modes),
// and the text screen comes back, repainted, when it ends. Both calls do
// nothing when the text screen is not up.
#pragma once

namespace platform::terminal {

void suspend();
void resume();

} // namespace platform::terminal
