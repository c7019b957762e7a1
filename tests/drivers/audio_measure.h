// Measures of rendered audio (interleaved stereo at the mix rate) for the
// card tests: a long-term spectrum, a note's fundamental, integrated
// loudness (EBU R128, libebur128).
#pragma once

#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <ebur128.h>
#include <vector>

namespace audio_measure {

constexpr double rate_hz = platform::audio::mix_rate_hz;

inline std::vector<double> mono(const std::vector<float>& stereo) {
    std::vector<double> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = 0.5 * (double(stereo[2 * i]) + double(stereo[2 * i + 1]));
    }
    return out;
}

// In-place radix-2 FFT; the size is a power of two.
inline void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * M_PI / double(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk(1);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// The power in 24 bands of a third of an octave from 40 Hz, summed over
// Hann windows of 4096 frames, in dB relative to the bands' mean: the
// tone colour of a whole rendering, whatever its level.
inline std::vector<double> band_spectrum(const std::vector<float>& stereo) {
    constexpr size_t window = 4096;
    constexpr size_t bands = 24;
    const auto x = mono(stereo);
    std::vector<double> power(window / 2, 0.0);
    std::vector<std::complex<double>> frame(window);
    for (size_t start = 0; start + window <= x.size(); start += window / 2) {
        for (size_t i = 0; i < window; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(window));
            frame[i] = x[start + i] * hann;
        }
        fft(frame);
        for (size_t k = 0; k < window / 2; ++k) {
            power[k] += std::norm(frame[k]);
        }
    }
    std::vector<double> band(bands, 1e-12);
    for (size_t k = 1; k < window / 2; ++k) {
        const double hz = double(k) * rate_hz / double(window);
        const double index = 3 * std::log2(hz / 40.0);
        if (index >= 0 && index < double(bands)) {
            band[size_t(index)] += power[k];
        }
    }
    double mean = 0;
    for (double& b : band) {
        b = 10 * std::log10(b);
        mean += b / double(bands);
    }
    for (double& b : band) {
        b -= mean;
    }
    return band;
}

// The root-mean-square difference of two band spectra, in dB.
inline double spectral_distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return std::sqrt(sum / double(a.size()));
}

// The magnitude of the Hann-windowed signal at `hz`.
inline double magnitude_at(const std::vector<double>& x, double hz) {
    std::complex<double> sum = 0;
    const double n = double(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / n);
        const double phase = -2 * M_PI * hz * double(i) / rate_hz;
        sum += x[i] * hann * std::complex<double>(std::cos(phase), std::sin(phase));
    }
    return std::abs(sum);
}

// The fundamental of the note sounding in `stereo` between `from_s` and
// `to_s`: the lowest spectral peak between 100 and 2000 Hz with at least a
// fifth of the strongest peak's magnitude, found on a 2 Hz grid and refined
// to 0.05 Hz.
inline double fundamental_hz(const std::vector<float>& stereo, double from_s, double to_s) {
    const auto all = mono(stereo);
    const size_t from = std::min(all.size(), size_t(from_s * rate_hz));
    const size_t to = std::min(all.size(), size_t(to_s * rate_hz));
    const std::vector<double> x(all.begin() + std::ptrdiff_t(from),
                                all.begin() + std::ptrdiff_t(to));
    std::vector<double> grid;
    for (double hz = 100; hz <= 2000; hz += 2) {
        grid.push_back(magnitude_at(x, hz));
    }
    const double strongest = *std::max_element(grid.begin(), grid.end());
    for (size_t i = 1; i + 1 < grid.size(); ++i) {
        if (grid[i] < strongest / 5 || grid[i] < grid[i - 1] || grid[i] < grid[i + 1]) {
            continue;
        }
        const double centre = 100 + 2 * double(i);
        double best_hz = centre, best = 0;
        for (double hz = centre - 2; hz <= centre + 2; hz += 0.05) {
            const double m = magnitude_at(x, hz);
            if (m > best) {
                best = m;
                best_hz = hz;
            }
        }
        return best_hz;
    }
    return 0;
}

// Integrated loudness in LUFS.
inline double loudness_lufs(const std::vector<float>& stereo) {
    ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(rate_hz), EBUR128_MODE_I);
    ebur128_add_frames_float(state, stereo.data(), stereo.size() / 2);
    double lufs = -HUGE_VAL;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

} // namespace audio_measure
