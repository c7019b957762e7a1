// The demo media and the sample file writer.
#include "drivers/midi_file.h"
#include "drivers/sample_header.h"
#include "tools/demo_samples.h"
#include "tools/demo_tune.h"
#include "tools/sample_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(DemoMedia, TheTuneIsAValidFormatOneFileOfSomeSeconds) {
    const auto bytes = tools::demo_tune();
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(bytes[9], 1) << "format 1";
    const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
    ASSERT_TRUE(tune);
    EXPECT_GT(tune->messages.size(), 100u);
    EXPECT_GT(tune->length_s, 10.0);
    EXPECT_LT(tune->length_s, 30.0);
}

TEST(DemoMedia, SamplesHaveShortOnesALoopAndOneTooLargeForABuffer) {
    const auto samples = tools::demo_samples();
    size_t looping = 0, streamed = 0;
    for (const tools::DemoSample& s : samples) {
        const auto dot = s.file_name.find('.');
        EXPECT_LE(dot, 8u) << s.file_name;
        EXPECT_EQ(s.file_name.substr(dot), ".U8") << s.file_name;
        if (s.loop_frame) {
            ++looping;
            EXPECT_LT(*s.loop_frame, s.bytes.size()) << s.file_name;
        }
        if (s.bytes.size() + drivers::sample_header_size >= 0x10000)
            ++streamed;
        // Not silent, and not pinned at one end.
        const auto [low, high] = std::minmax_element(s.bytes.begin(), s.bytes.end());
        EXPECT_LT(*low, 100) << s.file_name;
        EXPECT_GT(*high, 156) << s.file_name;
    }
    EXPECT_EQ(looping, 1u);
    EXPECT_EQ(streamed, 1u);
}

TEST(SampleFile, HeaderPointsAtTheBytesBehindIt) {
    const auto path = std::filesystem::temp_directory_path() / "tb_sample_file_test.u8";
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
    struct Case {
        std::optional<uint32_t> loop_frame;
        uint32_t loop_offset;
    };
    for (const Case c : {Case{std::nullopt, 0}, Case{0, 22}, Case{3, 25}}) {
        ASSERT_TRUE(tools::write_sample_file(path.string(), bytes, c.loop_frame));
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(file.size(), 27u);
        const auto h = drivers::read_sample_header(file.data());
        EXPECT_EQ(h.data_start, 22u);
        EXPECT_EQ(h.data_end, 27u);
        EXPECT_EQ(h.loop_start, c.loop_offset);
        EXPECT_EQ(file[22], 1);
    }
    std::filesystem::remove(path);
}

TEST(SampleFile, SamplesMapToBytesAroundTheMiddle) {
    struct Case {
        double sample;
        uint8_t byte;
    };
    for (const Case c : {Case{0.0, 128}, Case{1.0, 255}, Case{-1.0, 1}, Case{2.0, 255},
                         Case{-5.0, 1}, Case{0.5, 192}})
        EXPECT_EQ(tools::to_u8(c.sample), c.byte) << c.sample;
}

} // namespace
