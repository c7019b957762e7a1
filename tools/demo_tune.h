// "Harbour Lights", the demo tune: eight bars of our own in C major for
// flute, bass and drums, as a format 1 Standard MIDI File with a tempo
// change and running status.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

std::vector<uint8_t> demo_tune();

} // namespace tools
