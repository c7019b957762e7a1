// Samples through interrupt 0x66, rendered offline by the null output on
// the manual clock. At full volume in the centre the mix carries each
// sample byte exactly, so these checks compare bytes.
#include "card_fixture.h"

namespace {

// Bytes step by 7 modulo 256, an odd step, so any 256 consecutive bytes differ and a frame taken
// from the wrong place shows; e.g. index 37 gives 262, stored as 6.
std::vector<uint8_t> ramp(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

std::vector<uint8_t> constant(size_t count, uint8_t value) {
    return std::vector<uint8_t>(count, value);
}

using SamplePlaying = CardTest;

// At the default pitch one byte plays per frame; frames after the last byte are exactly 0.0 and
// position 0xFFFF marks the channel idle.
TEST_F(SamplePlaying, PlaysFromStartToEndThenGoesIdle) {
    const auto bytes = ramp(1000);
    load_sample(0, bytes);
    ASSERT_EQ(play(0), 0);
    render_frames(1200);
    for (size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(as_byte(left(i)), bytes[i]) << "frame " << i;
        ASSERT_EQ(as_byte(right(i)), bytes[i]) << "frame " << i;
    }
    for (size_t i = bytes.size(); i < 1200; ++i) {
        ASSERT_EQ(left(i), 0.0f) << "frame " << i;
    }
    EXPECT_EQ(position(0), 0xFFFF);
}

TEST_F(SamplePlaying, LoopingSampleWrapsToItsLoopOffset) {
    const auto bytes = ramp(100);
    // Header offsets count from the buffer start and the data follows the 22-byte header, so 22 +
    // 60 loops to data byte 60.
    const uint32_t loop = 22 + 60;
    load_sample(0, bytes, loop);
    ASSERT_EQ(play(0), 0);
    render_frames(400);
    for (size_t i = 0; i < 400; ++i) {
        // After byte 99 playback returns to byte 60 and repeats its 40 bytes, e.g. frame 150 plays
        // 60 + 50 % 40 = 70.
        const size_t expected = i < 100 ? i : 60 + (i - 100) % 40;
        ASSERT_EQ(as_byte(left(i)), bytes[expected]) << "frame " << i;
    }
    EXPECT_NE(position(0), 0xFFFF);
}

TEST_F(SamplePlaying, Pitch524PlaysTwiceAsFastAs262) {
    const auto bytes = ramp(1000);
    load_sample(0, bytes);
    ASSERT_EQ(play(0), 0);
    // Function 21 takes a rate in BX and a pitch in CX for the channel in AL; 524 against 262
    // steps two bytes a frame, so the 1000 bytes end after 500 frames.
    ASSERT_EQ(call(21, 0, 22050, 524).h.al, 0);
    render_frames(600);
    for (size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(as_byte(left(i)), bytes[2 * i]) << "frame " << i;
    }
    for (size_t i = 500; i < 600; ++i) {
        ASSERT_EQ(left(i), 0.0f) << "frame " << i;
    }

    // Playing again and setting 262 brings back one byte per frame.
    ASSERT_EQ(play(0), 0);
    ASSERT_EQ(call(21, 0, 22050, 262).h.al, 0);
    render_frames(600);
    for (size_t i = 0; i < 600; ++i) {
        ASSERT_EQ(as_byte(left(i)), bytes[i]) << "frame " << i;
    }
}

TEST_F(SamplePlaying, PlayingAgainStartsAtTheRecordedRate) {
    const auto bytes = ramp(1000);
    load_sample(0, bytes);
    ASSERT_EQ(play(0), 0);
    ASSERT_EQ(call(21, 0, 22050, 131).h.al, 0);
    render_frames(10);
    // This play follows 10 frames at pitch 131; its first 10 frames match bytes 0 to 9, so it
    // restarts at the start and the halved pitch does not carry over.
    ASSERT_EQ(play(0), 0);
    render_frames(10);
    for (size_t i = 0; i < 10; ++i) {
        ASSERT_EQ(as_byte(left(i)), bytes[i]) << "frame " << i;
    }
}

TEST_F(SamplePlaying, PositionsMatchWhatWasRendered) {
    load_sample(0, ramp(5000));
    ASSERT_EQ(play(0), 0);
    EXPECT_EQ(position(0), 22);
    for (size_t step : {1, 37, 256, 1000}) {
        // Frames since play accumulate over the steps (0, 1, 38, 294 before each), so position
        // must equal 22 plus every frame so far.
        const size_t before = rendered() - played_at_;
        render_frames(step);
        EXPECT_EQ(position(0), 22 + before + step) << "after " << step << " more frames";
    }
    ASSERT_EQ(call(21, 0, 22050, 524).h.al, 0);
    const uint16_t at = position(0);
    render_frames(100);
    // At pitch 524 each frame moves two bytes, so 100 frames advance the position by 200.
    EXPECT_EQ(position(0), at + 200);
}

TEST_F(SamplePlaying, PanFavoursOneSide) {
    struct Case {
        uint8_t pan;
        int louder; // -1 left, 0 even, 1 right
    };
    // Pan runs 0 to 127 with 64 as the centre, where left and right come out equal; byte 228 sits
    // 100 above the midpoint, loud enough to compare sides.
    for (const Case c : {Case{4, -1}, Case{124, 1}, Case{64, 0}, Case{0, -1}, Case{127, 1}}) {
        load_sample(0, constant(200, 228));
        ASSERT_EQ(play(0, 127, c.pan), 0) << "pan " << int(c.pan);
        render_frames(100);
        const float l = left(50), r = right(50);
        if (c.louder < 0) {
            EXPECT_GT(l, r) << "pan " << int(c.pan);
        } else if (c.louder > 0) {
            EXPECT_GT(r, l) << "pan " << int(c.pan);
        } else {
            EXPECT_EQ(l, r) << "pan " << int(c.pan);
        }
    }
}

TEST_F(SamplePlaying, PanChangesAPlayingChannel) {
    load_sample(0, constant(2000, 228));
    ASSERT_EQ(play(0), 0);
    render_frames(10);
    // Function 24 sets pan 4 on the playing channel from its tenth frame on, so frame 5 stays even
    // and frame 15 leans left.
    ASSERT_EQ(call(24, 0, 0x5A5A, 4).h.al, 0);
    render_frames(10);
    EXPECT_GT(left(15), right(15));
    EXPECT_EQ(left(5), right(5));
}

TEST_F(SamplePlaying, VolumeZeroIsSilenceWhilePlayingOn) {
    load_sample(0, ramp(1000));
    ASSERT_EQ(play(0, 0), 0);
    render_frames(300);
    for (size_t i = 0; i < 300; ++i) {
        ASSERT_EQ(left(i), 0.0f) << "frame " << i;
    }
    // Volume 0 silences the output, yet the position still advances one byte per frame.
    EXPECT_EQ(position(0), 22 + 300);

    ASSERT_EQ(play(0, 127), 0);
    // Function 14 sets a playing channel's volume from CX; 0 silences it from then on.
    ASSERT_EQ(call(14, 0, 0x5A5A, 0).h.al, 0);
    render_frames(100);
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(right(i), 0.0f) << "frame " << i;
    }
}

TEST_F(SamplePlaying, FourChannelsMixWithoutWrapAround) {
    for (const uint8_t value : {uint8_t{255}, uint8_t{0}}) {
        for (unsigned ch = 0; ch < 4; ++ch) {
            load_sample(ch, constant(500, value));
            ASSERT_EQ(play(ch), 0) << "channel " << ch;
        }
        played_at_ = rendered();
        render_frames(400);
        // Byte 255 alone gives 127/128 and four channels nearly 4, yet the output stops at 1.0;
        // four bytes of 0 stop at -1.0 instead of wrapping to the other sign.
        const float expected = value == 255 ? 1.0f : -1.0f;
        for (size_t i = 0; i < 400; ++i) {
            ASSERT_EQ(left(i), expected) << "byte " << int(value) << " frame " << i;
            ASSERT_EQ(right(i), expected) << "byte " << int(value) << " frame " << i;
        }
    }
}

TEST_F(SamplePlaying, TwoChannelsAddUp) {
    load_sample(0, constant(100, 128 + 20));
    load_sample(1, constant(100, 128 - 50));
    ASSERT_EQ(play(0), 0);
    ASSERT_EQ(play(1), 0);
    played_at_ = rendered();
    render_frames(50);
    // Offsets from 128 add: +20 and -50 give -30 in units of 1/128.
    EXPECT_EQ(std::lround(left(10) * 128), 20 - 50);
}

TEST_F(SamplePlaying, StopSilencesOneChannel) {
    load_sample(0, ramp(2000));
    load_sample(1, ramp(2000));
    ASSERT_EQ(play(0), 0);
    ASSERT_EQ(play(1), 0);
    render_frames(10);
    // Function 20 stops only the channel given in AL.
    call(20, 0);
    EXPECT_EQ(position(0), 0xFFFF);
    EXPECT_NE(position(1), 0xFFFF);
}

TEST_F(SamplePlaying, BadHeadersAreRefusedAndNeverRead) {
    struct Case {
        const char* what;
        uint32_t start, end, loop;
        uint16_t di;
    };
    const Case cases[] = {
        {"start at end", 100, 100, 0, 0},
        {"start past end", 200, 100, 0, 0},
        {"end past the buffer", 22, 0x10001, 0, 0},
        {"end at 0x10000, where the position would read idle", 22, 0x10000, 0, 0},
        {"start far outside", 0xFFFFFFF0, 0xFFFFFFFF, 0, 0},
        {"loop at end", 22, 100, 100, 0},
        {"loop past end", 22, 100, 5000, 0},
        {"header past the buffer", 22, 100, 0, 0xFFF0},
    };
    for (const Case& c : cases) {
        uint8_t* buffer = sample_buffer(0);
        // A header is written only where it fits below 0x10000; the last case writes none, so its
        // refusal rests on the offset alone. Cases share one buffer, so earlier headers stay in
        // it.
        if (c.di <= 0x10000 - drivers::sample_header_size) {
            drivers::write_sample_header({c.start, c.end, c.loop}, buffer + c.di);
        }
        // The fourth argument of play is the header's offset within the sample segment.
        EXPECT_NE(play(0, 127, 64, c.di), 0) << c.what;
        EXPECT_EQ(position(0), 0xFFFF) << c.what;
    }
}

TEST_F(SamplePlaying, HeaderAtAnOffsetCountsFromTheSegment) {
    const auto bytes = ramp(100);
    uint8_t* buffer = sample_buffer(0);
    // The header sits at 500 but its start is 1000: offsets count from the segment, not from the
    // header.
    drivers::write_sample_header({1000, 1100, 0}, buffer + 500);
    std::copy(bytes.begin(), bytes.end(), buffer + 1000);
    ASSERT_EQ(play(0, 127, 64, 500), 0);
    render_frames(100);
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(as_byte(left(i)), bytes[i]) << "frame " << i;
    }
}

