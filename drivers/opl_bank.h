// The OPL3 card's instruments: one two-operator patch for each General MIDI
// program and one for each General MIDI percussion key, designed for this
// card (register values, not a copy of any other bank).
#pragma once

#include <cstdint>

namespace drivers {

// Operator flags, the high bits of register 0x20.
enum OplFlag : uint8_t {
    kKsr = 0x10,     // envelope rates rise with pitch
    kSustain = 0x20, // the envelope holds at the sustain level until key off
    kVibrato = 0x40,
    kTremolo = 0x80,
};

// One operator: frequency multiple (0 = one half), total level (0 loudest,
// 63 quietest, 0.75 dB a step), attack, decay, sustain level (0 loudest,
// 3 dB a step), release (rates 15 fastest), waveform 0-7, flags.
struct OplOperator {
    uint8_t mult, level, attack, decay, sustain, release, wave, flags;
};

// A two-operator voice: the modulator and the carrier, the modulator's
// feedback 0-7, and whether both operators sound on their own (additive)
// instead of the modulator bending the carrier (FM).
struct OplPatch {
    const char* name;
    OplOperator modulator;
    OplOperator carrier;
    uint8_t feedback;
    bool additive;
};

// A percussion key plays a patch at a fixed note.
struct OplDrum {
    OplPatch patch;
    uint8_t note;
};

constexpr int opl_first_drum_key = 35;
constexpr int opl_last_drum_key = 81;

// Program 0-127.
const OplPatch& opl_melodic_patch(uint8_t program);
// Any key; keys outside the General MIDI percussion range answer with the
// nearest key inside it, so that every drum hit sounds.
const OplDrum& opl_drum(uint8_t key);

} // namespace drivers
