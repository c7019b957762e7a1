// Converts an ordinary audio file (WAV, FLAC, OGG: whatever libsndfile
// reads) into a sample file: unsigned 8-bit mono at 22050 Hz behind the
// 22-byte header, optionally looping from a point given in seconds.
//
//   sample_convert INPUT OUTPUT [--loop SECONDS]
#include "sample_file.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every output byte is at this rate, and the loop point in seconds is converted to a byte index at
// this rate.
constexpr unsigned sample_rate_hz = 22050;

// Returns 1 so callers can write `return fail(...)`; a bad command line exits with 2 instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "sample_convert: %s\n", message.c_str());
    return 1;
}

// The file's frames, mixed down to one channel.
std::optional<std::vector<float>> read_mono(const char* path, unsigned& rate_hz,
                                            std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        // With a null handle, sf_strerror reports why the last sf_open failed.
        error = std::string("cannot read ") + path + ": " + sf_strerror(nullptr);
        return std::nullopt;
    }
    std::vector<float> interleaved(static_cast<size_t>(info.frames) *
                                   static_cast<size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    // The read can return fewer frames than info.frames, so only the frames actually read are
    // mixed.
    std::vector<float> mono(static_cast<size_t>(got));
    for (size_t f = 0; f < mono.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[f * static_cast<size_t>(info.channels) + static_cast<size_t>(c)];
        // Channels are averaged: left 0.5 and right -0.1 give 0.2.
        mono[f] = sum / static_cast<float>(info.channels);
    }
    rate_hz = static_cast<unsigned>(info.samplerate);
    return mono;
}

std::vector<uint8_t> resample_to_u8(const std::vector<float>& in, unsigned in_rate_hz) {
    // Input frames per output byte: 44100 Hz gives 2, and 11025 Hz gives 0.5.
    const double step = double(in_rate_hz) / sample_rate_hz;
    // Partial steps at the end are dropped: 1001 frames at 44100 Hz give 500 bytes, and 1000
    // frames at 11025 Hz give 2000.
    const size_t frames = static_cast<size_t>(std::floor(double(in.size()) / step));
    std::vector<uint8_t> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double at = double(i) * step;
        const size_t a = static_cast<size_t>(at);
        // At the last input frame there is no next frame, so b stays on a.
        const size_t b = a + 1 < in.size() ? a + 1 : a;
        const double t = at - double(a);
        // Linear interpolation: at 2.5, the result is halfway between in[2] and in[3].
        out[i] = tools::to_u8(in[a] + (in[b] - in[a]) * t);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // Takes either two arguments, or four with "--loop" as the third.
    if (argc != 3 && !(argc == 5 && std::string_view(argv[3]) == "--loop")) {
        std::fprintf(stderr, "usage: sample_convert INPUT OUTPUT [--loop SECONDS]\n");
        return 2;
    }
    std::optional<double> loop_s;
    if (argc == 5) {
        char* end = nullptr;
        const double value = std::strtod(argv[4], &end);
        // Rejects an empty value, trailing text, negatives and NaN, since NaN fails value >= 0.
        if (end == argv[4] || *end != '\0' || !(value >= 0))
            return fail(std::string("not a loop point in seconds: ") + argv[4]);
        loop_s = value;
    }
    unsigned rate_hz = 0;
    std::string error;
    const auto mono = read_mono(argv[1], rate_hz, error);
    if (!mono)
        return fail(error);
    // A zero rate would make step zero and the frame count a division by zero.
    if (rate_hz == 0 || mono->empty())
        return fail(std::string("no sound in ") + argv[1]);
    const auto samples = resample_to_u8(*mono, rate_hz);
    // An input shorter than one step, such as a single frame at 44100 Hz, yields no bytes.
    if (samples.empty())
        return fail(std::string("no sound in ") + argv[1]);
    std::optional<uint32_t> loop_frame;
    if (loop_s) {
        // For example, 1.5 s becomes byte 33075, which must be before the last byte's end.
        const double frame = std::round(*loop_s * sample_rate_hz);
        if (frame >= double(samples.size()))
            return fail("the loop point lies beyond the end of the sound");
        loop_frame = static_cast<uint32_t>(frame);
    }
    if (!tools::write_sample_file(argv[2], samples, loop_frame))
        return fail(std::string("cannot write ") + argv[2]);
    return 0;
}