TEST_F(SamplePlaying, LastByteOfTheBufferPlays) {
    uint8_t* buffer = sample_buffer(0);
    // End is exclusive: 0xFFFE to 0xFFFF is one byte, after which the position reads 0xFFFF, the
    // same value as idle.
    drivers::write_sample_header({0xFFFE, 0xFFFF, 0}, buffer);
    buffer[0xFFFE] = 200;
    ASSERT_EQ(play(0), 0);
    EXPECT_EQ(position(0), 0xFFFE);
    render_frames(2);
    EXPECT_EQ(as_byte(left(0)), 200);
    EXPECT_EQ(position(0), 0xFFFF);
}

TEST_F(SamplePlaying, WithoutTheEntryPatchThereIsNoSegment) {
    load_sample(0, ramp(100));
    // Passing false as the fifth argument makes play refuse, and the channel stays idle.
    EXPECT_NE(play(0, 127, 64, 0, false), 0);
    EXPECT_EQ(position(0), 0xFFFF);
}

TEST_F(SamplePlaying, ChannelCountIsOneToFour) {
    for (const unsigned count : {0u, 5u, 255u}) {
        // Function 23 sets the channel count from AL; 1 to 4 are accepted, and after count n
        // channel n-1 plays while channel n is refused.
        EXPECT_NE(call(23, static_cast<uint8_t>(count)).h.al, 0) << "count " << count;
    }
    for (const unsigned count : {1u, 2u, 3u, 4u}) {
        ASSERT_EQ(call(23, static_cast<uint8_t>(count)).h.al, 0) << "count " << count;
        load_sample(count - 1, ramp(100));
        EXPECT_EQ(play(count - 1), 0) << "count " << count;
        if (count < 4) {
            EXPECT_NE(play(count), 0) << "count " << count;
        }
    }
}

