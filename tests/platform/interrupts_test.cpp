#include "machine/pic.h"
#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/regs.h"

#include <atomic>
#include <chrono>
#include <cstring>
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

// The device thread's request is latched while the main line has interrupts
// masked: the thread waits (its request is seen pending) and the handler runs
// once, after enable(), never inside the masked section.
TEST_F(InterruptsTest, InterruptFromAnotherThreadWaitsForTheMaskedSection) {
    dos_setvect(0x70, counting_handler);
    disable();
    masked_section = true;
    std::atomic<bool> raised{false};
    std::thread device([&raised] {
        raise_interrupt(0x70);
        raised = true;
    });
    while (!pic::requested(0x70) && handler_calls == 0 && !raised) {
        std::this_thread::yield();
    }
    EXPECT_EQ(handler_calls, 0) << "the handler ran inside the masked section";
    EXPECT_FALSE(raised) << "the device thread went on while interrupts were masked";
    masked_section = false;
    enable();
    device.join();
    EXPECT_EQ(handler_calls, 1);
    EXPECT_FALSE(ran_while_masked);
    EXPECT_FALSE(pic::requested(0x70));
}

// A change made by the main line while a handler runs on another thread (a
// timer tick) waits until that handler has returned, as disable() does: the
// handler never sees the machine change under it.
namespace {

constexpr char card_signature[] = "RACECARD";
std::atomic<int> card_calls{0};
std::atomic<bool> handler_entered{false};
std::atomic<bool> change_started{false};
std::atomic<bool> saw_change{false};
bool (*observe)() = nullptr;
Registration card_handler;

void observing_tick();

uint16_t driver_segment() {
    return memory::vector_segment(0x66);
}
bool vector_0x66_moved() {
    static uint16_t first = 0;
    const uint16_t now = driver_segment();
    if (!handler_entered) {
        first = now;
    }
    return now != first;
}
bool vector_8_moved() {
    return dos_getvect(8) != &observing_tick;
}
bool card_unreachable() {
    const int before = card_calls;
    REGS regs{};
    int386(0x66, &regs, &regs);
    return card_calls == before;
}

// Runs on the device thread as interrupt 8. It looks once, lets the main
// line start its change, then looks again for as long as the change could
// take to land if nothing held it back.
void observing_tick() {
    const bool before = observe();
    handler_entered = true;
    while (!change_started) {
        std::this_thread::yield();
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!saw_change && std::chrono::steady_clock::now() < give_up) {
        saw_change = observe() != before;
        std::this_thread::yield();
    }
}

} // namespace

TEST_F(InterruptsTest, ChangesWaitForTheHandlerRunningOnAnotherThread) {
    struct Case {
        const char* what;
        bool (*observe)();
        void (*change)(uint16_t other_segment);
    };
    const Case cases[] = {
        {"real-mode vector 0x66 set through DPMI", vector_0x66_moved,
         [](uint16_t other) {
             REGS regs{};
             regs.w.ax = 0x0201;
             regs.h.bl = 0x66;
             regs.w.cx = other;
             regs.w.dx = 2;
             int386(0x31, &regs, &regs);
         }},
        {"protected-mode vector 8 given back", vector_8_moved,
         [](uint16_t) { dos_setvect(8, nullptr); }},
        {"real-mode handler removed", card_unreachable, [](uint16_t) { card_handler.reset(); }},
    };
    for (const Case& c : cases) {
        SetUp();
        const uint16_t card = memory::allocate_dos_block(0x1000);
        const uint16_t other = memory::allocate_dos_block(0x1000);
        std::memcpy(linear(card * 16u + signature_offset), card_signature, signature_size);
        memory::set_vector(0x66, card, 2);
        card_handler =
            register_real_mode_handler(card_signature, [](RealModeCall&) { ++card_calls; });
        card_calls = 0;
        handler_entered = false;
        change_started = false;
        saw_change = false;
        observe = c.observe;
        dos_setvect(8, observing_tick);

        std::thread device([] { raise_interrupt(8); });
        while (!handler_entered) {
            std::this_thread::yield();
        }
        change_started = true;
        c.change(other);
        device.join();
        EXPECT_FALSE(saw_change) << c.what;
        EXPECT_TRUE(observe()) << c.what << ": the change was made in the end";
        card_handler.reset();
        TearDown();
    }
}

namespace {

struct HandlerFault {};

void throwing_handler() {
    ++handler_calls;
    throw HandlerFault{};
}

} // namespace

// A handler that throws still returns from the interrupt: the next one is
// delivered and masking works as before.
TEST_F(InterruptsTest, AHandlerThatThrowsLeavesNothingBusy) {
    dos_setvect(0x70, throwing_handler);
    EXPECT_THROW(raise_interrupt(0x70), HandlerFault);
    dos_setvect(0x70, counting_handler);
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 2);
    disable();
    raise_interrupt(0x70);
    EXPECT_EQ(handler_calls, 2) << "masked again";
    enable();
    EXPECT_EQ(handler_calls, 3);
}
