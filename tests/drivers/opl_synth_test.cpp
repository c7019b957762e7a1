// The OPL3 card's synthesiser heard directly: timbres per program, the
// voice allocator (stealing, note off, the sustain pedal), pitch bend, pan
// through the chip's left and right bits, and an immediate stop.
#include "drivers/opl_synth.h"
#include "synth_probe.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace synth_probe;

// Equal temperament with key 69 at 440 Hz: key 81 gives 880 Hz, key 57 gives 220 Hz.
double note_hz(int note) {
    return 440.0 * std::exp2((note - 69) / 12.0);
}

// A null synth fails the calling test through EXPECT_TRUE.
std::unique_ptr<drivers::Synth> opl() {
    auto synth = drivers::make_opl_synth(rate_hz);
    EXPECT_TRUE(synth);
    return synth;
}

// The harmonic profile of A4 under one program, measured over 0.5 s after the first 0.05 s of
// onset is skipped.
std::vector<double> a4_profile(uint8_t program) {
    auto synth = opl();
    send(*synth, 0xC0, program);
    send(*synth, 0x90, 69, 100);
    render(*synth, 0.05);
    return harmonic_profile(render(*synth, 0.5).mono(), 440.0);
}

TEST(OplSynth, AProgramChangeChangesTheTimbre) {
    const auto piano = a4_profile(0);
    // The same program rendered twice must come out under 0.01 apart, so the 0.25 threshold below
    // measures the program and not variation between runs.
    EXPECT_LT(timbre_distance(piano, a4_profile(0)), 0.01) << "the same program twice";
    // Far apart in the bank: organ, distortion guitar, violin, trumpet,
    // square lead.
    for (uint8_t program : {19, 30, 40, 56, 80}) {
        SCOPED_TRACE(testing::Message() << "program " << int(program));
        EXPECT_GT(timbre_distance(piano, a4_profile(program)), 0.25);
    }
}

// Keys 40 to 57 are 18 notes held at once; key 58, the nineteenth, must take the voice of key 40,
// which was sounded first.
TEST(OplSynth, TheNineteenthNoteStealsTheOldestVoice) {
    auto synth = opl();
    send(*synth, 0xC0, 16); // an organ: every note holds while keyed
    for (int note = 40; note < 58; ++note) {
        send(*synth, 0x90, uint8_t(note), 40);
    }
    render(*synth, 0.1);
    const auto before = render(*synth, 1.0).mono();
    send(*synth, 0x90, 58, 40);
    render(*synth, 0.1);
    const auto after = render(*synth, 1.0).mono();

    EXPECT_LT(magnitude(after, note_hz(40)), 0.05 * magnitude(before, note_hz(40)))
        << "the oldest note goes";
    for (int note : {41, 50, 57}) {
        EXPECT_GT(magnitude(after, note_hz(note)), 0.7 * magnitude(before, note_hz(note)))
            << "note " << note << " stays";
    }
    // Key 58 had no level before, so it is compared with its neighbour 57's earlier level.
    EXPECT_GT(magnitude(after, note_hz(58)), 0.5 * magnitude(before, note_hz(57)))
        << "the new note sounds";
}

TEST(OplSynth, NoteOffReleasesUnlessThePedalHoldsIt) {
    auto synth = opl();
    send(*synth, 0xC0, 16);
    send(*synth, 0x90, 60, 100);
    render(*synth, 0.2);
    send(*synth, 0x80, 60, 0);
    render(*synth, 2.0);
    EXPECT_LT(rms(render(*synth, 0.2).mono()), 1e-4) << "released";

    // Controller 64 at 127 puts the sustain pedal down before the note; setting it back to 0 later
    // releases what it held.
    send(*synth, 0xB0, 64, 127);
    send(*synth, 0x90, 60, 100);
    render(*synth, 0.2);
    // A note on with velocity 0 counts as a note off, which the pedal holds back, so the note
    // still sounds a second later.
    send(*synth, 0x90, 60, 0);
    render(*synth, 1.0);
    EXPECT_GT(rms(render(*synth, 0.2).mono()), 0.01) << "held by the pedal";

    send(*synth, 0xB0, 64, 0);
    render(*synth, 2.0);
    EXPECT_LT(rms(render(*synth, 0.2).mono()), 1e-4) << "pedal up";
}

