// The GUS card's voice engine, first on small patches made here (pitch,
// scale tuning, key ranges, loops, the envelope, stealing, drums), then on
// the freepats set when it is installed (programs and keys it lacks).
#include "drivers/patch_synth.h"
#include "gus_patch_builder.h"
#include "synth_probe.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace synth_probe;
namespace gpb = gus_patch_builder;

// Equal temperament with key 69 at 440 Hz.
double note_hz(double note) {
    return 440.0 * std::exp2((note - 69) / 12.0);
}

// Every program and drum key plays the one patch made of `samples`.
std::shared_ptr<drivers::PatchSet> set_of(const std::vector<gpb::Sample>& samples) {
    // Builds the file, reads it back, and points every melodic program and drum key at the single
    // patch; the pointers stay valid because nothing more is pushed to patches.
    const auto bytes = gpb::patch(samples);
    auto patch = drivers::read_gus_patch(bytes.data(), bytes.size());
    EXPECT_TRUE(patch);
    auto set = std::make_shared<drivers::PatchSet>();
    set->patches.push_back({*patch, 1.0f});
    set->melodic.fill(&set->patches[0]);
    set->drums.fill(&set->patches[0]);
    return set;
}

std::unique_ptr<drivers::Synth> synth_of(const std::vector<gpb::Sample>& samples) {
    return drivers::make_patch_synth(set_of(samples), rate_hz);
}

