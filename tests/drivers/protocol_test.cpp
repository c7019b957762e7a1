// The interrupt 0x66 protocol itself: which cards answer, what every
// function leaves in the registers, and what happens before initialisation.
#include "card_fixture.h"

namespace {

using Protocol = CardTest;

// Function 1 is called before each start, and ShutDownSilencesEverything shows it leaves no card
// mixing, so each card in drivers::cards is started alone; failures name the card's file_name.
TEST_F(Protocol, EveryCardAnswersUnderItsOwnSignature) {
    for (const drivers::CardInfo& card : drivers::cards) {
        call(1);
        start(card);
        load_sample(0, std::vector<uint8_t>(100, 200));
        EXPECT_EQ(play(0), 0) << card.file_name;
        render_frames(10);
        EXPECT_EQ(as_byte(left(0)), 200) << card.file_name;
    }
}

TEST_F(Protocol, AnImageWithoutAKnownSignatureIsNotAnswered) {
    // Shifting the real-mode segment left by four gives the image's linear address, e.g. segment
    // 0x1000 becomes 0x10000.
    uint8_t* image = linear(uint32_t{driver_segment_} << 4);
    // Flipping every bit of the signature byte makes it unknown; the same XOR after the call
    // restores it for the tests that follow.
    image[platform::signature_offset] ^= 0xFF;
    REGS r = call(0, 0x77);
    // An unanswered interrupt hands AL back as it went in, so 0x77 coming back unchanged shows no
    // driver ran function 0.
    EXPECT_EQ(r.h.al, 0x77);
    image[platform::signature_offset] ^= 0xFF;
}

TEST_F(Protocol, ResultsLandInAlOrBxAndNothingElseChanges) {
    load_sample(0, std::vector<uint8_t>(1000, 100));
    ASSERT_EQ(play(0), 0);
    struct Case {
        uint8_t function;
        uint8_t al;
        uint16_t bx, cx, dx;
        bool bx_is_result;
    };
    // Each case passes arguments its function accepts elsewhere in these tests (22050 and 262 to
    // 21, 22050 to 16, pan 64 to 24), plus the refused 6 and 0xFF; only function 22 returns its
    // result in BX, so BX is checked for the rest.
    const Case cases[] = {
        {2, 0, 0x5A5A, 17015, 0x4321, false},     {3, 0, 0x5A5A, 0x1111, 0x4321, false},
        {7, 0, 0x5A5A, 0x1111, 0x4321, false},    {14, 0, 0x5A5A, 100, 0x4321, false},
        {16, 0, 0x5A5A, 22050, 0x4321, false},    {20, 1, 0x5A5A, 0x1111, 0x4321, false},
        {21, 0, 22050, 262, 0x4321, false},       {22, 0, 0x5A5A, 0x1111, 0x4321, true},
        {24, 0, 0x5A5A, 64, 0x4321, false},       {6, 0, 0x5A5A, 0x1111, 0x4321, false},
        {0xFF, 0, 0x5A5A, 0x1111, 0x4321, false},
    };
    for (const Case& c : cases) {
        const REGS r = call(c.function, c.al, c.bx, c.cx, c.dx, 0x2222);
        EXPECT_EQ(r.h.ah, c.function) << "function " << int(c.function);
        if (!c.bx_is_result) {
            EXPECT_EQ(r.w.bx, c.bx) << "function " << int(c.function);
        }
        EXPECT_EQ(r.w.cx, c.cx) << "function " << int(c.function);
        EXPECT_EQ(r.w.dx, c.dx) << "function " << int(c.function);
        // SI is not among the arguments passed, so it must still hold 0x1234 afterwards.
        EXPECT_EQ(r.w.si, 0x1234) << "function " << int(c.function);
        EXPECT_EQ(r.w.di, 0x2222) << "function " << int(c.function);
    }
}

TEST_F(Protocol, UnknownFunctionsAreRefused) {
    for (const uint8_t function : {6, 8, 9, 15, 17, 18, 25, 0x80, 0xFF}) {
        EXPECT_NE(call(function).h.al, 0) << "function " << int(function);
    }
}

// Function 1 shuts the driver down after a sample is loaded; every function but 0 is then refused
// even with arguments valid after initialisation, and once function 0 runs the same sample plays.
TEST_F(Protocol, BeforeInitialisationEverythingButInitialiseIsRefused) {
    load_sample(0, std::vector<uint8_t>(100, 200));
    call(1);
    for (const uint8_t function : {2, 4, 5, 7, 14, 16, 21, 23, 24}) {
        EXPECT_NE(call(function, 1, 22050, 262).h.al, 0) << "function " << int(function);
    }
    EXPECT_NE(play(0), 0);
    EXPECT_EQ(position(0), 0xFFFF);
    EXPECT_EQ(call(0).h.al, 0);
    EXPECT_EQ(play(0), 0);
}

// Function 16 takes a rate in CX and accepts only 22050; zero, half and double that are refused.
TEST_F(Protocol, OnlyTheMixRateIsAccepted) {
    EXPECT_EQ(call(16, 0, 0, 22050).h.al, 0);
    for (const uint16_t rate : {0, 11025, 44100}) {
        EXPECT_NE(call(16, 0, 0, rate).h.al, 0) << "rate " << rate;
    }
}

TEST_F(Protocol, ShutDownSilencesEverything) {
    load_sample(0, std::vector<uint8_t>(5000, 200));
    ASSERT_EQ(play(0), 0);
    render_frames(10);
    call(1);
    const size_t at = rendered();
    render_frames(100);
    // rendered() staying put means no frames are produced at all, not merely silent ones.
    EXPECT_EQ(rendered(), at) << "nothing is mixed once the only card has left the output";
    EXPECT_EQ(position(0), 0xFFFF);
}

} // namespace
