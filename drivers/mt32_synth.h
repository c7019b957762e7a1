// An MT-32 as the tunes written for it expect it: parts 1 to 8 on MIDI
// channels 2 to 9, the rhythm part on channel 10, the module's presets and
// rhythm keys, a pitch bend range of 12 semitones. Its sounds come from a
// General MIDI synthesiser through our map of the presets; LA synthesis
// itself is not emulated.
#pragma once

#include "synth.h"

#include <memory>
#include <optional>
#include <vector>

namespace drivers {

std::unique_ptr<Synth> make_mt32_synth(std::unique_ptr<Synth> general_midi);

// The message a General MIDI synthesiser gets for MT-32 message `message`;
// none for one the MT-32 would not take (a channel it does not listen to, a
// rhythm key it has no sound for, a program change on the rhythm part).
std::optional<MidiMessage> mt32_to_general_midi(const MidiMessage& message);

// What the MT-32 sets up as it comes up, in General MIDI messages: each
// part's preset and a pitch bend range of 12 semitones.
std::vector<MidiMessage> mt32_power_on();

} // namespace drivers
