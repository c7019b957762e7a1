// The demo media and the sample file writer.
#include "drivers/driver_image.h"
#include "drivers/midi_file.h"
#include "drivers/sample_header.h"
#include "tools/convert.h"
#include "tools/demo_samples.h"
#include "tools/demo_tune.h"
#include "tools/sample_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sndfile.h>
#include <unistd.h>

namespace {

// Each card's tune must be a format 1 MIDI file: byte 9 is the low byte of the header's format
// field, and 14 bytes is the header's length. The tune must also fit in the block left after the
// card's driver image, parse to over 100 messages lasting 20 to 40 seconds, and differ from every
// other card's tune.
TEST(DemoMedia, EachCardHasATuneOfItsOwnThatFitsTheTuneArea) {
    std::vector<std::vector<uint8_t>> seen;
    for (const drivers::CardInfo& card : drivers::cards) {
        const auto bytes = tools::demo_tune(card.id);
        ASSERT_GT(bytes.size(), 14u) << card.title;
        EXPECT_EQ(bytes[9], 1) << card.title << ": format 1";
        EXPECT_LE(bytes.size(), drivers::block_size - drivers::build_image(card).size())
            << card.title;
        const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
        ASSERT_TRUE(tune) << card.title;
        EXPECT_GT(tune->messages.size(), 100u) << card.title;
        EXPECT_GE(tune->length_s, 20.0) << card.title;
        EXPECT_LE(tune->length_s, 40.0) << card.title;
        // Comparing with every tune seen so far makes the distinctness check pairwise across all
        // cards.
        for (const auto& other : seen) {
            EXPECT_NE(bytes, other) << card.title;
        }
        seen.push_back(bytes);
    }
}

// The Sound Canvas tune picks a variation sound (bank 8) and a drum kit
// other than the standard one; the LAPC-1 tune keeps to the MT-32's
// channels 2 to 10 and uses several of its parts.
TEST(DemoMedia, TheGsAndMt32TunesUseWhatTheirCardsHave) {
    const auto gs_bytes = tools::demo_tune(drivers::CardId::sound_canvas);
    const auto gs = drivers::read_midi_file(gs_bytes.data(), gs_bytes.size());
    ASSERT_TRUE(gs);
    bool variation = false, kit = false;
    for (const auto& m : gs->messages) {
        // Status 0xB0 to 0xBF is a control change on any channel; controller 0 with value 8
        // selects bank 8.
        variation |= (m.status & 0xF0) == 0xB0 && m.data1 == 0 && m.data2 == 8;
        // 0xC9 is a program change on channel index 9, which is MIDI channel 10.
        kit |= m.status == 0xC9 && m.data1 != 0;
    }
    EXPECT_TRUE(variation);
    EXPECT_TRUE(kit);

    const auto mt_bytes = tools::demo_tune(drivers::CardId::lapc);
    const auto mt = drivers::read_midi_file(mt_bytes.data(), mt_bytes.size());
    ASSERT_TRUE(mt);
    std::set<int> channels;
    for (const auto& m : mt->messages) {
        // The low nibble is the channel index, 0 to 15; indices 1 to 9 are MIDI channels 2 to 10.
        const int channel = m.status & 0x0F;
        EXPECT_GE(channel, 1);
        EXPECT_LE(channel, 9);
        channels.insert(channel);
    }
    // At least six distinct channel indices must occur, and index 9 must be among them.
    EXPECT_GE(channels.size(), 6u);
    EXPECT_TRUE(channels.count(9)) << "the rhythm part";
}

// Every demo sample needs a short name ending in ".U8", with the dot at index 8 at most. Any loop
// point must lie inside the sample's data, and each wave must swing well away from the middle
// byte. Exactly one sample loops, and exactly one is too large for a single buffer.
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
        // A sample counts as too large for one buffer when its bytes plus the header reach 0x10000
        // (64 KiB).
        if (s.bytes.size() + drivers::sample_header_size >= 0x10000) {
            ++streamed;
        }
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
    // Five data bytes give a 27-byte file: a 22-byte header, then the data. The loop start is a
    // file offset, so frame 0 gives 22 and frame 3 gives 25; with no loop it is 0.
    for (const Case c : {Case{std::nullopt, 0}, Case{0, 22}, Case{3, 25}}) {
        ASSERT_TRUE(tools::write_sample_file(path.string(), bytes, c.loop_frame));
        std::ifstream in(path, std::ios::binary);
        // The whole file is read back so its size and header can be checked against what was
        // written.
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(file.size(), 27u);
        const auto h = drivers::read_sample_header(file.data());
        EXPECT_EQ(h.data_start, 22u);
        EXPECT_EQ(h.data_end, 27u);
        EXPECT_EQ(h.loop_start, c.loop_offset);
        // The first data byte sits exactly at the header's data_start.
        EXPECT_EQ(file[22], 1);
    }
    // One path is reused for every case and removed once, after the loop.
    std::filesystem::remove(path);
}

