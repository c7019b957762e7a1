// The seam between a card and the synthesiser that renders its tunes and
// effects. Each card asks make_synth for a synthesiser of its own family;
// for now every card gets General MIDI through FluidSynth, and a card that
// grows a synthesiser of its own (FM, wavetable, LA) answers here.
#pragma once

#include "card_table.h"
#include "midi_file.h"

#include <cstddef>
#include <memory>

namespace drivers {

class Synth {
  public:
    virtual ~Synth() = default;
    virtual void send(const MidiMessage& message) = 0;
    // Every note off at once, controllers and programs back to their start.
    virtual void silence() = 0;
    // Adds `frames` interleaved stereo frames at the rate it was made for.
    virtual void render(float* out, size_t frames) = 0;
};

// Empty when the card's synthesiser cannot run (no SoundFont found).
std::unique_ptr<Synth> make_synth(CardId card, unsigned rate_hz);

} // namespace drivers
