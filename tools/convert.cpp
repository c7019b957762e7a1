/*
 * Reads an audio file through libsndfile, averages its channels to one, resamples it by linear
 * interpolation to 22050 Hz and quantises each frame with to_u8, then hands the bytes and an
 * optional loop frame to write_sample_file. read_mono feeds resample_to_u8, and convert_to_sample
 * chains the two and turns each failure into a message for the user.
 */
#include "convert.h"

#include "drivers/sample_header.h"
#include "sample_file.h"

#include <cmath>
#include <limits>
#include <sndfile.h>
#include <vector>

namespace tools {

namespace {

constexpr unsigned sample_rate_hz = 22050;

// The file's frames, mixed down to one channel.
std::optional<std::vector<float>> read_mono(const char* path, unsigned& rate_hz,
                                            std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        // With a null file, sf_strerror reports why the last open failed.
        error = std::string("cannot read ") + path + ": " + sf_strerror(nullptr);
        return std::nullopt;
    }
    std::vector<float> interleaved(static_cast<size_t>(info.frames) *
                                   static_cast<size_t>(info.channels));
    // The read may return fewer frames than the header promised; only the frames actually read go
    // into mono.
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    std::vector<float> mono(static_cast<size_t>(got));
    for (size_t f = 0; f < mono.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) {
            sum += interleaved[f * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        }
        // Averaging rather than summing keeps the level in range: stereo frames of 0.5 and -0.5
        // give 0.
        mono[f] = sum / static_cast<float>(info.channels);
    }
    rate_hz = static_cast<unsigned>(info.samplerate);
    return mono;
}

std::vector<uint8_t> resample_to_u8(const std::vector<float>& in, unsigned in_rate_hz) {
    // Input frames per output frame: a 44100 Hz file gives step 2, so 1000 input frames become
    // 500.
    const double step = double(in_rate_hz) / sample_rate_hz;
    const size_t frames = static_cast<size_t>(std::floor(double(in.size()) / step));
    std::vector<uint8_t> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double at = double(i) * step;
        const size_t a = static_cast<size_t>(at);
        // At the last input frame b stays on a, so nothing past the end is read.
        const size_t b = a + 1 < in.size() ? a + 1 : a;
        const double t = at - double(a);
        // Interpolates between neighbours: at = 2.5 takes half of frame 2 and half of frame 3.
        out[i] = to_u8(in[a] + (in[b] - in[a]) * t);
    }
    return out;
}

} // namespace

std::optional<std::string> convert_to_sample(const std::string& input, const std::string& output,
                                             std::optional<double> loop_s) {
    unsigned rate_hz = 0;
    std::string error;
    const auto mono = read_mono(input.c_str(), rate_hz, error);
    if (!mono) {
        return error;
    }
    // A rate of 0 would give a step of zero, so it counts as no sound.
    const auto samples = rate_hz == 0 ? std::vector<uint8_t>{} : resample_to_u8(*mono, rate_hz);
    if (samples.empty()) {
        return "no sound in " + input;
    }
    // The header and the data together must fit in a 32-bit size.
    if (samples.size() > std::numeric_limits<uint32_t>::max() - drivers::sample_header_size) {
        return input + " is too long for a sample file";
    }
    std::optional<uint32_t> loop_frame;
    if (loop_s) {
        // Seconds to frames at the output rate: 0.5 s gives frame 11025.
        const double frame = std::round(*loop_s * sample_rate_hz);
        if (frame >= double(samples.size())) {
            return std::string("the loop point lies beyond the end of the sound");
        }
        loop_frame = static_cast<uint32_t>(frame);
    }
    if (!write_sample_file(output, samples, loop_frame)) {
        return "cannot write " + output;
    }
    return std::nullopt;
}

} // namespace tools
