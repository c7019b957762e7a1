/*
 * Tests the interval timer as the machine models it. settimer programs channel 0 through ports
 * 0x43 and 0x40, a manual clock is advanced by hand, and bios_ticks counts the interrupt 8 ticks
 * that reach the BIOS handler. recording_tick and thread_tick take vector 8 over, log each tick
 * and chain to the handler they replaced, so the BIOS count stays in step. The tests cover tick
 * rates, the due time of each tick, masked and held ticks, late delivery, clock listeners, and a
 * system-clock machine whose own thread delivers ticks until stop().
 */
#include "machine/timer.h"
#include "machine_fixture.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/ports.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Writes the mode byte to 0x43, then the divisor's low byte and high byte to 0x40. As the rate
// cases show, a divisor of 0 counts as 65536.
void settimer(unsigned divisor) {
    outp(0x43, 0x36);
    outp(0x40, divisor & 0xFF);
    outp(0x40, divisor >> 8);
}

std::vector<uint64_t> tick_times;
interrupt_handler old_handler = nullptr;
void recording_tick() {
    tick_times.push_back(clock::now_us());
    chain_intr(old_handler);
}

class TimerTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        tick_times.clear();
    }
};

} // namespace

TEST(TimerRate, DivisorSetsTheTickRate) {
    struct Case {
        unsigned divisor;
        uint32_t ticks_per_second;
    };
    // 1193182 / 17015 = 70.13; 1193182 / 65536 = 18.2.
    const Case cases[] = {{17015, 70}, {0, 18}, {65535, 18}, {11932, 100}, {1193, 1000}};
    for (const Case& c : cases) {
        // A new machine per case starts the count at 0. EXPECT_NEAR allows one tick either way, so
        // a rate such as 70.13 a second passes as 70.
        const Machine machine{Backends::for_tests()};
        settimer(c.divisor);
        clock::advance_us(1000000);
        EXPECT_NEAR(bios_ticks(), c.ticks_per_second, 1) << "divisor " << c.divisor;
    }
}

TEST_F(TimerTest, PowerOnRateIsTheStandardOne) {
    clock::advance_us(uint64_t{10} * 1000000);
    EXPECT_EQ(bios_ticks(), 182u);
}

TEST_F(TimerTest, LongRunKeepsTheExactRate) {
    settimer(17015);
    for (int minute = 0; minute < 60; ++minute) {
        clock::advance_us(60 * 1000000ull);
    }
    // 3600 s * 1193182 / 17015 = 252451.08
    EXPECT_EQ(bios_ticks(), 252451u);
}

TEST_F(TimerTest, TicksArriveInSmallStepsToo) {
    settimer(17015);
    // A thousand 1 ms steps still give 70 ticks, because time short of a full period carries over
    // between steps.
    for (int i = 0; i < 1000; ++i) {
        clock::advance_us(1000);
    }
    EXPECT_EQ(bios_ticks(), 70u);
}

TEST_F(TimerTest, EachTickSeesTheClockAtItsDueTime) {
    old_handler = dos_getvect(8);
    dos_setvect(8, recording_tick);
    settimer(17015);
    clock::advance_us(100000);
    ASSERT_EQ(tick_times.size(), 7u);
    for (size_t i = 0; i < tick_times.size(); ++i) {
        // Tick n, counting from 1, is due at n * 17015 / 1193182 s, rounded up to a whole
        // microsecond by adding 1193181 before dividing. Tick 1 falls at 14261 us, and tick 8, at
        // 114082 us, lies past 100000.
        EXPECT_EQ(tick_times[i], ((i + 1) * 17015 * 1000000 + 1193181) / 1193182) << "tick " << i;
    }
    EXPECT_EQ(bios_ticks(), 7u) << "chained to the BIOS handler";
    EXPECT_EQ(clock::now_us(), 100000u);
}

// Seven ticks fall due while masked, yet enable delivers only one. The next tick comes at 114082
// us, inside the following 14261 us.
TEST_F(TimerTest, TicksDueWhileMaskedComeOnceOnEnable) {
    settimer(17015);
    disable();
    clock::advance_us(100000);
    EXPECT_EQ(bios_ticks(), 0u);
    enable();
    EXPECT_EQ(bios_ticks(), 1u);
    clock::advance_us(14261);
    EXPECT_EQ(bios_ticks(), 2u);
}

