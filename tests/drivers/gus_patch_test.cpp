// Reading GUS patches: what a valid file holds, and every kind of damage
// refused without reading past the end.
#include "drivers/gus_patch.h"
#include "drivers/patch_set.h"
#include "gus_patch_builder.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

namespace gpb = gus_patch_builder;

// An 8-bit unsigned sample (mode bit 0x01 clear, 0x02 set) with fractional loop points, to check
// conversion to signed 16-bit frames and loop points in sixteenths of a frame.
gpb::Sample eight_bit_unsigned() {
    gpb::Sample s;
    s.data = {0x00, 0x80, 0xFF, 0x40, 0xC0, 0x80};
    s.loop_start = 1;
    s.loop_end = 5;
    s.fractions = 0x83; // start + 3/16, end + 8/16
    s.modes = 0x02 | 0x04 | 0x40;
    s.scale_note = 64;
    s.scale_factor = 512;
    return s;
}

TEST(GusPatch, ReadsSamplesAsSigned16BitFrames) {
    const auto bytes = gpb::patch({eight_bit_unsigned(), gpb::sine(50, 2, 22050)});
    const auto patch = drivers::read_gus_patch(bytes.data(), bytes.size());
    ASSERT_TRUE(patch);
    ASSERT_EQ(patch->samples.size(), 2u);
    const auto& s = patch->samples[0];
    EXPECT_EQ(s.length, 6u);
    // Each byte b becomes (b - 128) * 256: 0x00 gives -32768, 0xFF gives 127 * 256 = 32512, 0x40
    // gives -16384; frames holds one entry past length, here a 0.
    EXPECT_EQ(s.frames, (std::vector<int16_t>{-32768, 0, 32512, -16384, 16384, 0, 0}));
    // Loop points come back in sixteenths of a frame: start 1 * 16 + 3 = 19, end 5 * 16 + 8 = 88.
    EXPECT_EQ(s.loop_start, 1u * 16 + 3);
    EXPECT_EQ(s.loop_end, 5u * 16 + 8);
    EXPECT_EQ(s.scale_note, 64);
    EXPECT_EQ(s.scale_factor, 512);
    const auto& sine = patch->samples[1];
    // sine(50, 2, 22050) is 100 frames in 200 bytes, and its root_mhz is 1000 * 22050 / 50 =
    // 441000.
    EXPECT_EQ(sine.length, 100u);
    EXPECT_EQ(sine.loop_end, 100u * 16) << "16-bit loop points count bytes in the file";
    EXPECT_EQ(sine.root_mhz, 441000u);
}

TEST(GusPatch, RefusesDamagedFiles) {
    // The good file is the 239-byte header, one 96-byte sample header at offset 239, then 200 data
    // bytes; the offsets below address that layout as gpb::patch writes it, e.g. 239 + 8 the data
    // length and 239 + 16 the loop end.
    const auto good = gpb::patch({gpb::sine(50, 2, 22050)});
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each case breaks one rule, e.g. a loop end of 202 bytes against 200 of data, 199 bytes that
    // cannot be whole 16-bit frames, a low key of 30000000 mHz above the high one of 20000000.
    const Case cases[] = {
        {"wrong magic", [](auto& b) { b[3] = 'X'; }},
        {"wrong id", [](auto& b) { b[15] = '9'; }},
        {"no instrument", [](auto& b) { b[82] = 0; }},
        {"no layer", [](auto& b) { b[129 + 22] = 0; }},
        {"no sample", [](auto& b) { b[192 + 6] = 0; }},
        {"more samples than the file holds", [](auto& b) { b[192 + 6] = 2; }},
        {"header cut short", [](auto& b) { b.resize(200); }},
        {"sample header cut short", [](auto& b) { b.resize(239 + 50); }},
        {"data longer than the file", [](auto& b) { gpb::put32(b, 239 + 8, 100000); }},
        {"data length near 4 GB", [](auto& b) { gpb::put32(b, 239 + 8, 0xFFFFFFF0u); }},
        {"odd length of 16-bit data", [](auto& b) { gpb::put32(b, 239 + 8, 199); }},
        {"empty sample", [](auto& b) { gpb::put32(b, 239 + 8, 0); }},
        {"loop end past the data", [](auto& b) { gpb::put32(b, 239 + 16, 202); }},
        {"loop start after its end",
         [](auto& b) { gpb::put32(b, 239 + 12, 150), gpb::put32(b, 239 + 16, 100); }},
        {"rate of zero", [](auto& b) { gpb::put16(b, 239 + 20, 0); }},
        {"root frequency of zero", [](auto& b) { gpb::put32(b, 239 + 30, 0); }},
        {"key range upside down", [](auto& b) { gpb::put32(b, 239 + 22, 30000000); }},
        {"scale note past 127", [](auto& b) { gpb::put16(b, 239 + 56, 300); }},
    };
    // The undamaged file must be accepted, so each refusal below is due to its one damage.
    ASSERT_TRUE(drivers::read_gus_patch(good.data(), good.size()));
    for (const Case& c : cases) {
        // A fresh copy for each case, so damages never add up.
        auto bytes = good;
        c.damage(bytes);
        // An exact-size copy, so that a read past the end is one the
        // address sanitiser sees.
        const std::vector<uint8_t> exact(bytes);
        EXPECT_FALSE(drivers::read_gus_patch(exact.data(), exact.size())) << c.name;
    }
}

// Loop start and end both at byte 100 make an empty loop; the reader accepts the file but drops
// the looping flag.
TEST(GusPatch, ALoopOfNoLengthPlaysOnce) {
    auto sample = gpb::sine(50, 2, 22050);
    sample.loop_start = sample.loop_end = 100;
    const auto bytes = gpb::patch({sample});
    const auto patch = drivers::read_gus_patch(bytes.data(), bytes.size());
    ASSERT_TRUE(patch);
    EXPECT_FALSE(patch->samples[0].modes & drivers::kGusLooping);
}

TEST(PatchSet, AMissingSlotBorrowsTheNearestOfItsFamily) {
    std::array<bool, 128> present{};
    for (int p : {0, 2, 5, 9, 24, 127}) {
        present[size_t(p)] = true;
    }
    struct Case {
        int family_size, slot, expected;
    };
    // Present slots are 0, 2, 5, 9, 24 and 127. Slot 16 in the empty family 16-23 takes 9 (7 away)
    // over 24 (8 away); slot 20 takes 24 (4 away); with one family of 128, slot 60 takes 24 (36
    // away) over 127.
    const Case cases[] = {
        {8, 0, 0}, // present
        {8, 1, 0}, // tie between 0 and 2: the lower
        {8, 3, 2},   {8, 7, 5},     {8, 8, 9},
        {8, 15, 9},  {8, 16, 9},                   // family 16-23 is empty: the nearest of all
        {8, 20, 24}, {8, 126, 127}, {128, 60, 24}, // one family: simply the nearest
    };
    for (const Case& c : cases) {
        const auto from = drivers::nearest_present(present, c.family_size);
        EXPECT_EQ(from[size_t(c.slot)], c.expected)
            << "slot " << c.slot << ", families of " << c.family_size;
    }
    // An empty presence table gives -1, meaning there is no slot to borrow from.
    EXPECT_EQ(drivers::nearest_present({}, 8)[10], -1) << "nothing present";
}

} // namespace
