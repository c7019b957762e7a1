// General MIDI through FluidSynth, with the SoundFont named by the setting
// TONEBENCH_SOUNDFONT, else the one the Debian packages install.
#pragma once

#include "synth.h"

#include <memory>
#include <string>

namespace drivers {

// The SoundFont to load: TONEBENCH_SOUNDFONT when it is set (even to a file
// that is missing, so that a user can turn tunes off), else the first
// General MIDI SoundFont found in the usual Debian places; empty when none.
std::string find_soundfont();

std::unique_ptr<Synth> make_fluid_synth(const std::string& soundfont, unsigned rate_hz);

} // namespace drivers