TEST_F(SamplePlaying, SettingTheChannelCountStopsEveryChannel) {
    load_sample(0, ramp(1000));
    ASSERT_EQ(play(0), 0);
    // Setting any count stops channels that were already playing.
    ASSERT_EQ(call(23, 2).h.al, 0);
    EXPECT_EQ(position(0), 0xFFFF);
}

TEST_F(SamplePlaying, PitchValuesOutsideReasonAreRefused) {
    load_sample(0, ramp(1000));
    ASSERT_EQ(play(0), 0);
    struct Case {
        uint16_t rate, pitch;
        bool accepted;
    };
    // At rate 22050 pitch 33 to 2096 is accepted while 32 and 2097 are refused; rate 11025 is
    // accepted, rates 0 and 65535 are not.
    const Case cases[] = {
        {22050, 262, true},  {22050, 524, true},   {22050, 131, true},    {22050, 440, true},
        {11025, 262, true},  {22050, 33, true},    {22050, 2096, true},   {22050, 0, false},
        {22050, 32, false},  {22050, 2097, false}, {22050, 65535, false}, {0, 262, false},
        {65535, 262, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(21, 0, c.rate, c.pitch).h.al == 0, c.accepted)
            << "rate " << c.rate << " pitch " << c.pitch;
    }
}

