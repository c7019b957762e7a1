// The render tool's code path for samples, and the input it refuses. The
// cards' tunes through it: card_sound_test.cpp.
#include "drivers/midi_file.h"
#include "drivers/sample_header.h"
#include "midi_builder.h"
#include "platform/audio.h"
#include "tools/demo_tune.h"
#include "tools/render.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A RenderResult holds either an error string or a Rendering; an error is recorded as a non-fatal
// failure and an empty vector returned, so the caller's size check fails instead of reading
// frames.
std::vector<float> frames_of(tools::RenderResult result) {
    if (const auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::move(std::get<tools::Rendering>(result).frames);
}

TEST(Render, ASampleComesOutAsItsOwnBytes) {
    std::vector<uint8_t> file(drivers::sample_header_size);
    std::vector<uint8_t> bytes;
    // Amplitude 100 around 128 keeps every byte between 28 and 228, inside a byte's range.
    for (int i = 0; i < 3000; ++i) {
        bytes.push_back(static_cast<uint8_t>(128 + 100 * std::sin(i * 0.07)));
    }
    // The data follows the header directly, so start is the header size and end lies 3000 bytes
    // further on.
    const auto start = static_cast<uint32_t>(drivers::sample_header_size);
    drivers::write_sample_header({start, start + 3000, 0}, file.data());
    file.insert(file.end(), bytes.begin(), bytes.end());
    const auto frames = frames_of(tools::render_file(drivers::cards[1], file));
    ASSERT_EQ(frames.size(), 2 * bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Frames interleave left and right; a left value times 128 plus 128 gives the byte back,
        // e.g. 0.78125 for byte 228.
        ASSERT_EQ(std::lround(frames[2 * i] * 128.0f) + 128, bytes[i]) << "frame " << i;
    }
}

TEST(Render, InputItCannotPlayIsRefusedWithAReason) {
    std::vector<uint8_t> huge = tools::demo_tune(drivers::CardId::general_midi);
    // A valid file padded past the tune area by a track holding one long
    // text event (70000 bytes: 0x84 0xA2 0x70 as a variable-length number).
    std::vector<uint8_t> padding{0x00, 0xFF, 0x01, 0x84, 0xA2, 0x70};
    padding.resize(padding.size() + 70000, 'x');
    midi_builder::append(padding, {0x00, 0xFF, 0x2F, 0x00});
    midi_builder::track(huge, padding);
    // Byte 11 is the low byte of the MThd track count, raised by one to count the appended track.
    huge[11] = static_cast<uint8_t>(huge[11] + 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> input;
        const char* reason;
    };
    const Case cases[] = {
        {"a MIDI header and nothing else", {'M', 'T', 'h', 'd', 0, 0}, "not a Standard MIDI File"},
        {"a tune larger than the tune area", huge, "larger than the tune area"},
        {"a sample header pointing past its buffer",
         {22, 0, 0, 0, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "not a sample file"},
        {"a sample larger than a buffer", std::vector<uint8_t>(0x10001, 128), "larger than"},
    };
    // Every case must fail with an error string containing its reason; 0x10001 bytes is one more
    // than a 64 KiB buffer holds.
    for (const Case& c : cases) {
        const auto result = tools::render_file(drivers::cards[0], c.input);
        const auto* error = std::get_if<std::string>(&result);
        ASSERT_NE(error, nullptr) << c.what;
        EXPECT_NE(error->find(c.reason), std::string::npos) << c.what << ": " << *error;
    }
}

} // namespace
