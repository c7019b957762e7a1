#include "audio/speaker.h"
#include "machine/hooks.h"
#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/ports.h"

#include <cstdint>
#include <vector>

using namespace platform;

namespace {

using PortsTest = MachineTest;

struct SpeakerEvent {
    bool on;
    unsigned hz;
    uint64_t order;
    bool operator==(const SpeakerEvent&) const = default;
};

} // namespace

TEST_F(PortsTest, SpeakerGateAndChannelTwoAreReported) {
    std::vector<SpeakerEvent> events;
    hooks::current().speaker = [&events](bool on, unsigned hz, uint64_t order) {
        events.push_back({on, hz, order});
    };
    outp(0x43, 0xB6);
    outp(0x42, 1591 & 0xFF); // 1193182 / 1591 = 749 Hz
    outp(0x42, 1591 >> 8);
    EXPECT_TRUE(events.empty()) << "gate still closed";
    outp(0x61, inp(0x61) | 3);
    outp(0x61, inp(0x61) | 3);
    outp(0x61, inp(0x61) & ~3u);
    const std::vector<SpeakerEvent> expected = {{true, 749, 1}, {false, 749, 2}};
    EXPECT_EQ(events, expected);
}

// The main line and a timer handler may tell their changes in the other
// order from the one the ports made them in: the later change stands, and
// the speaker does not stay open with the ports' gate closed.
TEST_F(PortsTest, ASpeakerChangeToldAfterALaterOneIsPassedOver) {
    speaker::change(true, 440, 1);
    speaker::change(true, 880, 3);
    speaker::change(false, 440, 2); // made before the change told above
    EXPECT_EQ(speaker::beeps(), 1);
    speaker::change(true, 440, 4);
    EXPECT_EQ(speaker::beeps(), 1) << "the gate stayed open: no new beep";
    speaker::change(false, 440, 5);
    speaker::change(true, 440, 6);
    EXPECT_EQ(speaker::beeps(), 2) << "closed, then opened: a new beep";
}

TEST_F(PortsTest, Port61KeepsWhatWasWritten) {
    outp(0x61, 0x4C);
    EXPECT_EQ(inp(0x61), 0x4Cu);
}

TEST_F(PortsTest, UnknownPortReadsFloatingBus) {
    EXPECT_EQ(inp(0x3F8), 0xFFu);
}

TEST_F(PortsTest, RetraceBitFollowsTheFrameClock) {
    int polls = 0;
    hooks::current().retrace_poll = [&polls] { ++polls; };
    // Waiting for 25 retraces the way a program does: end of one, start of
    // the next.
    for (int frame = 0; frame < 25; ++frame) {
        while (inp(0x3DA) & 8) {
        }
        while (!(inp(0x3DA) & 8)) {
        }
    }
    // The wait ends at the start of the 26th frame.
    EXPECT_EQ(clock::now_us(), 25u * (1000000 / 70));
    EXPECT_EQ(polls, 51);
    EXPECT_EQ(bios_ticks(), 6u) << "ticks delivered while waiting: 357 ms at 18.2 a second";
}

TEST_F(PortsTest, RetraceReadAfterTimePassedDoesNotWait) {
    clock::advance_us(5000);
    EXPECT_EQ(inp(0x3DA) & 8, 0u);
    EXPECT_EQ(clock::now_us(), 5000u);
    clock::advance_us(9300); // into the next frame's retrace
    EXPECT_EQ(inp(0x3DA) & 8, 8u);
    EXPECT_EQ(clock::now_us(), 14300u);
}
