// Cards 1 (OPL3 FM) and 3 (GUS patches) through the render tool's code
// path: a single A4 (program 0, velocity 100) sounds at 440 Hz, a program
// change changes the FM timbre, and a program freepats lacks still sounds.
#include "drivers/card_table.h"
#include "drivers/patch_set.h"
#include "midi_builder.h"
#include "synth_probe.h"
#include "tools/render.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace synth_probe;

const drivers::CardInfo& card(drivers::CardId id) {
    return *std::find_if(std::begin(drivers::cards), std::end(drivers::cards),
                         [id](const drivers::CardInfo& c) { return c.id == id; });
}

// `program`, then `note` at velocity 100 held for 1.5 s (480 ticks a
// quarter at 120 a minute).
std::vector<uint8_t> one_note(uint8_t program, uint8_t note) {
    std::vector<uint8_t> events;
    midi_builder::append(events, {0x00, 0xC0, program, 0x00, 0x90, note, 100, 0x8B, 0x20, 0x80,
                                  note, 0, 0x00, 0xFF, 0x2F, 0x00});
    return midi_builder::file(0, 480, {events});
}

// The mono mix from 0.2 s to 1.2 s of the rendering; empty when the card
// could not render.
std::vector<float> middle_second(drivers::CardId id, uint8_t program, uint8_t note) {
    auto result = tools::render_tune(card(id), one_note(program, note));
    if (const auto* error = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << *error;
        return {};
    }
    const auto& frames = std::get<tools::Rendering>(result).frames;
    std::vector<float> mono;
    for (size_t i = size_t(0.2 * rate_hz); i < size_t(1.2 * rate_hz) && 2 * i + 1 < frames.size();
         ++i) {
        mono.push_back(0.5f * (frames[2 * i] + frames[2 * i + 1]));
    }
    return mono;
}

TEST(FamilyRender, AnA4SoundsAt440Hz) {
    for (drivers::CardId id :
         {drivers::CardId::sound_blaster, drivers::CardId::gravis_ultrasound}) {
        SCOPED_TRACE(card(id).title);
        if (id == drivers::CardId::gravis_ultrasound && drivers::find_patch_config().empty()) {
            std::printf("no freepats: card 3 skipped\n");
            continue;
        }
        const auto a4 = middle_second(id, 0, 69);
        ASSERT_EQ(a4.size(), size_t(rate_hz));
        EXPECT_NEAR(fundamental_hz(a4), 440.0, 0.005 * 440.0);
    }
}

TEST(FamilyRender, AProgramChangeChangesTheFmTimbre) {
    const auto piano =
        harmonic_profile(middle_second(drivers::CardId::sound_blaster, 0, 69), 440.0);
    EXPECT_LT(
        timbre_distance(
            piano, harmonic_profile(middle_second(drivers::CardId::sound_blaster, 0, 69), 440.0)),
        0.01)
        << "the same program twice";
    // Far apart in the bank: organ, distortion guitar, violin, trumpet,
    // square lead.
    for (uint8_t program : {19, 30, 40, 56, 80}) {
        const auto other = middle_second(drivers::CardId::sound_blaster, program, 69);
        EXPECT_GT(timbre_distance(piano, harmonic_profile(other, 440.0)), 0.15)
            << "program " << int(program);
    }
}

TEST(FamilyRender, AProgramFreepatsLacksStillSoundsOnCard3) {
    const auto config = drivers::find_patch_config();
    if (config.empty()) {
        GTEST_SKIP() << "no freepats (install freepats)";
    }
    const auto set = drivers::load_patch_set(config);
    ASSERT_TRUE(set);
    for (uint8_t program : {3, 10, 100}) {
        ASSERT_FALSE(set->melodic_present[program]) << "program " << int(program);
        EXPECT_GT(rms(middle_second(drivers::CardId::gravis_ultrasound, program, 60)), 0.002)
            << "program " << int(program);
    }
}

} // namespace
