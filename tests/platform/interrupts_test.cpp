#include "machine_fixture.h"

#include <atomic>
#include <thread>

using namespace platform;

namespace {

std::atomic<int> handler_calls{0};
std::atomic<bool> ran_while_masked{false};
std::atomic<bool> masked_section{false};
interrupt_handler previous = nullptr;

void counting_handler() {
    if (masked_section.load()) {
        ran_while_masked = true;
    }
    ++handler_calls;
}

void chaining_handler() {
    ++handler_calls;
    chain_intr(previous);
}

// A handler that unmasks and raises again inside itself must not run nested.
std::atomic<int> depth{0};
std::atomic<int> deepest{0};
void reentering_handler() {
    const int d = ++depth;
    deepest = std::max(deepest.load(), d);
    if (handler_calls++ == 0) {
        enable();
        raise_interrupt(0x70);
        disable();
    }
    --depth;
}

class InterruptsTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        handler_calls = 0;
        ran_while_masked = false;
        masked_section = false;
        depth = 0;
        deepest = 0;
    }
};

} // namespace

TEST_F(InterruptsTest, ProtectedModeVectorsRoundTrip) {
    EXPECT_EQ(dos_getvect(0x70), nullptr);
    dos_setvect(0x70, counting_handler);
    EXPECT_EQ(dos_getvect(0x70), &counting_handler);
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 1);
    dos_setvect(0x70, nullptr);
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 1);
}

TEST_F(InterruptsTest, DefaultTimerHandlerCountsBiosTicks) {
    ASSERT_NE(dos_getvect(8), nullptr);
    raise_interrupt(8);
    raise_interrupt(8);
    EXPECT_EQ(bios_ticks(), 2u);
}

TEST_F(InterruptsTest, ChainingReachesThePreviousHandler) {
    previous = dos_getvect(8);
    dos_setvect(8, chaining_handler);
    raise_interrupt(8);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(bios_ticks(), 1u);
    dos_setvect(8, previous);
    raise_interrupt(8);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(bios_ticks(), 2u);
}

TEST_F(InterruptsTest, InterruptRaisedWhileMaskedIsDeliveredOnceOnEnable) {
    dos_setvect(0x70, counting_handler);
    disable();
    raise_interrupt(0x70);
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 0);
    enable();
    EXPECT_EQ(handler_calls, 1);
}

TEST_F(InterruptsTest, MaskingDoesNotNest) {
    dos_setvect(0x70, counting_handler);
    disable();
    disable();
    enable();
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 1);
    enable();
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 2);
}

TEST_F(InterruptsTest, HandlerNeverNests) {
    dos_setvect(0x70, reentering_handler);
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 2);
    EXPECT_EQ(deepest, 1);
}

TEST_F(InterruptsTest, InterruptFromAnotherThreadWaitsForTheMaskedSection) {
    dos_setvect(0x70, counting_handler);
    disable();
    masked_section = true;
    std::thread device([] { raise_interrupt(0x70); });
    masked_section = false;
    enable();
    device.join();
    EXPECT_EQ(handler_calls, 1);
    EXPECT_FALSE(ran_while_masked);
}
