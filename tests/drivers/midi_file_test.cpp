/*
 * Checks read_midi_file on files built in memory: running status, a tempo map from track 0 timing
 * the other track of a format 1 file, SMPTE division, skipped sysex, meta and unknown chunks, and
 * malformed files it must refuse. Each test compares the returned channel messages and their times
 * in seconds against values worked out by hand.
 */
#include "drivers/midi_file.h"
#include "midi_builder.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using midi_builder::file;

constexpr uint8_t end_of_track[] = {0x00, 0xFF, 0x2F, 0x00};

std::vector<uint8_t> with_end(std::vector<uint8_t> events) {
    events.insert(events.end(), std::begin(end_of_track), std::end(end_of_track));
    return events;
}

// 0x83 0x60 is a two-byte delta of 3 * 128 + 96 = 480 ticks; the second message reuses 0x90 as a
// note on with velocity 0, and the third is another running note on at the same time.
TEST(MidiFile, FormatZeroWithRunningStatus) {
    // 480 ticks a quarter at the default 120 a minute: 480 ticks are 0.5 s.
    const auto bytes = file(0, 480,
                            {with_end({0x00, 0x90, 60, 100, // note on
                                       0x83, 0x60, 60, 0,   // 480 later, running
                                       0x00, 64, 90})});    // running again
    const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
    ASSERT_TRUE(tune);
    // Only channel messages are returned; end of track follows 0 ticks after the last one, so
    // length_s is also 0.5 s.
    ASSERT_EQ(tune->messages.size(), 3u);
    EXPECT_EQ(tune->messages[1].status, 0x90);
    EXPECT_EQ(tune->messages[1].data1, 60);
    EXPECT_EQ(tune->messages[1].data2, 0);
    EXPECT_DOUBLE_EQ(tune->messages[1].time_s, 0.5);
    EXPECT_EQ(tune->messages[2].data1, 64);
    EXPECT_DOUBLE_EQ(tune->length_s, 0.5);
}

// Set tempo 07 A1 20 is 500000 µs a quarter and 0F 42 40 is 1000000, the second after a delta of
// 0x64 = 100 ticks; at 100 ticks a quarter a tick is 5 ms, then 10 ms. Track 1's delta 0x32 = 50
// ticks gives 0.25 s; 0x81 0x00 = 128 more reaches tick 178, 100 ticks at 5 ms plus 78 at 10 ms.
TEST(MidiFile, TempoChangesInTrackZeroTimeTheOtherTracks) {
    const auto bytes = file(1, 100,
                            {
                                // 100 ticks at 120 a minute, then 60 a minute.
                                with_end({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x64, 0xFF,
                                          0x51, 0x03, 0x0F, 0x42, 0x40}),
                                with_end({0x32, 0x90, 60, 100,     // tick 50: 0.25 s
                                          0x81, 0x00, 0x80, 60, 0, // tick 178: 0.5 + 78 * 0.01
                                          0x00, 0xC0, 5}),
                            });
    const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
    ASSERT_TRUE(tune);
    ASSERT_EQ(tune->messages.size(), 3u);
    EXPECT_DOUBLE_EQ(tune->messages[0].time_s, 0.25);
    EXPECT_NEAR(tune->messages[1].time_s, 0.5 + 0.78, 1e-9);
    EXPECT_EQ(tune->messages[2].status, 0xC0);
    EXPECT_EQ(tune->messages[2].data1, 5);
}

// A negative high byte selects SMPTE timing: 256 - 25 stands for -25 frames a second, so a tick is
// 1 / (25 * 40) s; the delta 0x87 0x68 = 7 * 128 + 104 = 1000 ticks is 1 s.
TEST(MidiFile, SmpteDivisionCountsFramesAndTicks) {
    // 25 frames a second, 40 ticks a frame: 1 ms a tick.
    const auto bytes = file(0, static_cast<uint16_t>((256 - 25) << 8 | 40),
                            {with_end({0x87, 0x68, 0x90, 60, 100})});
    const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
    ASSERT_TRUE(tune);
    ASSERT_EQ(tune->messages.size(), 1u);
    EXPECT_NEAR(tune->messages[0].time_s, 1.0, 1e-9);
}

// A two-byte sysex and a text meta event holding "hi" come before the control change, which is the
// only message returned.
TEST(MidiFile, MetaAndSysexEventsAreSkippedAndEndRunningStatus) {
    const auto ok = file(0, 96,
                         {with_end({0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x00, 0xFF, 0x01, 0x02, 'h', 'i',
                                    0x00, 0xB0, 7, 100})});
    const auto tune = drivers::read_midi_file(ok.data(), ok.size());
    ASSERT_TRUE(tune);
    ASSERT_EQ(tune->messages.size(), 1u);
    EXPECT_EQ(tune->messages[0].status, 0xB0);
}

// The unknown chunk XYZW is passed over by its length of 2, and the 5000 bytes after the one
// announced track do not cause a refusal.
TEST(MidiFile, UnknownChunksAreSkippedAndTrailingBytesIgnored) {
    auto bytes = midi_builder::header(0, 1, 96);
    midi_builder::append(bytes, {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2});
    midi_builder::track(bytes, with_end({0x00, 0x90, 60, 100}));
    bytes.resize(bytes.size() + 5000, 0xEE);
    const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
    ASSERT_TRUE(tune);
    EXPECT_EQ(tune->messages.size(), 1u);
}

TEST(MidiFile, InvalidFilesAreRefused) {
    struct Case {
        std::string what;
        std::vector<uint8_t> bytes;
    };
    // Dropping 3 bytes leaves the track chunk announcing more bytes than the file holds.
    auto truncated = file(0, 96, {with_end({0x00, 0x90, 60, 100})});
    truncated.resize(truncated.size() - 3);
    auto bad_magic = file(0, 96, {with_end({})});
    bad_magic[0] = 'X';
    // A delta time may take at most four bytes, a header is 6 bytes long, format 0 allows one
    // track, and 0xF2 is a system common message rather than a channel message.
    const Case cases[] = {
        {"empty", {}},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}},
        {"bad magic", bad_magic},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1}},
        {"format 2", file(2, 96, {with_end({})})},
        {"no tracks", midi_builder::header(1, 0, 96)},
        {"format 0 with two tracks", file(0, 96, {with_end({}), with_end({})})},
        {"division 0", file(0, 0, {with_end({})})},
        {"fewer tracks than announced", midi_builder::header(1, 2, 96)},
        {"track longer than the file", truncated},
        {"running status without a status", file(0, 96, {with_end({0x00, 60, 100})})},
        {"data byte with its top bit set", file(0, 96, {with_end({0x00, 0x90, 0x80, 100})})},
        {"delta time of five bytes", file(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}})},
        {"message cut short", file(0, 96, {{0x00, 0x90, 60}})},
        {"meta event longer than its track", file(0, 96, {{0x00, 0xFF, 0x01, 0x40, 'a'}})},
        {"system common message", file(0, 96, {with_end({0x00, 0xF2, 1, 2})})},
        {"SMPTE rate of 27 frames",
         file(0, static_cast<uint16_t>((256 - 27) << 8 | 40), {with_end({})})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(drivers::read_midi_file(c.bytes.data(), c.bytes.size())) << c.what;
    }
}

} // namespace
