// Inside the platform: the PC speaker (timer channel 2 gated by port 0x61).
// A beep is a square wave on the audio device when one opens, else one ring
// of the terminal's bell.
#pragma once

#include <cstdint>

namespace platform::speaker {

// The speaker's gate or frequency changed (the ports' hook), as the ports'
// `order`th change. A change that comes after a later one is stale and
// passed over, so the speaker ends as the ports last left it.
void change(bool on, unsigned frequency_hz, uint64_t order);
// One beep (also the console's bell character).
void ring();
// Beeps sounded so far.
int beeps();

} // namespace platform::speaker