TEST_F(TimerTest, ReprogrammingRestartsThePeriod) {
    settimer(0);
    clock::advance_us(50000);
    // Reprogramming at 50000 us comes before the first divisor-0 tick at about 54925 us and
    // restarts the period, so the first new tick is due 14260.19 us later.
    settimer(17015);
    // 17015 / 1193182 s = 14260.1 us
    clock::advance_us(14260);
    EXPECT_EQ(bios_ticks(), 0u);
    clock::advance_us(1);
    EXPECT_EQ(bios_ticks(), 1u);
}

TEST_F(TimerTest, ListenersFollowTheTicksInOrder) {
    std::vector<std::pair<uint64_t, uint32_t>> seen;
    Registration listener =
        clock::add_listener([&seen](uint64_t now) { seen.emplace_back(now, bios_ticks()); });
    settimer(17015);
    clock::advance_us(30000);
    listener.reset();
    clock::advance_us(30000);
    const std::vector<std::pair<uint64_t, uint32_t>> expected = {
        {14261, 1}, {28521, 2}, {30000, 2}};
    EXPECT_EQ(seen, expected);
}

TEST_F(TimerTest, ListenerMayEndItsOwnRegistration) {
    int calls = 0;
    Registration listener;
    // The lambda holds listener by reference and resets it from inside its own call. 200 ms would
    // bring several calls, yet only one comes.
    listener = clock::add_listener([&](uint64_t) {
        ++calls;
        listener.reset();
    });
    clock::advance_us(200000);
    EXPECT_EQ(calls, 1);
}

// A listener that throws still ends its call: ending its registration on
// another thread does not wait for a call that is gone.
TEST_F(TimerTest, ListenerThatThrowsCanBeEndedFromAnotherThread) {
    struct ListenerFault {};
    auto listener = std::make_shared<Registration>(
        clock::add_listener([](uint64_t) { throw ListenerFault{}; }));
    EXPECT_THROW(clock::advance_us(1000), ListenerFault);
    auto removed = std::make_shared<std::promise<void>>();
    std::future<void> done = removed->get_future();
    std::thread remover([listener, removed] {
        listener->reset();
        removed->set_value();
    });
    // The wait is bounded so that a hang fails the test instead of stalling it.
    const bool returned = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (returned) {
        remover.join();
    } else {
        remover.detach();
    }
    EXPECT_TRUE(returned) << "ending the listener still waits for the call that threw";
}

TEST(ManualClock, StandsStillUntilAdvancedAndStartsAtZeroWithEachMachine) {
    {
        const Machine first{Backends::for_tests()};
        EXPECT_FALSE(clock::moves_by_itself());
        EXPECT_EQ(clock::now_us(), 0u);
        clock::advance_us(1234);
        EXPECT_EQ(clock::now_us(), 1234u);
        clock::wait_until_us(2000);
        EXPECT_EQ(clock::now_us(), 2000u);
        clock::wait_until_us(1500);
        EXPECT_EQ(clock::now_us(), 2000u) << "waiting for a reading passed never goes back";
    }
    const Machine second{Backends::for_tests()};
    EXPECT_EQ(clock::now_us(), 0u);
}

TEST_F(TimerTest, LowOrHighByteOnlyAccess) {
    outp(0x43, 0x36);
    outp(0x40, 0x00);
    outp(0x40, 0x10); // 0x1000 = 4096: 291.3 a second
    // 0x1000 is written first, then only the high byte is rewritten: 0x2000 = 8192, about 145.7
    // ticks a second.
    outp(0x43, 0x26); // high byte only: 0x2000
    outp(0x40, 0x20);
    clock::advance_us(1000000);
    EXPECT_NEAR(bios_ticks(), 146u, 1);
}

// The timer thread's side: a thread the host held up for a while.
TEST_F(TimerTest, LateDeliveryCatchesUpTickByTick) {
    settimer(17015);
    uint32_t delivered = 0;
    // Calls repeat until one leaves the count unchanged, with a bound of 100 against a loop that
    // never settles. All 7 ticks due by 100000 us arrive.
    for (uint32_t before = ~0u; before != bios_ticks();) {
        before = bios_ticks();
        timer::deliver_due(100000);
        ASSERT_LT(++delivered, 100u);
    }
    EXPECT_EQ(bios_ticks(), 7u);
    EXPECT_GT(timer::next_due_us(), 100000u);
}

