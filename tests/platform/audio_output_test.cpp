// The audio output without a device: the null output on the manual clock,
// and the resampler that brings the mix to a device's rate.
#include "audio/audio_resampler.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/machine.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Adds `level` to both sides of every frame and counts the frames asked for.
class Level : public platform::audio::Source {
  public:
    explicit Level(float level) : level_(level) {}
    // The output is interleaved stereo, so 2 * frames floats are touched. Adding rather than
    // assigning lets several sources sum into one mix.
    void render(float* out, size_t frames, unsigned rate_hz) override {
        EXPECT_EQ(rate_hz, platform::audio::mix_rate_hz);
        for (size_t i = 0; i < 2 * frames; ++i) {
            out[i] += level_;
        }
        rendered += frames;
    }
    size_t rendered = 0;

  private:
    float level_;
};

// The tap collects every mixed frame the output consumes. Ending the `tap` registration removes
// it.
class NullOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        tap = platform::audio::set_tap([this](const float* frames, size_t count) {
            tapped.insert(tapped.end(), frames, frames + 2 * count);
        });
    }

    platform::Machine machine{platform::Backends::for_tests()};
    std::vector<float> tapped;
    platform::Registration tap;
};

TEST_F(NullOutput, ConsumesTheMixInRealTimeByTheClock) {
    Level source(0.25f);
    const platform::Registration attached = platform::audio::attach(source);
    EXPECT_FALSE(platform::audio::device_open());
    EXPECT_EQ(platform::audio::rate_hz(), platform::audio::mix_rate_hz);
    // The uneven steps add up to exactly 1,000,000 µs, so any frames lost or doubled to rounding
    // between steps would change the count from a second's worth.
    for (const uint64_t step_us : {1000u, 12345u, 500000u, 486655u}) {
        platform::clock::advance_us(step_us);
    }
    EXPECT_EQ(source.rendered, 22050u) << "one second of frames";
    ASSERT_EQ(tapped.size(), 2u * 22050u);
    EXPECT_EQ(tapped.front(), 0.25f);
    EXPECT_EQ(tapped.back(), 0.25f);
}

TEST_F(NullOutput, TheMixIsClippedNotWrapped) {
    // The two loud sources sum to 1.5 and must come out as 1.0; the -5.0 source alone must come
    // out as -1.0.
    Level loud(0.75f), louder(0.75f), negative(-5.0f);
    {
        const platform::Registration first = platform::audio::attach(loud);
        const platform::Registration second = platform::audio::attach(louder);
        platform::clock::advance_us(10000);
        ASSERT_FALSE(tapped.empty());
        EXPECT_EQ(tapped.back(), 1.0f);
    }
    const platform::Registration attached = platform::audio::attach(negative);
    platform::clock::advance_us(10000);
    EXPECT_EQ(tapped.back(), -1.0f);
}

