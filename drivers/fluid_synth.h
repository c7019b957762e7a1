// A SoundFont synthesiser: FluidSynth with one SoundFont.
#pragma once

#include "synth.h"

#include <memory>
#include <string>

namespace drivers {

struct FluidOptions {
    std::string soundfont;
    // GS bank select: controller 0 picks a variation bank, and a program
    // change on channel 10 picks a drum kit. Otherwise General MIDI.
    bool gs = false;
    bool reverb = false;
    bool chorus = false;
    double gain = 0.4;
};

// Empty when the SoundFont cannot be loaded.
std::unique_ptr<Synth> make_fluid_synth(const FluidOptions& options, unsigned rate_hz);

} // namespace drivers
