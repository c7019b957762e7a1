// Builds GUS patch files in memory: one instrument, one layer, and the
// samples given, each a header and its wave data.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace gus_patch_builder {

struct Sample {
    std::vector<uint8_t> data;             // raw wave bytes as stored
    uint32_t loop_start = 0, loop_end = 0; // bytes
    uint8_t fractions = 0;
    uint16_t rate_hz = 22050;
    uint32_t low_mhz = 0, high_mhz = 20000000, root_mhz = 440000;
    uint8_t balance = 7;
    uint8_t rates[6] = {63, 63, 63, 63, 63, 63};
    uint8_t offsets[6] = {250, 250, 250, 0, 0, 0};
    uint8_t modes = 0x01 | 0x04 | 0x20 | 0x40; // 16-bit, looping, sustain, envelope
    uint16_t scale_note = 60, scale_factor = 1024;
};

inline void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

inline void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    put16(out, at, v & 0xFFFF);
    put16(out, at + 2, v >> 16);
}

inline std::vector<uint8_t> patch(const std::vector<Sample>& samples) {
    std::vector<uint8_t> out(239, 0);
    std::memcpy(out.data(), "GF1PATCH110\0ID#000002\0", 22);
    out[82] = 1;                       // instruments
    out[85] = uint8_t(samples.size()); // waveforms
    out[129 + 22] = 1;                 // layers
    out[192 + 6] = uint8_t(samples.size());
    for (const Sample& s : samples) {
        const size_t h = out.size();
        out.resize(h + 96, 0);
        out[h + 7] = s.fractions;
        put32(out, h + 8, uint32_t(s.data.size()));
        put32(out, h + 12, s.loop_start);
        put32(out, h + 16, s.loop_end);
        put16(out, h + 20, s.rate_hz);
        put32(out, h + 22, s.low_mhz);
        put32(out, h + 26, s.high_mhz);
        put32(out, h + 30, s.root_mhz);
        out[h + 36] = s.balance;
        std::memcpy(&out[h + 37], s.rates, 6);
        std::memcpy(&out[h + 43], s.offsets, 6);
        out[h + 55] = s.modes;
        put16(out, h + 56, s.scale_note);
        put16(out, h + 58, s.scale_factor);
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    return out;
}

// `periods` whole periods of a sine, `frames_per_period` frames each, as
// signed 16-bit data looped over all of it: a pure tone at
// rate_hz / frames_per_period for as long as it is held.
inline Sample sine(unsigned frames_per_period, unsigned periods, uint16_t rate_hz) {
    Sample s;
    const unsigned frames = frames_per_period * periods;
    for (unsigned i = 0; i < frames; ++i) {
        const auto v = int16_t(12000 * std::sin(2 * M_PI * i / frames_per_period));
        s.data.push_back(uint8_t(uint16_t(v)));
        s.data.push_back(uint8_t(uint16_t(v) >> 8));
    }
    s.loop_start = 0;
    s.loop_end = uint32_t(s.data.size());
    s.rate_hz = rate_hz;
    s.root_mhz = uint32_t(std::lround(1000.0 * rate_hz / frames_per_period));
    return s;
}

} // namespace gus_patch_builder
