// What the six cards sound like, through the render tool's code path: each
// plays its demo tune, and plays it in tune.
#include "audio_measure.h"
#include "drivers/midi_file.h"
#include "drivers/sequencer.h"
#include "midi_builder.h"
#include "tools/demo_tune.h"
#include "tools/render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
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
    if (it == kept.end()) {
        it = kept.emplace(key, frames_of(tools::render_tune(card, tools::demo_tune(tune_of)), card))
                 .first;
    }
    return it->second;
}

float peak(const std::vector<float>& frames) {
    float p = 0;
    for (float f : frames) {
        p = std::max(p, std::fabs(f));
    }
    return p;
}

class CardSound : public ::testing::Test {
  protected:
    // Card 6 renders itself only without an external synthesiser.
    void SetUp() override {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
        unsetenv("TONEBENCH_MIDI_OUT");
    }
};

TEST_F(CardSound, EachCardPlaysItsDemoTuneAudiblyForAsLongAsTheFileSays) {
    for (const drivers::CardInfo& card : drivers::cards) {
        const auto bytes = tools::demo_tune(card.id);
        const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
        ASSERT_TRUE(tune);
        const auto& frames = rendered(card, card.id);
        const double seconds = double(frames.size()) / 2.0 / audio_measure::rate_hz;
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

// Each card has a synthesiser or settings of its own, so each must sound
// unlike the others, and as loud.
constexpr drivers::CardId all_cards[] = {
    drivers::CardId::sound_blaster, drivers::CardId::awe32, drivers::CardId::gravis_ultrasound,
    drivers::CardId::sound_canvas,  drivers::CardId::lapc,  drivers::CardId::general_midi};

// The long-term spectrum of one tune on each card, compared pair by pair:
// two renders on one card stay under the threshold, two cards lie above it.
TEST_F(CardSound, TheSixCardsSoundUnlikeEachOtherOnOneTune) {
    constexpr double same_card_limit_db = 0.5;
    const auto tune = drivers::CardId::general_midi;
    std::vector<std::vector<double>> spectra;
    for (const drivers::CardId id : all_cards) {
        const drivers::CardInfo& card = drivers::cards[size_t(id)];
        spectra.push_back(audio_measure::band_spectrum(rendered(card, tune)));
        const auto again = frames_of(tools::render_tune(card, tools::demo_tune(tune)), card);
        EXPECT_LT(
            audio_measure::spectral_distance(spectra.back(), audio_measure::band_spectrum(again)),
            same_card_limit_db)
            << card.title << " against itself";
    }
    for (size_t a = 0; a < spectra.size(); ++a) {
        for (size_t b = a + 1; b < spectra.size(); ++b) {
            const double db = audio_measure::spectral_distance(spectra[a], spectra[b]);
            std::printf("card %d against card %d: %.2f dB\n", int(all_cards[a]) + 1,
                        int(all_cards[b]) + 1, db);
            EXPECT_GT(db, same_card_limit_db)
                << "card " << int(all_cards[a]) + 1 << " against card " << int(all_cards[b]) + 1;
        }
    }
}

TEST_F(CardSound, TheSixCardsDemoTunesAreWithin2DbOfEachOtherInLoudness) {
    std::vector<double> lufs;
    for (const drivers::CardId id : all_cards) {
        const drivers::CardInfo& card = drivers::cards[size_t(id)];
        lufs.push_back(audio_measure::loudness_lufs(rendered(card, card.id)));
        std::printf("%-18s %6.2f LUFS\n", std::string(card.title).c_str(), lufs.back());
    }
    const auto [low, high] = std::minmax_element(lufs.begin(), lufs.end());
    EXPECT_LE(*high - *low, 2.0);
}

} // namespace
