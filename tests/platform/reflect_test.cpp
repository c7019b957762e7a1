/*
 * Checks that an int386 call through vector 0x66 reaches a host handler registered under the
 * signature written in the driver image that the vector points into. SetUp writes the image into a
 * fresh DOS block and aims the vector at its offset 2. It then registers a handler that records
 * what it saw and writes AL 0 and BX 0x4321, and TearDown ends that registration. call() fills AH
 * and BX and puts marker values in AL and ESI, so a test can tell the registers the handler wrote
 * from those that came back untouched.
 */
#include "machine_fixture.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/regs.h"

#include <cstring>
#include <functional>
#include <optional>

using namespace platform;

namespace {

constexpr char test_signature[] = "TESTDRV1";

class ReflectTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        calls = 0;
        segment = memory::allocate_dos_block(0x1000);
        // A real-mode segment's linear address is the segment times 16.
        uint8_t* image = linear(segment * 16u);
        image[0] = 0xEB; // a short jump over the header, as a driver image starts
        image[1] = 0x0A;
        // Offsets 2 and 3 are where the vector enters; set_entry rewrites them for each case.
        image[2] = 0x90;
        image[3] = 0x90;
        std::memcpy(image + signature_offset, test_signature, signature_size);
        memory::set_vector(0x66, segment, 2);
        // The Registration is kept in handler, and resetting it ends the registration, as TearDown
        // and the spoil cases do.
        handler = register_real_mode_handler(signature(), [this](RealModeCall& call) {
            ++calls;
            seen_es = call.es;
            seen_segment = call.segment;
            seen_offset = call.offset;
            seen_interrupt = call.interrupt_no;
            call.regs.h.al = 0;
            call.regs.w.bx = 0x4321;
        });
    }
    void TearDown() override {
        handler.reset();
        MachineTest::TearDown();
    }
    static std::string_view signature() { return {test_signature, signature_size}; }
    void set_entry(uint8_t first, uint8_t second) {
        linear(segment * 16u)[2] = first;
        linear(segment * 16u)[3] = second;
    }
    REGS call(uint8_t ah, uint16_t bx) {
        REGS regs{};
        regs.h.ah = ah;
        regs.h.al = 0x77;
        regs.w.bx = bx;
        regs.x.esi = 0x5151;
        int386(0x66, &regs, &regs);
        return regs;
    }

    Registration handler;
    uint16_t segment = 0;
    int calls = 0;
    std::optional<uint16_t> seen_es;
    uint16_t seen_segment = 0, seen_offset = 0;
    unsigned seen_interrupt = 0;
};

} // namespace

TEST_F(ReflectTest, EntryBytesDecideWhetherEsHoldsBx) {
    struct Case {
        uint8_t first, second;
        bool es_loaded;
    };
    // Only 0x8E followed by 0xC3 at the entry makes the call carry BX into ES. Either byte alone,
    // or the two swapped, leaves ES unset.
    const Case cases[] = {
        {0x8E, 0xC3, true}, {0x90, 0x90, false}, {0x8E, 0x90, false}, {0xC3, 0x8E, false}};
    for (const Case& c : cases) {
        set_entry(c.first, c.second);
        const REGS out = call(19, 0x2000);
        ASSERT_EQ(seen_es.has_value(), c.es_loaded)
            << std::hex << int(c.first) << " " << int(c.second);
        if (c.es_loaded) {
            EXPECT_EQ(*seen_es, 0x2000);
        }
        EXPECT_EQ(out.h.al, 0);
        EXPECT_EQ(out.w.bx, 0x4321);
        EXPECT_EQ(out.x.esi, 0x5151u) << "register the handler left alone";
    }
    EXPECT_EQ(calls, 4);
}

TEST_F(ReflectTest, HandlerSeesTheVectorItCameThrough) {
    call(3, 0);
    EXPECT_EQ(seen_interrupt, 0x66u);
    EXPECT_EQ(seen_segment, segment);
    EXPECT_EQ(seen_offset, 2);
}

TEST_F(ReflectTest, VectorLeadingNowhereKnownLeavesRegistersUnchanged) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"vector cleared", [] { memory::set_vector(0x66, 0, 0); }},
        {"signature changed", [this] { linear(segment * 16u + signature_offset)[7] = 'X'; }},
        {"handler gone", [this] { handler.reset(); }},
    };
    // Each case sets up a fresh image and handler and breaks one link between the vector and the
    // handler. It then expects AL's marker, the zero AH, BX and a clear carry to come back as they
    // went in.
    for (const Case& c : cases) {
        SetUp();
        c.spoil();
        const REGS out = call(0, 0x1111);
        EXPECT_EQ(out.h.al, 0x77) << c.what;
        EXPECT_EQ(out.h.ah, 0) << c.what;
        EXPECT_EQ(out.w.bx, 0x1111) << c.what;
        EXPECT_EQ(out.x.cflag, 0u) << c.what;
        EXPECT_EQ(calls, 0) << c.what;
        TearDown();
    }
}

// The earlier handle, ended after a later registration replaced it, leaves
// the later one in place; ending the later one leaves nothing.
TEST_F(ReflectTest, LaterRegistrationReplacesEarlierUntilItEnds) {
    int second_calls = 0;
    Registration second =
        register_real_mode_handler(signature(), [&second_calls](RealModeCall&) { ++second_calls; });
    call(3, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(second_calls, 1);
    // Ending the replaced first handle must not take out the second, which still answers.
    handler.reset();
    call(3, 0);
    EXPECT_EQ(second_calls, 2) << "ending the replaced handler took the later one out";
    second.reset();
    // With neither handler registered the call falls through, and BX comes back as it was sent.
    const REGS out = call(3, 0x1111);
    EXPECT_EQ(calls + second_calls, 2);
    EXPECT_EQ(out.w.bx, 0x1111);
}

TEST_F(ReflectTest, SignatureOfWrongLengthIsNotRegistered) {
    int short_calls = 0;
    const Registration short_handler =
        register_real_mode_handler("SHORT", [&short_calls](RealModeCall&) { ++short_calls; });
    // A signature of the wrong length gives an empty handle, and an image carrying those bytes
    // reaches no handler.
    EXPECT_FALSE(short_handler);
    std::memcpy(linear(segment * 16u + signature_offset), "SHORT\0\0\0", signature_size);
    call(3, 0);
    EXPECT_EQ(short_calls, 0);
}
