// The families' own behaviour, heard through the render tool's code path:
// the Sound Canvas's GS variation sounds and drum kits, the LAPC-1's MT-32
// channels, rhythm keys and presets.
#include "audio_measure.h"
#include "midi_builder.h"
#include "tools/render.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <utility>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int second = 960; // ticks, at 480 a quarter and 120 a minute

// A format 0 file of channel messages at the ticks given (in order).
Bytes tune_of(const std::vector<std::pair<int, Bytes>>& events) {
    Bytes out;
    int now = 0;
    for (const auto& [tick, bytes] : events) {
        const auto delta = static_cast<uint32_t>(tick - now);
        now = tick;
        if (delta >= 0x80) {
            out.push_back(uint8_t(0x80 | delta >> 7));
        }
        out.push_back(uint8_t(delta & 0x7F));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    midi_builder::append(out, {0x00, 0xFF, 0x2F, 0x00});
    return midi_builder::file(0, 480, {out});
}

std::vector<float> render(drivers::CardId card, const Bytes& tune) {
    auto result = tools::render_tune(drivers::cards[size_t(card)], tune);
    if (const auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::move(std::get<tools::Rendering>(result).frames);
}

// Seconds `from_s` to `to_s` of a rendering.
std::vector<float> slice(const std::vector<float>& frames, double from_s, double to_s) {
    const auto from = std::min(frames.size(), 2 * size_t(from_s * audio_measure::rate_hz));
    const auto to = std::min(frames.size(), 2 * size_t(to_s * audio_measure::rate_hz));
    return {frames.begin() + std::ptrdiff_t(from), frames.begin() + std::ptrdiff_t(to)};
}

float peak(const std::vector<float>& frames) {
    float p = 0;
    for (float f : frames) {
        p = std::max(p, std::fabs(f));
    }
    return p;
}

double distance(const std::vector<float>& a, const std::vector<float>& b) {
    return audio_measure::spectral_distance(audio_measure::band_spectrum(a),
                                            audio_measure::band_spectrum(b));
}

class FamilySound : public ::testing::Test {
  protected:
    void SetUp() override {
        // NOLINTNEXTLINE(concurrency-mt-unsafe): set between runs; no other thread reads the environment then
        unsetenv("TONEBENCH_MIDI_OUT");
    }
};

// A 12-string guitar note from bank 0 (at 0 s), the same from variation
// bank 8 (2 s), a snare from the standard kit (4 s), then from the Brush
// kit, picked by program 40 on channel 10 (6 s). Card 4 (GS) changes sound
// each time; card 6 (General MIDI) takes no bank select, so its two guitar
// notes sound alike.
TEST_F(FamilySound, GsVariationBanksAndDrumKitsChangeTheSoundOnTheSoundCanvasOnly) {
    const Bytes tune = tune_of({
        {0, {0xC0, 25}},
        {0, {0xB1, 0, 8}},
        {0, {0xC1, 25}},
        {0, {0x90, 64, 100}},
        {second, {0x80, 64, 0}},
        {2 * second, {0x91, 64, 100}},
        {3 * second, {0x81, 64, 0}},
        {4 * second, {0x99, 38, 110}},
        {5 * second, {0x89, 38, 0}},
        {5 * second, {0xC9, 40}},
        {6 * second, {0x99, 38, 110}},
        {7 * second, {0x89, 38, 0}},
        {8 * second, {0xFF, 0x01, 0x01, '.'}},
    });
    constexpr double alike_db = 1.0;
    struct Case {
        drivers::CardId card;
        bool changes;
    };
    for (const Case c :
         {Case{drivers::CardId::sound_canvas, true}, Case{drivers::CardId::general_midi, false}}) {
        const auto frames = render(c.card, tune);
        const double bank = distance(slice(frames, 0.05, 1.5), slice(frames, 2.05, 3.5));
        const double kit = distance(slice(frames, 4.0, 5.5), slice(frames, 6.0, 7.5));
        std::printf("card %d: bank 0 / bank 8 %.2f dB, standard / brush kit %.2f dB\n",
                    int(c.card) + 1, bank, kit);
        if (c.changes) {
            EXPECT_GT(bank, alike_db);
            EXPECT_GT(kit, alike_db);
        } else {
            EXPECT_LT(bank, alike_db);
        }
    }
}

// What an MT-32 sounds and what it leaves silent: channel 1 and channels
// past 10 are not its; its rhythm part has no key 52; its System Exclusive
// messages change nothing.
TEST_F(FamilySound, TheLapcListensOnTheMt32sChannelsAndRhythmKeys) {
    struct Case {
        const char* what;
        Bytes note_on;
        bool sounds;
    };
    const Case cases[] = {
        {"a note on channel 1", {0x90, 60, 110}, false},
        {"a note on channel 2", {0x91, 60, 110}, true},
        {"a note on channel 9", {0x98, 60, 110}, true},
        {"a note on channel 11", {0x9A, 60, 110}, false},
        {"rhythm key 38", {0x99, 38, 110}, true},
        {"rhythm key 52", {0x99, 52, 110}, false},
    };
    for (const Case& c : cases) {
        Bytes note_off = c.note_on;
        note_off[2] = 0;
        const Bytes display{0xF0, 0x0A, 0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00, 'H', 0x5E, 0xF7};
        const auto frames =
            render(drivers::CardId::lapc, tune_of({{0, display},
                                                   {0, c.note_on},
                                                   {second / 2, note_off},
                                                   {second, {0xFF, 0x01, 0x01, '.'}}}));
        if (c.sounds) {
            EXPECT_GT(peak(frames), 0.01f) << c.what;
        } else {
            EXPECT_LT(peak(frames), 0.0001f) << c.what;
        }
    }
}

// MT-32 preset 68 is Slap Bass 1: on the LAPC-1 it sounds like General MIDI
// program 36 (Slap Bass 1) on card 6, which renders with the same
// SoundFont, and not like General MIDI program 68 (Oboe).
TEST_F(FamilySound, TheLapcPlaysMt32PresetsAsTheirGeneralMidiCounterparts) {
    const auto note = [](uint8_t program) {
        return tune_of({{0, {0xC1, program}},
                        {0, {0x91, 48, 110}},
                        {second, {0x81, 48, 0}},
                        {2 * second, {0xFF, 0x01, 0x01, '.'}}});
    };
    const auto mt32 = render(drivers::CardId::lapc, note(68));
    const auto slap_bass = render(drivers::CardId::general_midi, note(36));
    const auto oboe = render(drivers::CardId::general_midi, note(68));
    const double to_slap_bass = distance(mt32, slap_bass);
    const double to_oboe = distance(mt32, oboe);
    std::printf("MT-32 preset 68: %.2f dB from GM Slap Bass 1, %.2f dB from GM Oboe\n",
                to_slap_bass, to_oboe);
    EXPECT_LT(to_slap_bass, 1.0);
    EXPECT_GT(to_oboe, 3.0);
}

} // namespace
