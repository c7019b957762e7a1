// The sequencer's clock: each tick moves the tune on by one timer period.
// A synthesiser that writes down what it is sent shows what fell due when.
#include "drivers/sequencer.h"
#include "midi_builder.h"

#include <gtest/gtest.h>

namespace {

// Records every message the sequencer sends; silence and render do nothing, so the tests see only
// what fell due.
class Recorder : public drivers::Synth {
  public:
    void send(const drivers::MidiMessage& m) override { sent.push_back(m); }
    void silence() override {}
    void render(float*, size_t) override {}
    std::vector<drivers::MidiMessage> sent;
};

// A note on every 0.1 s (96 ticks at 480 a quarter, 120 a minute), keys
// 60, 61, ...
drivers::MidiTune ladder(int notes) {
    std::vector<uint8_t> events;
    for (int i = 0; i < notes; ++i) {
        // Note-on for channel 0 (status 0x90) at velocity 100; the first delta is 0, so a note
        // sounds at time 0.
        midi_builder::append(events, {uint8_t(i == 0 ? 0 : 96), 0x90, uint8_t(60 + i), 100});
    }
    // The end-of-track meta event closes the only track.
    midi_builder::append(events, {0x00, 0xFF, 0x2F, 0x00});
    const auto bytes = midi_builder::file(0, 480, {events});
    return *drivers::read_midi_file(bytes.data(), bytes.size());
}

TEST(Sequencer, NTicksAdvanceNTimesTheTimerPeriod) {
    struct Case {
        uint32_t divisor;
        unsigned ticks;
    };
    for (const Case c :
         {Case{17015, 1}, Case{17015, 7}, Case{17015, 70}, Case{65535, 3}, Case{1193, 1000}}) {
        drivers::Sequencer sequencer;
        Recorder synth;
        sequencer.start(ladder(30));
        for (unsigned i = 0; i < c.ticks; ++i) {
            sequencer.advance(c.divisor, synth);
        }
        // Time is ticks times divisor over the 1193182 Hz timer clock, e.g. 70 ticks of 17015 come
        // to 0.9982 s.
        const double expected_s = double(c.ticks) * c.divisor / 1193182.0;
        EXPECT_DOUBLE_EQ(sequencer.time_s(), expected_s) << c.ticks << " ticks of " << c.divisor;
        // Notes at 0, 0.1, 0.2 ... s: those not after the tune's time played.
        const size_t due = std::min<size_t>(30, static_cast<size_t>(expected_s / 0.1 + 1e-9) + 1);
        // Due notes are the floor of time over 0.1 plus one for the note at 0, capped at 30: 70
        // ticks of 17015 give 9 + 1 = 10; the 1e-9 keeps a time landing exactly on a note from
        // rounding below it.
        EXPECT_EQ(synth.sent.size(), due) << c.ticks << " ticks of " << c.divisor;
    }
}

TEST(Sequencer, MessagesLeaveInOrderAtTheTickTheyFallDueIn) {
    drivers::Sequencer sequencer;
    Recorder synth;
    sequencer.start(ladder(5));
    std::vector<size_t> sent_after_tick;
    for (int i = 0; i < 40; ++i) {
        sequencer.advance(17015, synth);
        // sent_after_tick[k] holds the count after tick k + 1.
        sent_after_tick.push_back(synth.sent.size());
    }
    // 0.1 s is 7.01 periods: the note at 0.1 s leaves with tick 8.
    EXPECT_EQ(sent_after_tick[0], 1u);
    // After seven ticks the time is 0.0998 s, still short of the second note.
    EXPECT_EQ(sent_after_tick[6], 1u);
    EXPECT_EQ(sent_after_tick[7], 2u);
    ASSERT_EQ(synth.sent.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // data1 holds the key, so the ladder must leave as 60 to 64 in order.
        EXPECT_EQ(synth.sent[i].data1, 60 + i);
    }
}

TEST(Sequencer, ATunePlaysOnceAndStops) {
    drivers::Sequencer sequencer;
    Recorder synth;
    sequencer.start(ladder(3));
    // The bound of 100 ticks ends the loop even if playing() never turns false; three notes end at
    // 0.2 s, about 15 ticks.
    for (int i = 0; i < 100 && sequencer.playing(); ++i) {
        sequencer.advance(17015, synth);
    }
    EXPECT_FALSE(sequencer.playing());
    EXPECT_EQ(synth.sent.size(), 3u);
    // A finished tune sends nothing on further ticks.
    sequencer.advance(17015, synth);
    EXPECT_EQ(synth.sent.size(), 3u);
}

TEST(Sequencer, StartingAgainBeginsAtTheStart) {
    drivers::Sequencer sequencer;
    Recorder synth;
    sequencer.start(ladder(3));
    for (int i = 0; i < 10; ++i) {
        sequencer.advance(17015, synth);
    }
    sequencer.start(ladder(3));
    // start resets the time, and the next tick sends the first key, 60, again.
    EXPECT_EQ(sequencer.time_s(), 0.0);
    sequencer.advance(17015, synth);
    EXPECT_EQ(synth.sent.back().data1, 60);
}

TEST(Sequencer, StoppedSendsNothing) {
    drivers::Sequencer sequencer;
    Recorder synth;
    sequencer.start(ladder(3));
    sequencer.stop();
    // Stopping before any tick means even the note at time 0 is never sent.
    sequencer.advance(17015, synth);
    EXPECT_TRUE(synth.sent.empty());
}

} // namespace
