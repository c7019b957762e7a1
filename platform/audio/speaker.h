// Inside the platform: the PC speaker (timer channel 2 gated by port 0x61).
// A beep is a square wave on the audio device when one opens, else one ring
// of the terminal's bell.
#pragma once

namespace platform::speaker {

// The speaker's gate or frequency changed (the ports' hook).
void change(bool on, unsigned frequency_hz);
// One beep (also the console's bell character).
void ring();
// Beeps sounded so far.
int beeps();

} // namespace platform::speaker