TEST_F(SamplePlaying, VolumeAndPanAbove127AreRefused) {
    load_sample(0, ramp(1000));
    // Volume or pan of 128 is refused by play, by function 24 and by function 14, while 127 is
    // accepted.
    EXPECT_NE(play(0, 128, 64), 0);
    EXPECT_NE(play(0, 127, 128), 0);
    ASSERT_EQ(play(0, 127, 64), 0);
    EXPECT_NE(call(24, 0, 0x5A5A, 128).h.al, 0);
    EXPECT_NE(call(14, 0, 0x5A5A, 200).h.al, 0);
    EXPECT_EQ(call(24, 0, 0x5A5A, 127).h.al, 0);
}

TEST_F(SamplePlaying, ChannelsOutsideTheCountAreRefused) {
    // Four channels play without setting a count, so 4 is the first channel outside it; 0xF6 and
    // 255 are refused too, and their position reads idle.
    for (const uint8_t channel : {uint8_t{4}, uint8_t{0xF6}, uint8_t{255}}) {
        EXPECT_NE(call(21, channel, 22050, 262).h.al, 0) << int(channel);
        EXPECT_NE(call(24, channel, 0x5A5A, 64).h.al, 0) << int(channel);
        EXPECT_NE(call(14, channel, 0x5A5A, 64).h.al, 0) << int(channel);
        EXPECT_EQ(position(channel), 0xFFFF) << int(channel);
    }
}

} // namespace
