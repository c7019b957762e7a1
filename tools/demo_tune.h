// The six demo tunes, one a card, each written for its card's family, as
// format 1 Standard MIDI Files of 20 to 40 seconds:
//   1 "Pixel Harbour"        sparse lines an FM chip renders cleanly: square
//                            lead, synth bass, FM electric piano
//   2 "Rain on Glass"        a ballad for a small wavetable ROM with its
//                            reverb and chorus turned up
//   3 "Tracker Nights"       a sampled-instrument groove: slap bass, organ,
//                            brass stabs, overdriven guitar
//   4 "Garden of Variations" a GS tune: GS reset, variation sounds (bank 8)
//                            and the Brush drum kit picked by program change
//   5 "Castle Gate"          an MT-32 tune: its preset numbers on channels 2
//                            to 9, its rhythm part on 10, a display message
//   6 "Grand Parade"         a General MIDI march for a full orchestra
#pragma once

#include "drivers/card_table.h"

#include <cstdint>
#include <vector>

namespace tools {

std::vector<uint8_t> demo_tune(drivers::CardId card);

} // namespace tools