// An idle program's wait: no tick while held, then every one that fell due
// meanwhile at the release, before it returns, and on time after it.
TEST_F(TimerTest, TicksHeldForAWaitAllComeAtTheRelease) {
    settimer(17015);
    timer::hold_ticks();
    clock::advance_us(100000);
    EXPECT_EQ(bios_ticks(), 0u);
    timer::release_ticks();
    EXPECT_EQ(bios_ticks(), 7u);
    EXPECT_FALSE(timer::ticks_held());
    // After the release at 100000 us, ticks 8 to 10 fall due at 114082, 128342 and 142602 us, all
    // before 142900.
    clock::advance_us(uint64_t{14300} * 3);
    EXPECT_EQ(bios_ticks(), 10u);
}

TEST_F(TimerTest, DeliveryFarBehindDropsWhatWasMissed) {
    settimer(17015);
    // Ten seconds late, one tick is delivered and the rest are dropped; a second call at the same
    // time delivers nothing.
    timer::deliver_due(uint64_t{10} * 1000000);
    EXPECT_EQ(bios_ticks(), 1u);
    timer::deliver_due(uint64_t{10} * 1000000);
    EXPECT_EQ(bios_ticks(), 1u);
    // The phase is kept: tick 702 falls due at 10.0102 s.
    EXPECT_EQ(timer::next_due_us(), (702ull * 17015 * 1000000 + 1193181) / 1193182);
}

namespace {

// What the timer thread's interrupts 8 left behind: how many, on which
// threads, and the clock each saw.
struct ThreadTicks {
    // lock guards both vectors, and arrived is notified after each tick is recorded.
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::thread::id> threads;
    std::vector<uint64_t> times;
};
ThreadTicks thread_ticks;

void thread_tick() {
    {
        std::lock_guard held(thread_ticks.lock);
        thread_ticks.threads.push_back(std::this_thread::get_id());
        thread_ticks.times.push_back(clock::now_us());
    }
    thread_ticks.arrived.notify_all();
    chain_intr(old_handler);
}

size_t thread_tick_count() {
    std::lock_guard held(thread_ticks.lock);
    return thread_ticks.times.size();
}

} // namespace

// With the system clock a thread of the timer's own delivers interrupt 8,
// tick after tick, from the moment a program takes the vector over. Stopping
// the machine stops and joins it: no tick is in flight once stop() returns.
// The wait is for ticks to arrive, with a deadline no loaded machine comes
// near; nothing is timed.
TEST(TimerThread, DeliversInterrupt8AndStopsWithTheMachine) {
    {
        std::lock_guard held(thread_ticks.lock);
        thread_ticks.threads.clear();
        thread_ticks.times.clear();
    }
    constexpr size_t wanted = 20;
    Backends system_clock = Backends::for_tests();
    system_clock.clock = Backends::Clock::system;
    Machine machine{system_clock};
    old_handler = dos_getvect(8);
    dos_setvect(8, thread_tick);
    settimer(1193); // 1000.2 a second
    EXPECT_TRUE(timer::delivering());
    {
        std::unique_lock held(thread_ticks.lock);
        // Waits up to 60 s for 20 ticks. It then checks that they all came on one thread other
        // than the test's, with times that never go back.
        ASSERT_TRUE(thread_ticks.arrived.wait_for(
            held, std::chrono::seconds(60), [] { return thread_ticks.times.size() >= wanted; }))
            << thread_ticks.times.size() << " ticks";
        for (size_t i = 0; i < wanted; ++i) {
            EXPECT_EQ(thread_ticks.threads[i], thread_ticks.threads[0]) << "tick " << i;
            if (i > 0) {
                EXPECT_GE(thread_ticks.times[i], thread_ticks.times[i - 1]) << "tick " << i;
            }
        }
        EXPECT_NE(thread_ticks.threads[0], std::this_thread::get_id());
    }

    // stop() joins the timer thread, so no tick can land after it and the two counts compare
    // exactly.
    machine.stop();
    EXPECT_FALSE(timer::delivering());
    EXPECT_EQ(bios_ticks(), thread_tick_count()) << "every tick chained to the BIOS handler";
}
