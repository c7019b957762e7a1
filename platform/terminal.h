// The terminal handed to another program: a program run by dos_spawn_wait
// gets the terminal as a shell would give it (normal screen, normal modes,
// Ctrl-C its own), and the text screen comes back, repainted, when it ends.
// dos_spawn_wait calls these through the platform's hooks.
#pragma once

namespace platform::terminal {

void suspend();
void resume();

} // namespace platform::terminal
