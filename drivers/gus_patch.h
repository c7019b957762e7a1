// Reads a Gravis Ultrasound instrument patch (.pat, "GF1PATCH110"): the
// first layer of the first instrument, each of its samples with its key
// range, tuning, loop, six-stage envelope and tremolo and vibrato.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drivers {

enum GusMode : uint8_t {
    kGus16Bit = 0x01,
    kGusUnsigned = 0x02,
    kGusLooping = 0x04,
    kGusBidirectional = 0x08,
    kGusBackward = 0x10,
    kGusSustain = 0x20,  // the envelope holds after its third stage until key off
    kGusEnvelope = 0x40, // the envelope is used at all
    kGusFastRelease = 0x80,
};

struct GusLfo {
    uint8_t sweep, rate, depth;
};

struct GusSample {
    // Signed 16-bit frames, with one more frame copied after the last so
    // that interpolation may always read one frame ahead.
    std::vector<int16_t> frames;
    size_t length = 0;       // frames, not counting the copy
    uint32_t loop_start = 0; // in 1/16 frames
    uint32_t loop_end = 0;   // in 1/16 frames; loop_start < loop_end when looping
    uint32_t rate_hz = 0;
    uint32_t low_mhz = 0, high_mhz = 0, root_mhz = 0;
    uint8_t balance = 7; // 0 left, 15 right
    std::array<uint8_t, 6> envelope_rates{};
    std::array<uint8_t, 6> envelope_offsets{};
    GusLfo tremolo{}, vibrato{};
    uint8_t modes = 0;
    uint16_t scale_note = 60;
    uint16_t scale_factor = 1024; // 1024: a semitone a key; 0: every key the same pitch
};

struct GusPatch {
    std::vector<GusSample> samples;
};

// Reads at most `size` bytes; empty when they do not hold a valid patch
// (wrong header, counts or lengths that run past the end, a loop outside
// its sample).
std::optional<GusPatch> read_gus_patch(const uint8_t* data, size_t size);

std::optional<GusPatch> read_gus_patch_file(const std::string& path);

} // namespace drivers