// Each row ends the attachments named, in order, and then looks at the mix.
TEST_F(NullOutput, ASourceAttachedTwiceIsMixedOnceWhileEitherAttachmentLasts) {
    struct Case {
        const char* what;
        std::vector<int> ended;
        float heard;
    };
    const Case cases[] = {
        {"both attachments last", {}, 0.25f},
        {"the first ended", {0}, 0.25f},
        {"the second ended", {1}, 0.25f},
        {"both ended", {0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        Level source(0.25f);
        // Without a live source the output stops mixing (see
        // AfterTheLastSourceLeavesNothingIsMixed), and the "both ended" row would then tap nothing
        // at all.
        Level other(0.0f); // keeps the output open once both have ended
        const platform::Registration keep_open = platform::audio::attach(other);
        platform::Registration attachments[] = {platform::audio::attach(source),
                                                platform::audio::attach(source)};
        for (const int i : c.ended) {
            attachments[i].reset();
        }
        // Cleared before advancing, so back() holds this row's mix and not the previous row's.
        tapped.clear();
        platform::clock::advance_us(10000);
        ASSERT_FALSE(tapped.empty()) << c.what;
        EXPECT_EQ(tapped.back(), c.heard) << c.what;
    }
}

TEST_F(NullOutput, AfterTheLastSourceLeavesNothingIsMixed) {
    Level source(0.25f);
    platform::Registration attached = platform::audio::attach(source);
    platform::clock::advance_us(10000);
    attached.reset();
    const size_t rendered = source.rendered;
    platform::clock::advance_us(100000);
    EXPECT_EQ(source.rendered, rendered);
    // With no source attached, rate_hz() reports 0 rather than the mix rate.
    EXPECT_EQ(platform::audio::rate_hz(), 0u);
}

// A tap replaced by a later one: ending the earlier handle leaves the later
// tap in place, and ending the later one leaves no tap.
TEST_F(NullOutput, EndingAReplacedTapLeavesTheLaterOne) {
    Level source(0.25f);
    const platform::Registration attached = platform::audio::attach(source);
    std::vector<float> later;
    platform::Registration later_tap =
        platform::audio::set_tap([&later](const float* frames, size_t count) {
            later.insert(later.end(), frames, frames + 2 * count);
        });
    // This ends the fixture's earlier handle, which later_tap has already replaced.
    tap.reset();
    platform::clock::advance_us(10000);
    EXPECT_TRUE(tapped.empty()) << "the replaced tap still sees the mix";
    EXPECT_FALSE(later.empty()) << "ending the replaced tap took the later one out";
    later_tap.reset();
    const size_t seen = later.size();
    platform::clock::advance_us(10000);
    EXPECT_EQ(later.size(), seen);
}

// A mix whose left side counts frames 0, 1, 2, ... and whose right side is
// the negative of the left.
size_t counted = 0;
// `counted` carries on across calls, so each test zeroes it first and the resampler sees one
// continuous ramp.
void counting_mix(float* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i, ++counted) {
        out[2 * i] = float(counted);
        out[2 * i + 1] = -float(counted);
    }
}

TEST(Resampler, AtTheMixRateFramesPassUnchangedOneFrameLate) {
    counted = 0;
    platform::audio::internal::Resampler resampler(platform::audio::mix_rate_hz, &counting_mix);
    std::vector<float> out(size_t{2} * 300);
    resampler.fill(out.data(), 300);
    // Output frame i holds mix frame i - 1, so frame 0 is skipped.
    for (size_t i = 1; i < 300; ++i) {
        ASSERT_EQ(out[2 * i], float(i - 1)) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], -float(i - 1)) << "frame " << i;
    }
}

TEST(Resampler, AtTwiceTheRateEveryOtherFrameLiesBetween) {
    counted = 0;
    platform::audio::internal::Resampler resampler(2 * platform::audio::mix_rate_hz, &counting_mix);
    std::vector<float> out(size_t{2} * 400);
    // Filling in two halves checks that the interpolation carries on across the call boundary.
    resampler.fill(out.data(), 200);
    resampler.fill(out.data() + 400, 200);
    for (size_t i = 2; i < 400; ++i) {
        // Frame i lies at mix position i/2 - 1. For example, frame 4 is 1.0 and frame 5 is 1.5,
        // halfway between mix frames 1 and 2.
        ASSERT_EQ(out[2 * i], float(i) / 2 - 1) << "frame " << i;
    }
}

TEST(Resampler, PullsTheMixAtItsOwnRate) {
    for (const unsigned rate_hz : {44100u, 48000u, 96000u, 11025u}) {
        counted = 0;
        platform::audio::internal::Resampler resampler(rate_hz, &counting_mix);
        std::vector<float> out(size_t{2} * 4800);
        for (int i = 0; i < 10; ++i) {
            resampler.fill(out.data(), 4800);
        }
        // Ten fills of 4800 make 48000 output frames, which need 48000 × mix rate / output rate
        // mix frames. At 96000 Hz that is half as many as at 48000 Hz.
        const double expected = 48000.0 * platform::audio::mix_rate_hz / rate_hz;
        // The resampler may have pulled up to a whole block of mix ahead, hence the tolerance of
        // block_frames + 1.
        EXPECT_NEAR(double(counted), expected,
                    double(platform::audio::internal::Resampler::block_frames) + 1)
            << rate_hz << " Hz";
        // The output walks the mix evenly: the last frame sits where the
        // rate says.
        EXPECT_NEAR(out[size_t{2} * 4799], expected - 2, 1.0) << rate_hz << " Hz";
    }
}

} // namespace
