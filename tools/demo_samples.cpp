/*
 * Synthesises the five demo samples at 22050 Hz. render calls a wave function once per frame and
 * converts each value with to_u8, and demo_samples names the results and attaches the organ's loop
 * frame.
 */
#include "demo_samples.h"

#include "sample_file.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace tools {

namespace {

constexpr double rate_hz = 22050;
constexpr double two_pi = 2 * std::numbers::pi;

// Equal-tempered pitch of a MIDI key: key 69 gives 440 Hz and key 60 gives about 261.6 Hz.
double frequency(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Short fades at both ends keep the sample from clicking.
double envelope(size_t i, size_t frames, double fade_s) {
    const double fade = fade_s * rate_hz;
    const double t = double(i);
    // With a 0.01 s fade (220.5 frames), frame 110 gets about 0.5, and the gain falls back toward
    // 0 over the last 220 frames.
    return std::min({1.0, t / fade, double(frames - i) / fade});
}

std::vector<uint8_t> render(double seconds, auto&& wave) {
    // The frame count is truncated: 1.5 s gives 33075 frames.
    const auto frames = static_cast<size_t>(seconds * rate_hz);
    std::vector<uint8_t> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        out[i] = to_u8(wave(i, frames));
    }
    return out;
}

std::vector<uint8_t> tone() {
    return render(1.0, [](size_t i, size_t n) {
        return 0.8 * envelope(i, n, 0.01) * std::sin(two_pi * 440.0 * double(i) / rate_hz);
    });
}

std::vector<uint8_t> chord() {
    return render(1.5, [](size_t i, size_t n) {
        double s = 0;
        for (int key : {60, 64, 67, 72}) {
            s += std::sin(two_pi * frequency(key) * double(i) / rate_hz);
        }
        const double decay = std::exp(-1.5 * double(i) / rate_hz);
        // Four partials at 0.22 each peak below 0.88 before the decay and fades are applied.
        return 0.22 * s * decay * envelope(i, n, 0.01);
    });
}

// Noise through a falling envelope, over a short low thump: a drum.
std::vector<uint8_t> drum() {
    // A 32-bit xorshift generator with a fixed nonzero seed, so the drum comes out the same on
    // every run.
    uint32_t noise = 0x2545F491;
    return render(0.4, [&noise](size_t i, size_t n) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        // Maps the full 32-bit range onto -1 to 1.
        const double white = double(noise) / 4294967295.0 * 2.0 - 1.0;
        const double t = double(i) / rate_hz;
        // The thump's frequency falls from 150 Hz toward 60 Hz as the exponential decays.
        const double thump = std::sin(two_pi * (60.0 + 90.0 * std::exp(-30.0 * t)) * t);
        return (0.6 * white * std::exp(-14.0 * t) + 0.5 * thump * std::exp(-9.0 * t)) *
               envelope(i, n, 0.002);
    });
}

// An organ note whose sustain is a whole number of periods of every
// partial, so that it loops without a seam.
std::vector<uint8_t> organ(uint32_t& loop_frame) {
    const double base = rate_hz / 100.0; // 220.5 Hz: 100 frames a period
    loop_frame = 2205;                   // after 0.1 s of attack
    return render(0.5, [base](size_t i, size_t) {
        const double t = double(i) / rate_hz;
        // The attack ends at 0.08 s (1764 frames), before the loop frame, so the looped part plays
        // at full level.
        const double attack = std::min(1.0, t / 0.08);
        double s = 0;
        for (int harmonic : {1, 2, 3, 4, 6}) {
            s += std::sin(two_pi * base * harmonic * t) / harmonic;
        }
        return 0.45 * attack * s;
    });
}

// Six seconds of a plucked arpeggio: 132300 bytes, streamed from disk.
std::vector<uint8_t> arpeggio() {
    const int keys[] = {60, 64, 67, 72, 69, 65, 62, 67, 64, 60, 55, 59};
    const double note_s = 0.25;
    return render(6.0, [&](size_t i, size_t n) {
        const double t = double(i) / rate_hz;
        // The note index comes from time: at t = 1.3 s, index is 5 and since is 0.05 s.
        const auto index = static_cast<size_t>(t / note_s);
        const double since = t - double(index) * note_s;
        // The index wraps round the 12 keys, so the arpeggio repeats every 3 s.
        const double f = frequency(keys[index % std::size(keys)]);
        const double pluck = std::exp(-6.0 * since);
        const double s = std::sin(two_pi * f * since) + 0.3 * std::sin(two_pi * 2 * f * since);
        // The 3 ms rise at the start of each note keeps the new pluck from clicking.
        return 0.6 * pluck * s * envelope(i, n, 0.05) * std::min(1.0, since / 0.003);
    });
}

} // namespace

std::vector<DemoSample> demo_samples() {
    uint32_t organ_loop = 0;
    // Rendering the organ first sets organ_loop before the list reads it.
    auto organ_bytes = organ(organ_loop);
    return {
        {"TONE.U8", tone(), std::nullopt},         {"CHORD.U8", chord(), std::nullopt},
        {"DRUM.U8", drum(), std::nullopt},         {"ORGAN.U8", std::move(organ_bytes), organ_loop},
        {"ARPEGGIO.U8", arpeggio(), std::nullopt},
    };
}

} // namespace tools
