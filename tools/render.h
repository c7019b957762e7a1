// Renders a tune or a sample on one of the six cards, the way a program
// would play it: the card's driver image behind interrupt 0x66, the card
// initialised, the timer tick at the host's rate (divisor 17015, about 70
// a second), all by the manual clock, so it runs as fast as the CPU allows.
#pragma once

#include "drivers/card_table.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tools {

constexpr uint16_t render_divisor = 17015;

// Interleaved stereo frames at platform::audio::mix_rate_hz.
struct Rendering {
    std::vector<float> frames;
};

// A rendering, or what went wrong, for the user.
using RenderResult = std::variant<Rendering, std::string>;

// A Standard MIDI File, from its start for as long as the file says (to
// the tick that reaches its last event).
RenderResult render_tune(const drivers::CardInfo& card, const std::vector<uint8_t>& tune);

// A sample file (header, then unsigned 8-bit bytes at 22050 Hz) on channel
// 0 at full volume, centred: from its start to its end, once (a looping
// sample's loop is not followed).
RenderResult render_sample(const drivers::CardInfo& card, const std::vector<uint8_t>& sample);

// Renders `input` as a tune when it is a Standard MIDI File, else as a
// sample file.
RenderResult render_file(const drivers::CardInfo& card, const std::vector<uint8_t>& input);

// Writes 16-bit stereo WAV at the mix rate; false when it cannot.
bool write_wav(const std::string& path, const std::vector<float>& frames);

} // namespace tools
