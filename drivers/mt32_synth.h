// An MT-32 as the tunes written for it expect it: parts 1 to 8 on MIDI
// channels 2 to 9, the rhythm part on channel 10, the module's presets and
// rhythm keys, a pitch bend range of 12 semitones. Its sounds come from a
// General MIDI synthesiser through our map of the presets; LA synthesis
// itself is not emulated.
#pragma once

#include "synth.h"

#include <memory>

namespace drivers {

std::unique_ptr<Synth> make_mt32_synth(std::unique_ptr<Synth> general_midi);

} // namespace drivers
