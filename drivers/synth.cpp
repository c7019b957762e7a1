#include "synth.h"

#include "fluid_synth.h"

namespace drivers {

// Every family renders General MIDI for now; a card with a synthesiser of
// its own gets its case here.
std::unique_ptr<Synth> make_synth(CardId, unsigned rate_hz) {
    return make_fluid_synth(find_soundfont(), rate_hz);
}

} // namespace drivers
