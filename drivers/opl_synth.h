// The OPL3 card: General MIDI played on an emulated OPL3 chip (the Nuked
// core from AdPlug) through our own voice allocator and instrument bank,
// rendered at the chip's own rate and resampled to the mix rate.
#pragma once

#include "synth.h"

#include <memory>

namespace drivers {

// The rate the chip runs at: its 14.318 MHz clock divided by 288.
constexpr unsigned opl_rate_hz = 49716;

// Empty when the resampler cannot be made for `rate_hz`.
std::unique_ptr<Synth> make_opl_synth(unsigned rate_hz);

} // namespace drivers
