// The timer tick: the rate of channel 0 while a driver is set up, one
// driver tick and one previous handler per interrupt, and the standard rate
// and handler back after removal.
#include "host_fixture.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

namespace {

// Interrupt k falls due at k * divisor / 1193182 seconds, in the
// microsecond it happens in.
constexpr uint64_t FIRST_TICK_AT_17015_US = 14261; // 14260.27 us
constexpr uint64_t FIRST_TICK_AT_65536_US = 54926; // 54925.40 us

using TimerTest = HostTest;

} // namespace

TEST_F(TimerTest, SetupRunsChannelZeroAtDivisor17015) {
    ASSERT_EQ(setup(), 0);
    const uint32_t bios_before = platform::bios_ticks();
    platform::clock::advance_us(FIRST_TICK_AT_17015_US - 1);
    EXPECT_EQ(driver.ticks(), 0);
    platform::clock::advance_us(1);
    EXPECT_EQ(driver.ticks(), 1);
    EXPECT_EQ(platform::bios_ticks() - bios_before, 1u);
    EXPECT_EQ(tick.load(), 1);
}

TEST_F(TimerTest, EachInterruptCallsTheDriverOnceAndThePreviousHandlerOnce) {
    ASSERT_EQ(setup(), 0);
    driver.clear_calls();
    for (int n = 1; n <= 5; ++n) {
        const uint32_t bios_before = platform::bios_ticks();
        platform::raise_interrupt(8);
        EXPECT_EQ(driver.ticks(), n);
        EXPECT_EQ(platform::bios_ticks() - bios_before, 1u);
        EXPECT_EQ(tick.load(), n);
    }
    for (const scripted::Call& call : driver.calls()) {
        ASSERT_EQ(call.function, 3);
        EXPECT_EQ(call.regs.x.ebx, 0u);
        EXPECT_EQ(call.regs.x.ecx, 0u);
        EXPECT_EQ(call.regs.x.edx, 0u);
        EXPECT_EQ(call.entry, (std::array<uint8_t, 2>{0x90, 0x90}));
    }
}

TEST_F(TimerTest, RemovalPutsBackTheStandardRateAndTheOldHandler) {
    const interrupt_handler bios_handler = dos_getvect(8);
    ASSERT_EQ(setup(), 0);
    platform::clock::advance_us(FIRST_TICK_AT_17015_US * 3);
    ASSERT_EQ(RemoveSoundDriver(), 0);
    EXPECT_EQ(dos_getvect(8), bios_handler);
    EXPECT_EQ(timer_int_added, 0);

    const int driver_ticks = driver.ticks();
    const uint32_t bios_before = platform::bios_ticks();
    platform::clock::advance_us(FIRST_TICK_AT_65536_US - 1);
    EXPECT_EQ(platform::bios_ticks(), bios_before);
    platform::clock::advance_us(1);
    EXPECT_EQ(platform::bios_ticks() - bios_before, 1u);
    EXPECT_EQ(driver.ticks(), driver_ticks);
}

TEST_F(TimerTest, RemovingATickNeverAddedDoesNothing) {
    const interrupt_handler bios_handler = dos_getvect(8);
    settimer(1193); // about a millisecond
    RemTimerInt();
    EXPECT_EQ(dos_getvect(8), bios_handler);
    const uint32_t bios_before = platform::bios_ticks();
    platform::clock::advance_us(1000);
    EXPECT_EQ(platform::bios_ticks() - bios_before, 1u) << "the rate was left as it was";
}
