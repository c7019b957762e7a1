// Listening to a synthesiser directly: feed it MIDI messages, render its
// stereo output, and measure what came out (level, pitch, spectrum).
#pragma once

#include "drivers/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth_probe {

constexpr unsigned rate_hz = 22050;

struct Stereo {
    std::vector<float> left, right;
    std::vector<float> mono() const {
        std::vector<float> m(left.size());
        for (size_t i = 0; i < m.size(); ++i) {
            m[i] = 0.5f * (left[i] + right[i]);
        }
        return m;
    }
};

inline void send(drivers::Synth& synth, uint8_t status, uint8_t data1, uint8_t data2 = 0) {
    synth.send({0, status, data1, data2});
}

// `seconds` of output, rendered in blocks of 256 frames as the mixer does.
inline Stereo render(drivers::Synth& synth, double seconds) {
    const size_t frames = static_cast<size_t>(seconds * rate_hz);
    Stereo out;
    std::vector<float> block;
    for (size_t done = 0; done < frames;) {
        const size_t n = std::min<size_t>(256, frames - done);
        block.assign(2 * n, 0.0f);
        synth.render(block.data(), n);
        for (size_t i = 0; i < n; ++i) {
            out.left.push_back(block[2 * i]);
            out.right.push_back(block[2 * i + 1]);
        }
        done += n;
    }
    return out;
}

inline double rms(const std::vector<float>& s) {
    double sum = 0;
    for (float x : s) {
        sum += double(x) * x;
    }
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

inline std::vector<float> hann(const std::vector<float>& s) {
    std::vector<float> w(s.size());
    const double n = double(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        w[i] = float((0.5 - 0.5 * std::cos(2 * M_PI * double(i) / n)) * s[i]);
    }
    return w;
}

// Magnitude of one frequency in an already windowed signal (Goertzel).
inline double goertzel(const std::vector<float>& windowed, double hz) {
    const double coeff = 2 * std::cos(2 * M_PI * hz / rate_hz);
    double s1 = 0, s2 = 0;
    for (float x : windowed) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / double(windowed.size());
}

// Magnitude of one frequency in a Hann-windowed signal.
inline double magnitude(const std::vector<float>& s, double hz) {
    return goertzel(hann(s), hz);
}

// The fundamental: the lowest spectral peak at least a tenth of the
// strongest between 30 Hz and 2.5 kHz; of the peaks within 4% of it (a
// vibrato's side bands) the strongest, refined to a hundredth of a hertz.
inline double fundamental_hz(const std::vector<float>& signal) {
    constexpr int low_hz = 30;
    const auto s = hann(signal);
    std::vector<double> spectrum;
    for (int hz = low_hz; hz <= 2500; ++hz) {
        spectrum.push_back(goertzel(s, hz));
    }
    const double strongest = *std::max_element(spectrum.begin(), spectrum.end());
    size_t peak = 0;
    for (size_t i = 1; i + 1 < spectrum.size(); ++i) {
        if (spectrum[i] >= 0.1 * strongest && spectrum[i] >= spectrum[i - 1] &&
            spectrum[i] >= spectrum[i + 1]) {
            peak = i;
            break;
        }
    }
    const double first_hz = double(low_hz) + double(peak);
    const auto band_low = static_cast<size_t>(std::max(0.0, first_hz * 0.96 - low_hz));
    const auto band_high =
        std::min(spectrum.size(), static_cast<size_t>(first_hz * 1.04 - low_hz) + 1);
    peak = size_t(
        std::max_element(spectrum.begin() + long(band_low), spectrum.begin() + long(band_high)) -
        spectrum.begin());
    double best_hz = double(low_hz) + double(peak), best = 0;
    for (double hz = best_hz - 1; hz <= best_hz + 1; hz += 0.01) {
        const double m = goertzel(s, hz);
        if (m > best) {
            best = m;
            best_hz = hz;
        }
    }
    return best_hz;
}

// The strengths of the first `count` harmonics of `hz`, scaled to sum to 1:
// the shape of a timbre, whatever its loudness.
inline std::vector<double> harmonic_profile(const std::vector<float>& signal, double hz,
                                            int count = 12) {
    const auto s = hann(signal);
    std::vector<double> profile;
    double total = 0;
    for (int h = 1; h <= count; ++h) {
        profile.push_back(goertzel(s, hz * h));
        total += profile.back();
    }
    for (double& p : profile) {
        p = total > 0 ? p / total : 0;
    }
    return profile;
}

// Half the summed absolute difference of two profiles: 0 for the same
// timbre, 1 for timbres with no harmonic in common.
inline double timbre_distance(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        d += std::fabs(a[i] - b[i]);
    }
    return d / 2;
}

} // namespace synth_probe
