// What the six cards sound like, through the render tool's code path: each
// plays its demo tune, and plays it in tune.
#include "audio_measure.h"
#include "midi_builder.h"

#include "drivers/midi_file.h"
#include "drivers/sequencer.h"
#include "tools/demo_tune.h"
#include "tools/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

constexpr double tick_s = double(tools::render_divisor) / drivers::timer_clock_hz;

std::vector<float> frames_of(tools::RenderResult result, const drivers::CardInfo& card) {
    if (const auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << card.title << ": " << *error;
        return {};
    }
    return std::move(std::get<tools::Rendering>(result).frames);
}

// Renders, kept for the tests that measure the same rendering in another way
// (a rendering is a pure function of card and tune).
const std::vector<float>& rendered(const drivers::CardInfo& card, drivers::CardId tune_of) {
    static std::map<std::pair<drivers::CardId, drivers::CardId>, std::vector<float>> kept;
    const auto key = std::make_pair(card.id, tune_of);
    auto it = kept.find(key);
    if (it == kept.end())
        it = kept.emplace(key, frames_of(tools::render_tune(card, tools::demo_tune(tune_of)), card))
                 .first;
    return it->second;
}

float peak(const std::vector<float>& frames) {
    float p = 0;
    for (float f : frames)
        p = std::max(p, std::fabs(f));
    return p;
}

class CardSound : public ::testing::Test {
  protected:
    // Card 6 renders itself only without an external synthesiser.
    void SetUp() override { unsetenv("TONEBENCH_MIDI_OUT"); }
};

TEST_F(CardSound, EachCardPlaysItsDemoTuneAudiblyForAsLongAsTheFileSays) {
    for (const drivers::CardInfo& card : drivers::cards) {
        const auto bytes = tools::demo_tune(card.id);
        const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
        ASSERT_TRUE(tune);
        const auto& frames = rendered(card, card.id);
        const double seconds = double(frames.size() / 2) / audio_measure::rate_hz;
        EXPECT_NEAR(seconds, tune->length_s, tick_s) << card.title;
        EXPECT_GT(peak(frames), 0.05f) << card.title;
    }
}

// One A4 (key 69, program 0, velocity 100) for a second, on MIDI channel 2,
// which every card plays: the LAPC-1 takes its parts from channels 2 to 9.
TEST_F(CardSound, ASingleA4SoundsAt440HzOnEveryCard) {
    std::vector<uint8_t> events;
    midi_builder::append(events, {0x00, 0xC1, 0x00, 0x00, 0x91, 69, 100, 0x87, 0x40, 0x81, 69, 0,
                                  0x00, 0xFF, 0x2F, 0x00});
    const auto tune = midi_builder::file(0, 480, {events});
    for (const drivers::CardInfo& card : drivers::cards) {
        const auto frames = frames_of(tools::render_tune(card, tune), card);
        const double hz = audio_measure::fundamental_hz(frames, 0.1, 0.9);
        EXPECT_NEAR(hz, 440.0, 440.0 * 0.005) << card.title;
    }
}

} // namespace