// Bend is 14 bits, lsb then msb, centred on 0x2000 (msb 0x40). Full up is 0x3FFF, 8191 steps above
// centre, so 8191/8192 of the range; full down is the whole range. RPN 0 (controllers 101 and 100
// at 0) then data entry 6 sets the range, and msb 0x60 is 0x3000, half of 12 semitones up.
TEST(OplSynth, PitchBendMovesTheNote) {
    struct Case {
        const char* name;
        uint8_t range_semitones; // 0: the default
        uint8_t bend_lsb, bend_msb;
        double expected_hz;
    };
    const Case cases[] = {
        {"centre", 0, 0x00, 0x40, 440.0},
        {"full up, default range", 0, 0x7F, 0x7F, 440.0 * std::exp2(8191.0 / 8192 * 2 / 12)},
        {"full down, default range", 0, 0x00, 0x00, 440.0 * std::exp2(-2.0 / 12)},
        {"half up, twelve semitones", 12, 0x00, 0x60, 440.0 * std::exp2(6.0 / 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto synth = opl();
        send(*synth, 0xC0, 73); // a flute: nearly a sine
        if (c.range_semitones) {
            send(*synth, 0xB0, 101, 0);
            send(*synth, 0xB0, 100, 0);
            send(*synth, 0xB0, 6, c.range_semitones);
        }
        send(*synth, 0xE0, c.bend_lsb, c.bend_msb);
        send(*synth, 0x90, 69, 100);
        render(*synth, 0.2);
        EXPECT_NEAR(fundamental_hz(render(*synth, 1.0).mono()), c.expected_hz,
                    0.005 * c.expected_hz);
    }
}

TEST(OplSynth, PanChoosesTheSides) {
    struct Case {
        uint8_t pan;
        bool left, right;
    };
    // Controller 10 at 0 sounds left only, 64 both sides, 127 right only; a side counts as
    // sounding above an RMS of 0.01.
    for (const Case& c : {Case{0, true, false}, Case{64, true, true}, Case{127, false, true}}) {
        SCOPED_TRACE(testing::Message() << "pan " << int(c.pan));
        auto synth = opl();
        send(*synth, 0xB0, 10, c.pan);
        send(*synth, 0x90, 69, 100);
        const auto out = render(*synth, 0.3);
        EXPECT_EQ(rms(out.left) > 0.01, c.left);
        EXPECT_EQ(rms(out.right) > 0.01, c.right);
    }
}

TEST(OplSynth, VolumeAndExpressionSetTheLevel) {
    auto level = [](uint8_t volume, uint8_t expression) {
        auto synth = opl();
        send(*synth, 0xC0, 16);
        send(*synth, 0xB0, 7, volume);
        send(*synth, 0xB0, 11, expression);
        send(*synth, 0x90, 69, 100);
        render(*synth, 0.2);
        return rms(render(*synth, 0.3).mono());
    };
    // Halving either controller 7 or 11 must more than halve the level, and volume 0 brings it
    // under 1% of full.
    const double full = level(127, 127);
    EXPECT_LT(level(64, 127), 0.5 * full);
    EXPECT_LT(level(127, 64), 0.5 * full);
    EXPECT_LT(level(0, 127), 0.01 * full);
}

TEST(OplSynth, SilenceStopsAtOnce) {
    auto synth = opl();
    send(*synth, 0xC0, 16);
    for (uint8_t note : {60, 64, 67}) {
        send(*synth, 0x90, note, 127);
    }
    ASSERT_GT(rms(render(*synth, 0.3).mono()), 0.01);
    // Silence must cut every voice within 0.03 s and still leave the synth able to play the next
    // note.
    synth->silence();
    EXPECT_LT(rms(render(*synth, 0.03).mono()), 1e-4);
    send(*synth, 0x90, 69, 100);
    EXPECT_GT(rms(render(*synth, 0.3).mono()), 0.01) << "plays again after silence";
}

TEST(OplSynth, DrumsSoundAndDieAwayByThemselves) {
    // Drums on channel 10 (status 0x99), including keys 20 and 100 outside the General MIDI
    // percussion map of 35 to 81; no note off is sent, so each must fall below 1e-4 by itself
    // within 4 s.
    for (uint8_t key : {35, 38, 42, 49, 56, 81, 20, 100}) {
        SCOPED_TRACE(testing::Message() << "key " << int(key));
        auto synth = opl();
        send(*synth, 0x99, key, 110);
        EXPECT_GT(rms(render(*synth, 0.15).mono()), 0.005);
        render(*synth, 4.0);
        EXPECT_LT(rms(render(*synth, 0.2).mono()), 1e-4);
    }
}

} // namespace
