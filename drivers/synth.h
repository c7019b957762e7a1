// The seam between a card and the synthesiser that renders its tunes and
// effects. Each card asks make_synth for a synthesiser of its own family
// (card_synths.cpp holds one factory a card).
#pragma once

#include "bank_files.h"
#include "card_table.h"
#include "midi_file.h"

#include <cstddef>
#include <memory>
#include <string>

namespace drivers {

class Synth {
  public:
    virtual ~Synth() = default;
    virtual void send(const MidiMessage& message) = 0;
    // Every sound stops at once (no release, no reverb tail), controllers
    // and programs back to their start.
    virtual void silence() = 0;
    // Adds `frames` interleaved stereo frames at the rate it was made for.
    virtual void render(float* out, size_t frames) = 0;
};

// A card's synthesiser, or what it lacked to run.
struct MadeSynth {
    std::unique_ptr<Synth> synth;
    std::string missing; // the file not found, when synth is empty
    std::string package; // the Debian package that installs it; empty when
                         // the user named the file
};

// Loads the card's synthesiser and its bank from the settings read for it
// (which may take a while: a compressed SoundFont is decoded whole). Equal
// settings make the same synthesiser. The environment is not read here, so
// this may run on a thread of its own.
MadeSynth make_synth(CardId card, const CardSettings& settings, unsigned rate_hz);

} // namespace drivers