TEST(SampleFile, SamplesMapToBytesAroundTheMiddle) {
    struct Case {
        double sample;
        uint8_t byte;
    };
    // Samples in -1..1 map to 1..255 around 128, and anything beyond is clamped: 2.0 gives 255 and
    // -5.0 gives 1. A sample of 0.5 gives 192, which is 64 above the middle.
    for (const Case c : {Case{0.0, 128}, Case{1.0, 255}, Case{-1.0, 1}, Case{2.0, 255},
                         Case{-5.0, 1}, Case{0.5, 192}}) {
        EXPECT_EQ(tools::to_u8(c.sample), c.byte) << c.sample;
    }
}

// Each test writes into a directory named after the process id, so separate test processes never
// share files. TearDown removes that directory with everything written into it.
class Convert : public ::testing::Test {
  protected:
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes `seconds` of a 1 kHz tone at half level in the format given.
    std::string write_audio(const char* name, int format, int rate_hz, int channels,
                            double seconds) {
        // The directory is created on demand because TearDown deletes it after every test.
        std::filesystem::create_directories(dir_);
        const auto path = (dir_ / name).string();
        SF_INFO info{};
        info.samplerate = rate_hz;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << name << ": " << sf_strerror(nullptr);
        // An open failure is already recorded by the check above; the path is still returned so
        // the conversion that follows fails and reports it too.
        if (!file) {
            return path;
        }
        // Frame counts are truncated; for example, 0.5 s at 44100 Hz is 22050 frames.
        const auto frames = static_cast<size_t>(seconds * rate_hz);
        std::vector<float> data(frames * static_cast<size_t>(channels));
        for (size_t f = 0; f < frames; ++f) {
            for (int c = 0; c < channels; ++c) {
                // Frames are interleaved, so channel c of frame f sits at f*channels+c; every
                // channel carries the same sine.
                data[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    0.5f *
                    static_cast<float>(std::sin(2 * 3.14159265 * 1000 * double(f) / rate_hz));
            }
        }
        sf_writef_float(file, data.data(), static_cast<sf_count_t>(frames));
        sf_close(file);
        return path;
    }

    // Reads the whole file; a missing file gives an empty vector.
    std::vector<uint8_t> read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    }

    const std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("tb_convert_" + std::to_string(::getpid()));
};

// Inputs that differ in container, rate and channel count must all come out as 22050 Hz mono
// bytes. Half a second gives about 11025 data bytes after the 22-byte header, with no loop, and
// the half-level tone swings about 64 around 128.
TEST_F(Convert, AudioFilesBecomeMonoBytesAt22050) {
    struct Case {
        const char* name;
        int format;
        int rate_hz;
        int channels;
    };
    const Case cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 1},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 1},
    };
    for (const Case& c : cases) {
        const auto input = write_audio(c.name, c.format, c.rate_hz, c.channels, 0.5);
        const auto output = (dir_ / "OUT.U8").string();
        // An empty result means success; any other value is the error.
        ASSERT_EQ(tools::convert_to_sample(input, output, std::nullopt), std::nullopt) << c.name;
        const auto bytes = read(output);
        ASSERT_GT(bytes.size(), 22u) << c.name;
        const auto h = drivers::read_sample_header(bytes.data());
        EXPECT_EQ(h.data_start, 22u) << c.name;
        EXPECT_EQ(h.data_end, bytes.size()) << c.name;
        EXPECT_EQ(h.loop_start, 0u) << c.name;
        EXPECT_NEAR(double(bytes.size() - 22), 0.5 * 22050, 2) << c.name;
        // The first 200 bytes of the file, which include the header, are left out of the range
        // check.
        const auto [low, high] = std::minmax_element(bytes.begin() + 200, bytes.end());
        EXPECT_NEAR(*high, 128 + 64, 3) << c.name;
        EXPECT_NEAR(*low, 128 - 64, 3) << c.name;
    }
}

// 0.25 s at 22050 Hz is 5512.5 frames, which becomes 5513; adding the 22-byte header gives an
// offset of 5535. A loop point at 1.0 s, the full length of the input, is refused.
TEST_F(Convert, ALoopPointInSecondsBecomesAnOffset) {
    const auto input = write_audio("loop.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, 1.0);
    const auto output = (dir_ / "LOOP.U8").string();
    ASSERT_EQ(tools::convert_to_sample(input, output, 0.25), std::nullopt);
    EXPECT_EQ(drivers::read_sample_header(read(output).data()).loop_start, 22u + 5513u);
    EXPECT_NE(tools::convert_to_sample(input, output, 1.0), std::nullopt) << "loop at the end";
}

// Neither a text file nor a missing file converts, and a failed conversion leaves no output file
// behind.
TEST_F(Convert, WhatCannotBeReadIsReported) {
    std::filesystem::create_directories(dir_);
    const auto text = (dir_ / "notes.txt").string();
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // conversion reads it.
    std::ofstream(text) << "not a sound";
    for (const std::string& input : {text, (dir_ / "missing.wav").string()}) {
        EXPECT_NE(tools::convert_to_sample(input, (dir_ / "X.U8").string(), std::nullopt),
                  std::nullopt)
            << input;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "X.U8"));
}

} // namespace
