// Tunes and effects through interrupt 0x66, rendered by FluidSynth with the
// General MIDI SoundFont. Without a SoundFont the rendering tests are
// skipped, and the card refuses tunes while samples play on.
#include "card_fixture.h"
#include "drivers/missing_banks.h"
#include "drivers/synth.h"
#include "midi_builder.h"
#include "tools/demo_tune.h"

#include <cstdlib>

namespace {

// One loud note (piano, key 60) starting `start_ticks` into the tune at 480
// ticks a quarter, 120 a minute, lasting half a second.
std::vector<uint8_t> one_note(uint32_t start_ticks) {
    std::vector<uint8_t> events;
    uint8_t vlq[4];
    int n = 0;
    uint32_t v = start_ticks;
    vlq[n++] = v & 0x7F;
    while (v >>= 7) {
        vlq[n++] = uint8_t(0x80 | (v & 0x7F));
    }
    midi_builder::append(events, {0x00, 0xC0, 0x00});
    while (n > 0) {
        events.push_back(vlq[--n]);
    }
    midi_builder::append(events, {0x90, 60, 127, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00});
    return midi_builder::file(0, 480, {events});
}

class Tunes : public CardTest {
  protected:
    void SetUp() override {
        if (!drivers::make_synth(drivers::CardId::sound_blaster, {}, 22050).synth) {
            GTEST_SKIP() << "card 1 has no synthesiser (tools/setup.sh installs its bank): "
                            "tunes cannot be rendered";
        }
        CardTest::SetUp();
    }
};

TEST_F(Tunes, DemoTuneRendersAudibly) {
    load_tune(tools::demo_tune(drivers::CardId::sound_blaster));
    ASSERT_EQ(call(4, 1).h.al, 0);
    const size_t from = rendered();
    tick(140);
    EXPECT_GT(peak_since(from), 0.05f);
}

// Stop (function 7) and a new tune cut the old one off at once on every
// card: nothing of it, release or reverb, is heard 30 ms later. The new
// tune's first note falls 2 s in, so the second after the call is the old
// tune's alone.
TEST_F(Tunes, StopAndANewTuneSilenceTheTuneWithin30Ms) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
    unsetenv("TONEBENCH_MIDI_OUT");
    const size_t frames_30ms = 22050 * 30 / 1000;
    for (const drivers::CardInfo& card : drivers::cards) {
        for (const bool new_tune : {false, true}) {
            call(1);
            start(card);
            load_tune(tools::demo_tune(card.id));
            ASSERT_EQ(call(4, 1).h.al, 0) << card.title;
            tick(210);
            ASSERT_GT(peak_since(rendered() - 22050), 0.01f) << card.title << ": sounding";
            const size_t from = rendered();
            if (new_tune) {
                load_tune(one_note(1920));
                ASSERT_EQ(call(4, 1).h.al, 0) << card.title;
            } else {
                ASSERT_EQ(call(7).h.al, 0) << card.title;
            }
            tick(70);
            ASSERT_GT(rendered(), from + frames_30ms);
            EXPECT_LT(peak_since(from + frames_30ms), 0.0005f)
                << card.title << (new_tune ? ", new tune" : ", stop");
        }
    }
}

TEST_F(Tunes, EachTickMovesTheTuneOnByOneTimerPeriod) {
    // A note 1 s in: 70 periods of 17015 are 0.998 s, 71 are 1.012 s.
    struct Case {
        uint16_t divisor;
        unsigned silent_ticks;
    };
    for (const Case c : {Case{17015, 70}, Case{34030, 35}}) {
        call(1);
        start(drivers::cards[5]);
        tick_clocks_ = 0;
        ASSERT_EQ(call(2, 0, 0x5A5A, c.divisor).h.al, 0);
        load_tune(one_note(960));
        ASSERT_EQ(call(4, 1).h.al, 0);
        tick(c.silent_ticks, c.divisor);
        EXPECT_LT(peak_since(0), 0.0001f) << "divisor " << c.divisor;
        const size_t from = rendered();
        tick(8, c.divisor);
        EXPECT_GT(peak_since(from), 0.01f) << "divisor " << c.divisor;
    }
}