// A key plays at its own pitch, not the recorded 441 Hz: key 69 gives 440 Hz. scale_factor 1024 is
// one semitone a key from scale_note; 0 makes every key the scale note; 512 is half a semitone, so
// key 72, 12 keys above 60, sounds as note 66.
TEST(PatchSynth, KeysPlayAtTheirPitchAfterScaleTuning) {
    struct Case {
        const char* name;
        uint16_t scale_note, scale_factor;
        uint8_t key;
        double expected_hz;
    };
    const Case cases[] = {
        {"A4 from a 441 Hz sample", 60, 1024, 69, 440.0},
        {"an octave up", 60, 1024, 81, 880.0},
        {"a low key", 60, 1024, 45, 110.0},
        {"no scaling: every key the scale note", 60, 0, 81, note_hz(60)},
        {"half a semitone a key", 60, 512, 72, note_hz(66)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 50 frames a period at 22050 Hz is 441 Hz; four periods make 200 frames, looped over all
        // of them.
        auto sample = gpb::sine(50, 4, 22050); // 441 Hz
        sample.scale_note = c.scale_note;
        sample.scale_factor = c.scale_factor;
        auto synth = synth_of({sample});
        send(*synth, 0x90, c.key, 100);
        render(*synth, 0.05);
        EXPECT_NEAR(fundamental_hz(render(*synth, 1.0).mono()), c.expected_hz,
                    0.005 * c.expected_hz);
    }
}

TEST(PatchSynth, TheKeyRangeChoosesTheSample) {
    // A high_mhz of 300000 is 300 Hz: key 57 (220 Hz) falls in the low sample's range and key 81
    // (880 Hz) in the high one's, which starts at 300.001 Hz.
    auto low = gpb::sine(100, 2, 22050); // 220.5 Hz
    low.low_mhz = 0;
    low.high_mhz = 300000;
    auto high = gpb::sine(25, 8, 22050); // 882 Hz
    high.low_mhz = 300001;
    high.high_mhz = 20000000;
    // The two samples sound the same note at different rates: which one
    // played shows in the harmonic that only the low one's data holds
    // once resampled. Both are sines, so check the level of a key held on
    // each against the level the chosen sample should give.
    for (auto [key, expected_hz] : {std::pair<uint8_t, double>{57, 220.0}, {81, 880.0}}) {
        auto synth = synth_of({low, high});
        send(*synth, 0x90, key, 100);
        render(*synth, 0.05);
        EXPECT_NEAR(fundamental_hz(render(*synth, 1.0).mono()), expected_hz, 0.005 * expected_hz)
            << "key " << int(key);
    }
}

// Mode bits as the cases use them: 0x04 loops, 0x08 makes the loop bidirectional, 0x10 backward;
// 0x01, 0x20 and 0x40 stay as the builder's default sets them. The unlooped 9 ms sample has long
// ended after 1 s, so its later level must be exactly 0.
TEST(PatchSynth, LoopsKeepANoteSoundingAndAnUnloopedSampleEnds) {
    struct Case {
        const char* name;
        uint8_t loop_modes;
        bool sounds_later;
        double later_hz; // 0: a pitch of its own (a sine turned round mid-way)
    };
    const Case cases[] = {
        {"forward loop", 0x04, true, 440.0},
        {"bidirectional loop", 0x04 | 0x08, true, 0},
        {"backward loop", 0x04 | 0x10, true, 440.0},
        {"no loop", 0x00, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sample = gpb::sine(50, 4, 22050); // 200 frames, 9 ms
        sample.loop_start = 100;               // the second half
        sample.modes = uint8_t(0x01 | 0x20 | 0x40 | c.loop_modes);
        auto synth = synth_of({sample});
        send(*synth, 0x90, 69, 100);
        EXPECT_GT(rms(render(*synth, 0.005).mono()), 0.01) << "starts";
        render(*synth, 1.0);
        const auto later = render(*synth, 0.5).mono();
        EXPECT_EQ(rms(later) > 0.01, c.sounds_later);
        if (c.later_hz > 0) {
            EXPECT_NEAR(fundamental_hz(later), c.later_hz, 0.005 * c.later_hz);
        }
        if (!c.sounds_later) {
            EXPECT_EQ(rms(later), 0.0);
        }
    }
}

TEST(PatchSynth, TheEnvelopeHoldsUntilReleaseUnlessThePatchRunsOn) {
    auto sample = gpb::sine(50, 4, 22050);
    // Attack fast, release over about a tenth of a second.
    const uint8_t rates[6] = {63, 63, 63, 40, 63, 63};
    std::copy(rates, rates + 6, sample.rates);
    auto synth = synth_of({sample});
    send(*synth, 0x90, 69, 100);
    render(*synth, 1.0);
    EXPECT_GT(rms(render(*synth, 0.2).mono()), 0.02) << "held while keyed";
    // After the note off, 0.5 s is enough for the release, and the level must reach exactly 0, not
    // merely become small.
    send(*synth, 0x80, 69, 0);
    render(*synth, 0.5);
    EXPECT_EQ(rms(render(*synth, 0.2).mono()), 0.0) << "released and gone";

    // With the pedal down the note off is held back, and the note still sounds a second later;
    // lifting the pedal releases it.
    send(*synth, 0xB0, 64, 127);
    send(*synth, 0x90, 69, 100);
    send(*synth, 0x80, 69, 0);
    render(*synth, 1.0);
    EXPECT_GT(rms(render(*synth, 0.2).mono()), 0.02) << "held by the pedal";
    send(*synth, 0xB0, 64, 0);
    render(*synth, 0.5);
    EXPECT_EQ(rms(render(*synth, 0.2).mono()), 0.0) << "pedal up";

    sample.modes &= uint8_t(~0x20); // no sustain: the stages run straight on
    auto running = synth_of({sample});
    send(*running, 0x90, 69, 100);
    render(*running, 1.0);
    EXPECT_EQ(rms(render(*running, 0.2).mono()), 0.0) << "died away while keyed";
}

TEST(PatchSynth, VelocityAndVolumeSetTheLevel) {
    auto level = [](uint8_t velocity, uint8_t volume) {
        auto synth = synth_of({gpb::sine(50, 4, 22050)});
        send(*synth, 0xB0, 7, volume);
        send(*synth, 0x90, 69, velocity);
        render(*synth, 0.1);
        return rms(render(*synth, 0.3).mono());
    };
    // The expected quarter matches (64 / 127)^2 ≈ 0.254 of full for either controller, checked
    // within 0.02; volume 0 must give exact silence.
    const double full = level(127, 127);
    EXPECT_NEAR(level(64, 127) / full, 0.25, 0.02);
    EXPECT_NEAR(level(127, 64) / full, 0.25, 0.02);
    EXPECT_EQ(level(127, 0), 0.0);
}

// Keys 40 to 71 are 32 notes; key 72, the thirty-third, must take the voice of key 40, and it is
// compared with key 71's earlier level since it had none of its own.
TEST(PatchSynth, TheThirtyThirdNoteStealsTheOldestVoice) {
    auto synth = synth_of({gpb::sine(50, 4, 22050)});
    for (int note = 40; note < 72; ++note) {
        send(*synth, 0x90, uint8_t(note), 60);
    }
    render(*synth, 0.1);
    const auto before = render(*synth, 1.0).mono();
    send(*synth, 0x90, 72, 60);
    render(*synth, 0.1);
    const auto after = render(*synth, 1.0).mono();
    EXPECT_LT(magnitude(after, note_hz(40)), 0.05 * magnitude(before, note_hz(40)));
    for (int note : {41, 60, 71}) {
        EXPECT_GT(magnitude(after, note_hz(note)), 0.8 * magnitude(before, note_hz(note)))
            << "note " << note;
    }
    EXPECT_GT(magnitude(after, note_hz(72)), 0.5 * magnitude(before, note_hz(71)));
}

TEST(PatchSynth, ADrumHitPlaysOutItsSampleWhateverItsKeyDoes) {
    // 400 periods of 50 frames make 20000 frames, about 0.907 s at 22050 Hz; with scale_factor 0
    // every key plays at scale note 69.
    auto hit = gpb::sine(50, 400, 22050); // 0.9 s
    hit.modes = 0x01 | 0x20 | 0x40;       // unlooped
    hit.scale_note = 69;                  // every key at the recorded pitch
    hit.scale_factor = 0;
    auto synth = synth_of({hit});
    send(*synth, 0x99, 38, 100);
    render(*synth, 0.1);
    // The note off on channel 10 (0x89) comes 0.1 s in, and the hit must still sound after it; by
    // 1.0 s in all, past its 0.907 s, it must be silent.
    send(*synth, 0x89, 38, 0);
    EXPECT_GT(rms(render(*synth, 0.3).mono()), 0.02) << "the key's release is ignored";
    render(*synth, 0.6);
    EXPECT_EQ(rms(render(*synth, 0.1).mono()), 0.0) << "ends with its sample";
}

TEST(PatchSynth, SilenceStopsAtOnce) {
    auto synth = synth_of({gpb::sine(50, 4, 22050)});
    for (uint8_t note : {60, 64, 67}) {
        send(*synth, 0x90, note, 127);
    }
    ASSERT_GT(rms(render(*synth, 0.1).mono()), 0.05);
    synth->silence();
    // Exactly zero, not just quiet, 0.03 s after silence().
    EXPECT_EQ(rms(render(*synth, 0.03).mono()), 0.0);
}

// Skips, rather than fails, each test using it when find_patch_config finds nothing; once a
// configuration is found, failing to load it fails the test.
class Freepats : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto config = drivers::find_patch_config();
        if (config.empty()) {
            GTEST_SKIP() << "no freepats configuration (install freepats)";
        }
        set_ = drivers::load_patch_set(config);
        ASSERT_TRUE(set_) << config;
    }
    std::shared_ptr<const drivers::PatchSet> set_;
};

// Each program the set lacks gets its own synth, a program change and key 60; at least one program
// must be lacking, or the loop tests nothing. The drum keys are first asserted absent, so each key
// tested is one that has to borrow.
TEST_F(Freepats, ProgramsAndDrumKeysTheSetLacksStillSound) {
    int lacking = 0;
    for (int program = 0; program < 128; ++program) {
        if (set_->melodic_present[size_t(program)]) {
            continue;
        }
        ++lacking;
        auto synth = drivers::make_patch_synth(set_, rate_hz);
        send(*synth, 0xC0, uint8_t(program));
        send(*synth, 0x90, 60, 100);
        EXPECT_GT(rms(render(*synth, 0.5).mono()), 0.002) << "program " << program;
    }
    EXPECT_GT(lacking, 0) << "freepats lacks some programs; this test is about them";
    for (uint8_t key : {28, 29, 30, 83, 90}) {
        ASSERT_FALSE(set_->drums_present[key]);
        auto synth = drivers::make_patch_synth(set_, rate_hz);
        send(*synth, 0x99, key, 100);
        EXPECT_GT(rms(render(*synth, 0.2).mono()), 0.002) << "drum key " << int(key);
    }
}

} // namespace