TEST_F(Tunes, PlayingAgainStartsFromTheBeginning) {
    load_tune(one_note(0));
    ASSERT_EQ(call(4, 1).h.al, 0);
    tick(100);
    load_tune(one_note(960));
    ASSERT_EQ(call(4, 1).h.al, 0);
    tick(35);
    const size_t from = rendered();
    tick(30);
    EXPECT_LT(peak_since(from), 0.001f) << "the old note is gone, the new one not yet due";
    tick(20);
    EXPECT_GT(peak_since(from), 0.01f);
}

TEST_F(Tunes, InvalidTunesAndOtherTuneNumbersAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t tune_no;
    };
    const Case cases[] = {
        {"zeros", std::vector<uint8_t>(100, 0), 1},
        {"text", {'h', 'e', 'l', 'l', 'o'}, 1},
        {"format 2", midi_builder::file(2, 96, {{0x00, 0xFF, 0x2F, 0x00}}), 1},
        {"tune number 0", one_note(0), 0},
        {"tune number 2", one_note(0), 2},
    };
    for (const Case& c : cases) {
        load_tune(c.bytes);
        EXPECT_NE(call(4, c.tune_no).h.al, 0) << c.what;
    }
}

TEST_F(Tunes, AnEffectIsAPercussionHit) {
    ASSERT_EQ(call(5, 3, 0x5A5A, 127).h.al, 0);
    const size_t from = rendered();
    tick(20);
    EXPECT_GT(peak_since(from), 0.01f);
    for (const uint8_t effect : {47, 100, 255}) {
        EXPECT_NE(call(5, effect, 0x5A5A, 127).h.al, 0) << "effect " << int(effect);
    }
    EXPECT_NE(call(5, 0, 0x5A5A, 0).h.al, 0) << "velocity 0";
    EXPECT_NE(call(5, 0, 0x5A5A, 128).h.al, 0) << "velocity 128";
}

TEST_F(Tunes, SamplesPlayOnBesideATune) {
    load_tune(tools::demo_tune(drivers::CardId::sound_blaster));
    ASSERT_EQ(call(4, 1).h.al, 0);
    load_sample(0, std::vector<uint8_t>(20000, 200));
    ASSERT_EQ(play(0), 0);
    tick(10);
    EXPECT_NE(position(0), 0xFFFF);
}

// A card whose SoundFont is missing: tunes and effects are refused, samples
// play on, and the file is named in the message told at the end.
TEST_F(CardTest, AMissingSoundFontRefusesTunesAndIsTold) {
    struct Case {
        const char* variable;
        const drivers::CardInfo& card;
        const char* file;
    };
    const Case cases[] = {
        {"TONEBENCH_SOUNDFONT", drivers::cards[1], "/nonexistent/every-card.sf2"},
        {"TONEBENCH_SOUNDFONT_4", drivers::cards[3], "/nonexistent/card-four.sf2"},
    };
    for (const Case& c : cases) {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
        setenv(c.variable, c.file, 1);
        call(1);
        start(c.card);
        load_tune(tools::demo_tune(drivers::CardId::sound_blaster));
        EXPECT_NE(call(4, 1).h.al, 0) << c.variable;
        EXPECT_NE(call(5, 0, 0x5A5A, 127).h.al, 0) << c.variable;
        EXPECT_EQ(call(7).h.al, 0) << c.variable;
        call(3);
        load_sample(0, std::vector<uint8_t>(100, 200));
        ASSERT_EQ(play(0), 0);
        render_frames(10);
        EXPECT_EQ(as_byte(left(0)), 200) << c.variable;
        // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
        unsetenv(c.variable);
        EXPECT_NE(drivers::missing_banks_message().find(std::string(c.file) + " is missing"),
                  std::string::npos)
            << drivers::missing_banks_message();
    }
}

} // namespace
