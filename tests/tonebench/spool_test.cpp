// The disk spooler: the ring's bytes against the file, the states walked by
// the play position the scripted driver reports, and every failure.
#include "host_fixture.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

#include <cstring>
#include <string>

namespace {

constexpr uint8_t UNTOUCHED = 0xEE;
constexpr uint16_t IDLE = scripted::idle;

// Little-endian 32-bit read; bytes 16 00 00 00 give 22.
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

class SpoolTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // Driver 0 with two channels; channel 0's block serves as the ring unless a test passes
        // another.
        ASSERT_EQ(setup(0, 2), 0);
        // Every byte the spooler does not write keeps this value.
        std::memset(ring(0), UNTOUCHED, 0x10000);
        driver.clear_calls();
    }

    static uint8_t* ring(uint32_t offset) { return linear(samp_address[0] + offset); }

    // Writes the file and starts spooling it on channel 0.
    int start(const std::vector<uint8_t>& file) {
        file_bytes = file;
        write_file("spool.u8", file);
        // Channel 0 with CL = 127 and CH = 64, as the play call's registers show below.
        return spool_samp("spool.u8", samp_address[0], 0, 127, 64);
    }

    // One poll of the main loop with the driver answering these positions.
    int poll(const std::vector<uint16_t>& positions) {
        // Each function-22 call within this update_spool takes the next queued position, and the
        // last one repeats if more are asked for.
        driver.queue_positions(0, positions);
        return update_spool();
    }

    // Ring bytes [at, at + count) hold the file's bytes from `from` on.
    void expect_file(uint32_t at, uint32_t from, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(ring(at)[i], file_bytes[from + i])
                << "ring offset " << at + i << ", file offset " << from + i;
        }
    }
    void expect_filled(uint32_t at, uint32_t count, uint8_t value) {
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(ring(at)[i], value) << "ring offset " << at + i;
        }
    }
    void expect_silence(uint32_t at, uint32_t count) { expect_filled(at, count, SPOOL_SILENCE); }
    void expect_rest_untouched() {
        expect_filled(SPOOL_RING_END, 0x10000 - SPOOL_RING_END, UNTOUCHED);
    }

    // dos_close fails on a handle the spooler already closed; a handle that is still open gets
    // closed here.
    bool file_closed(uint16_t handle) { return dos_close(handle) != 0; }

    std::vector<uint8_t> file_bytes;
};

} // namespace

TEST_F(SpoolTest, StartRewritesTheHeaderFillsHalfAAndPlaysTheRing) {
    // Data from 22 to 70000 with a loop from 30000, in a file of 70000 bytes.
    ASSERT_EQ(start(sample_file(22, 70000, 30000, 70000)), 0);

    // The header now describes the ring: data from 22 to 8214 = 22 + 2 × 4096 and a loop field of
    // 22, while bytes 12 to 21 are the file's own.
    EXPECT_EQ(le32(ring(0)), 22u);
    EXPECT_EQ(le32(ring(4)), 8214u);
    EXPECT_EQ(le32(ring(8)), 22u);
    expect_file(12, 12, 10);
    expect_file(SPOOL_HALF_A, 22, SPOOL_HALF_SIZE);
    expect_rest_untouched();

    EXPECT_EQ(spool_state, 2);
    EXPECT_EQ(spool_channel, 0);
    EXPECT_EQ(spool_buffer, static_cast<uint32_t>(samp_address[0]));
    EXPECT_EQ(spool_segment, samp_segment[0]);
    EXPECT_EQ(spool_start, 22u);
    EXPECT_EQ(spool_loop, 30000u);
    // The loop is 70000 − 30000 = 40000 bytes long, and after half A 70000 − 22 − 4096 = 65882
    // bytes remain.
    EXPECT_EQ(spool_loop_length, 40000u);
    EXPECT_EQ(spool_left, 70000u - 22 - 4096);
    EXPECT_EQ(spool_offset, SPOOL_HALF_B);
    EXPECT_EQ(spool_at_end, 0);

    ASSERT_EQ(driver.functions(), (std::vector<int>{19}));
    const scripted::Call& play = driver.calls()[0];
    EXPECT_EQ(play.regs.h.al, 0);
    EXPECT_EQ(play.regs.w.bx, samp_segment[0]);
    EXPECT_EQ(play.regs.w.di, 0);
    EXPECT_EQ(play.regs.h.cl, 127);
    EXPECT_EQ(play.regs.h.ch, 64);
    // During the play call the entry bytes are patched so that ES holds the sample's segment, the
    // value in BX; afterwards they are 0x90 again.
    EXPECT_EQ(play.entry, (std::array<uint8_t, 2>{0x8E, 0xC3}));
    ASSERT_TRUE(play.es.has_value());
    EXPECT_EQ(*play.es, samp_segment[0]);
    EXPECT_EQ(linear(DriverAddress)[2], 0x90);
    EXPECT_EQ(linear(DriverAddress)[3], 0x90);
}

TEST_F(SpoolTest, DataStartOtherThan22StaysInTheHeader) {
    ASSERT_EQ(start(sample_file(100, 20000, 0, 20000)), 0);
    // The first header field keeps 100, and half A takes the file from offset 100.
    EXPECT_EQ(le32(ring(0)), 100u);
    expect_file(SPOOL_HALF_A, 100, SPOOL_HALF_SIZE);
    EXPECT_EQ(spool_left, 20000u - 100 - 4096);
}

TEST_F(SpoolTest, StatesFollowThePlayPosition) {
    struct Step {
        std::vector<uint16_t> positions; // one per poll of the driver
        int state;                       // after update_spool
    };
    struct Case {
        const char* what;
        uint32_t data_end, loop_start;
        std::vector<Step> steps;
    };
    // The states as these steps show them. State 2 waits while the driver is at 4118 or above and
    // refills half B once it is below. State 1 waits below 4118 and refills half A from 4118 on.
    // State 3 ends once the driver reaches 4118 or more, and state 4 once it is back below 4118.
    // After filling a half with silence the position is asked again, so one poll can both fill and
    // finish.
    const Case cases[] = {
        {"data shorter than a half", 1022, 0, {{{0, 0}, 3}, {{4117}, 3}, {{4118}, 0}}},
        {"data shorter than a half, driver already in half B", 1022, 0, {{{100, 4118}, 0}}},
        {"data of exactly one half", 4118, 0, {{{4200}, 2}, {{0, 4117}, 3}, {{8213}, 0}}},
        {"data ending exactly at the end of half B",
         8214,
         0,
         {{{0}, 1}, {{4117}, 1}, {{4118, 4118}, 4}, {{8213}, 4}, {{21}, 0}}},
        {"data ending inside half B", 5022, 0, {{{0}, 1}, {{5000, 6000}, 4}, {{0}, 0}}},
        {"looping file alternates for ever",
         10000,
         5000,
         {{{0}, 1}, {{4118}, 2}, {{0}, 1}, {{8000}, 2}, {{22}, 1}, {{4118}, 2}}},
        {"stopped behind the spooler's back in state 1: one more refill",
         70000,
         0,
         {{{0}, 1}, {{IDLE}, 2}, {{IDLE}, 2}, {{IDLE}, 2}}},
        {"stopped behind the spooler's back in state 2: waits",
         70000,
         0,
         {{{IDLE}, 2}, {{IDLE}, 2}}},
        {"stopped behind the spooler's back in state 3: finishes",
         1022,
         0,
         {{{0, 0}, 3}, {{IDLE}, 0}}},
        {"stopped behind the spooler's back in state 4: waits",
         5022,
         0,
         {{{0}, 1}, {{4118, 4118}, 4}, {{IDLE}, 4}, {{IDLE}, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(start(sample_file(22, c.data_end, c.loop_start, c.data_end)), 0);
        // Kept so the test can check, once the state reaches 0, that the spooler closed the file.
        const uint16_t handle = spool_handle;
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(::testing::Message()
                         << "poll " << ++n << " at " << step.positions.front());
            driver.clear_calls();
            EXPECT_EQ(poll(step.positions), 0);
            EXPECT_EQ(spool_state, step.state);
            // Each position answered was asked for exactly once.
            EXPECT_EQ(driver.calls_of(22).size(), step.positions.size());
            if (step.state == 0) {
                // Finishing stops channel 0 with function 20 and closes the file.
                EXPECT_EQ(driver.functions().back(), 20);
                EXPECT_EQ(driver.calls().back().regs.h.al, 0);
                EXPECT_TRUE(file_closed(handle));
            } else {
                EXPECT_TRUE(driver.calls_of(20).empty());
            }
        }
    }
}

TEST_F(SpoolTest, PollsThatFindNothingToDoChangeNothing) {
    driver.clear_calls();
    // Before any spool, update_spool returns 0 without asking the driver anything.
    EXPECT_EQ(update_spool(), 0);
    EXPECT_TRUE(driver.calls().empty()) << "an idle spooler makes no call";

    ASSERT_EQ(start(sample_file(22, 70000, 0, 70000)), 0);
    const struct {
        uint16_t position;
        int state;
    } waits[] = {{4118, 2}, {IDLE, 2}, {65534, 2}};
    // In state 2, a driver in half B, idle or far past the ring makes the spooler read nothing; it
    // only asks the position.
    for (const auto& w : waits) {
        driver.clear_calls();
        const uint32_t left = spool_left;
        EXPECT_EQ(poll({w.position}), 0);
        EXPECT_EQ(spool_state, w.state) << "position " << w.position;
        EXPECT_EQ(spool_left, left) << "nothing read at " << w.position;
        EXPECT_EQ(driver.functions(), (std::vector<int>{22})) << "position " << w.position;
    }
    expect_filled(SPOOL_HALF_B, SPOOL_HALF_SIZE, UNTOUCHED);
    // Position 0 refills half B and moves to state 1, where positions below 4118 then wait.
    ASSERT_EQ(poll({0}), 0);
    for (const uint16_t position : {0, 22, 4117}) {
        driver.clear_calls();
        const uint32_t left = spool_left;
        EXPECT_EQ(poll({position}), 0);
        EXPECT_EQ(spool_state, 1) << "position " << position;
        EXPECT_EQ(spool_left, left) << "nothing read at " << position;
        EXPECT_EQ(driver.functions(), (std::vector<int>{22})) << "position " << position;
    }
}

// A spool on channel 1 asks for channel 1's position (AL = 1), and the position call runs with the
// entry bytes still 0x90.
TEST_F(SpoolTest, PositionPollAsksForTheSpoolsChannel) {
    write_file("spool.u8", sample_file(22, 70000, 0, 70000));
    ASSERT_EQ(spool_samp("spool.u8", samp_address[1], 1, 90, 20), 0);
    driver.clear_calls();
    driver.set_position(1, 4200);
    update_spool();
    ASSERT_EQ(driver.calls().size(), 1u);
    EXPECT_EQ(driver.calls()[0].function, 22);
    EXPECT_EQ(driver.calls()[0].regs.h.al, 1);
    EXPECT_EQ(driver.calls()[0].entry, (std::array<uint8_t, 2>{0x90, 0x90}));
}

TEST_F(SpoolTest, ShortDataIsPaddedWithSilence) {
    ASSERT_EQ(start(sample_file(22, 1022, 0, 1022)), 0);
    EXPECT_EQ(spool_at_end, 1);
    expect_file(SPOOL_HALF_A, 22, 1000);
    // 1000 data bytes, then 4096 − 1000 = 3096 bytes of SPOOL_SILENCE; half B is filled only at
    // the next poll.
    expect_silence(SPOOL_HALF_A + 1000, SPOOL_HALF_SIZE - 1000);
    expect_filled(SPOOL_HALF_B, SPOOL_HALF_SIZE, UNTOUCHED);

    ASSERT_EQ(poll({0, 0}), 0);
    expect_file(SPOOL_HALF_A, 22, 1000);
    // With no data left, the refill of half B is all silence while half A keeps its data.
    expect_silence(SPOOL_HALF_B, SPOOL_HALF_SIZE);
    expect_rest_untouched();
}

TEST_F(SpoolTest, DataEndingAtAHalfsEndLeavesThatHalfWithoutPadding) {
    // Data from 22 to 8213 exactly fills both halves, and the file's bytes from 8214 to 8999 are
    // never copied.
    ASSERT_EQ(start(sample_file(22, 8214, 0, 9000)), 0);
    ASSERT_EQ(poll({0}), 0);
    EXPECT_EQ(spool_at_end, 1);
    expect_file(SPOOL_HALF_A, 22, SPOOL_HALF_SIZE);
    expect_file(SPOOL_HALF_B, 4118, SPOOL_HALF_SIZE);

    ASSERT_EQ(poll({4118, 4118}), 0);
    // Once the driver is in half B, half A is refilled with silence only.
    expect_silence(SPOOL_HALF_A, SPOOL_HALF_SIZE);
    expect_file(SPOOL_HALF_B, 4118, SPOOL_HALF_SIZE);
    expect_rest_untouched();
}

TEST_F(SpoolTest, DataEndingInsideHalfBIsPaddedThere) {
    ASSERT_EQ(start(sample_file(22, 5022, 0, 5022)), 0);
    ASSERT_EQ(poll({0}), 0);
    // 5022 − 4118 = 904 data bytes, then 4096 − 904 = 3192 bytes of silence.
    expect_file(SPOOL_HALF_B, 4118, 904);
    expect_silence(SPOOL_HALF_B + 904, SPOOL_HALF_SIZE - 904);
}

TEST_F(SpoolTest, ALoopShorterThanAHalfIsReadAgainAndAgainWithinOneFill) {
    // 100 bytes of data, the last 60 of them looped.
    ASSERT_EQ(start(sample_file(22, 122, 62, 122)), 0);
    EXPECT_EQ(spool_state, 2);
    EXPECT_EQ(spool_at_end, 0);
    // The data fills 100 bytes, then the loop from 62 to 121 repeats to fill the remaining 3996.
    expect_file(SPOOL_HALF_A, 22, 100);
    for (uint32_t i = 100; i < SPOOL_HALF_SIZE; ++i) {
        ASSERT_EQ(ring(SPOOL_HALF_A)[i], file_bytes[62 + (i - 100) % 60]) << "half A byte " << i;
    }
    // Half B goes on where half A stopped inside the loop.
    ASSERT_EQ(poll({0}), 0);
    // The 3996 loop bytes in half A stop 3996 % 60 = 36 bytes into the loop, so half B starts
    // there.
    const uint32_t phase = (SPOOL_HALF_SIZE - 100) % 60;
    for (uint32_t i = 0; i < SPOOL_HALF_SIZE; ++i) {
        ASSERT_EQ(ring(SPOOL_HALF_B)[i], file_bytes[62 + (phase + i) % 60]) << "half B byte " << i;
    }
    expect_rest_untouched();
}

TEST_F(SpoolTest, ALoopFollowsTheDataAcrossHalves) {
    // The loop runs from 1000 to 5999, 5000 bytes.
    ASSERT_EQ(start(sample_file(22, 6000, 1000, 6000)), 0);
    expect_file(SPOOL_HALF_A, 22, SPOOL_HALF_SIZE);
    ASSERT_EQ(poll({0}), 0);
    // Half B gets data 4118 to 5999, which is 1882 bytes, then 4096 − 1882 = 2214 loop bytes from
    // 1000 up to 3213.
    expect_file(SPOOL_HALF_B, 4118, 1882);
    expect_file(SPOOL_HALF_B + 1882, 1000, 2214);
    ASSERT_EQ(poll({4118}), 0);
    // Half A goes on at 3214 with 6000 − 3214 = 2786 bytes to the data's end, then 4096 − 2786 =
    // 1310 bytes from 1000 again.
    expect_file(SPOOL_HALF_A, 3214, 2786);
    expect_file(SPOOL_HALF_A + 2786, 1000, 1310);
    EXPECT_EQ(spool_state, 2);
}

TEST_F(SpoolTest, AFileShorterThanItsHeaderLeavesTheRestOfTheHalfAsItWas) {
    // data_end is 10000 but the file has only 3000 bytes, so reading stops at the file's end, 2978
    // data bytes in.
    ASSERT_EQ(start(sample_file(22, 10000, 0, 3000)), 0);
    EXPECT_EQ(spool_state, 2);
    EXPECT_EQ(spool_at_end, 0);
    expect_file(SPOOL_HALF_A, 22, 2978);
    // From ring offset 3000 = 22 + 2978 to half B the old bytes stay, with no silence written, and
    // spool_left still counts up to data_end.
    expect_filled(3000, SPOOL_HALF_B - 3000, UNTOUCHED);
    EXPECT_EQ(spool_left, 10000u - 22 - 4096);
}

TEST_F(SpoolTest, LoopsWithoutLengthPlayOnceAndNeverSpin) {
    struct Case {
        const char* what;
        uint32_t loop_start;
    };
    // A loop that starts at or past data_end has no length, so the data plays once and a single
    // poll ends it.
    const Case cases[] = {{"loop at data_end", 1022}, {"loop past data_end", 5000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_EQ(start(sample_file(22, 1022, c.loop_start, 1022)), 0);
        EXPECT_EQ(spool_at_end, 1);
        expect_file(SPOOL_HALF_A, 22, 1000);
        expect_silence(SPOOL_HALF_A + 1000, SPOOL_HALF_SIZE - 1000);
        // Position 0 triggers the silent fill of half B, and 4118, asked next, finishes the spool
        // in the same poll.
        EXPECT_EQ(poll({0, 4118}), 0);
        EXPECT_EQ(spool_state, 0);
    }
}

TEST_F(SpoolTest, AOneByteLoopFillsTheHalfWithThatByte) {
    // A loop from 1021 to 1021: that single byte repeats over the rest of half A.
    ASSERT_EQ(start(sample_file(22, 1022, 1021, 1022)), 0);
    expect_file(SPOOL_HALF_A, 22, 1000);
    expect_filled(SPOOL_HALF_A + 1000, SPOOL_HALF_SIZE - 1000, file_bytes[1021]);
}

TEST_F(SpoolTest, FilesThatCannotBePlayedAreRefusedAndClosed) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"empty file", {}},
        {"21 bytes: no whole header", std::vector<uint8_t>(sample_file(22, 100, 0, 21))},
        {"data_end below data_start", sample_file(5000, 4999, 0, 10000)},
        {"data_end far below data_start", sample_file(0xFFFFFFFF, 22, 30, 10000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // -11 is "Can't load Sample file." in the error table; the file is closed and the driver
        // is never called.
        EXPECT_EQ(start(c.file), -11);
        EXPECT_EQ(spool_state, 0);
        EXPECT_TRUE(driver.calls().empty());
        EXPECT_TRUE(file_closed(spool_handle));
    }
}

TEST_F(SpoolTest, AMissingFileLeavesTheSpoolerIdle) {
    EXPECT_EQ(spool_samp("none.u8", samp_address[0], 0, 127, 64), -11);
    EXPECT_EQ(spool_state, 0);
    EXPECT_TRUE(driver.calls().empty());
    // Not even the header is written into the ring.
    expect_filled(0, SPOOL_RING_END, UNTOUCHED);
}

TEST_F(SpoolTest, ARefusedPlayRestoresTheEntryBytesStopsAndCloses) {
    // Play (19) answering AL = 3 makes the spool fail with -15, "Can't play sample".
    driver.answer(19, 3);
    EXPECT_EQ(start(sample_file(22, 70000, 0, 70000)), -15);
    EXPECT_EQ(spool_state, 0);
    // The refused play is followed by a stop of channel 0, and the entry bytes are back to 0x90.
    EXPECT_EQ(driver.functions(), (std::vector<int>{19, 20}));
    EXPECT_EQ(driver.calls()[1].regs.h.al, 0);
    EXPECT_EQ(linear(DriverAddress)[2], 0x90);
    EXPECT_EQ(linear(DriverAddress)[3], 0x90);
    EXPECT_TRUE(file_closed(spool_handle));
}

TEST_F(SpoolTest, AFailedRefillStopsTheSpool) {
    ASSERT_EQ(start(sample_file(22, 70000, 0, 70000)), 0);
    // The file goes away behind the spooler's back: its next read fails.
    ASSERT_EQ(dos_close(spool_handle), 0);
    driver.clear_calls();
    // Position 0 starts a refill of half B whose read fails: -11, then the channel is stopped.
    EXPECT_EQ(poll({0}), -11);
    EXPECT_EQ(spool_state, 0);
    EXPECT_EQ(driver.functions(), (std::vector<int>{22, 20}));
}

TEST_F(SpoolTest, StopChannelOnAnotherChannelLeavesTheSpoolRunning) {
    ASSERT_EQ(start(sample_file(22, 70000, 0, 70000)), 0);
    const uint16_t handle = spool_handle;
    driver.clear_calls();
    // Stopping another channel makes only that channel's function-20 call and leaves the spool in
    // state 2.
    stop_channel(1);
    EXPECT_EQ(spool_state, 2);
    ASSERT_EQ(driver.functions(), (std::vector<int>{20}));
    EXPECT_EQ(driver.calls()[0].regs.h.al, 1);
    ASSERT_EQ(poll({0}), 0);
    EXPECT_EQ(spool_state, 1) << "the file is still being read";

    driver.clear_calls();
    // Stopping the spool's own channel also ends the spool and closes its file, with a single
    // function-20 call.
    stop_channel(0);
    EXPECT_EQ(spool_state, 0);
    ASSERT_EQ(driver.functions(), (std::vector<int>{20}));
    EXPECT_EQ(driver.calls()[0].regs.h.al, 0);
    EXPECT_TRUE(file_closed(handle));
}

TEST_F(SpoolTest, StopSpoolWhenIdleMakesNoCall) {
    stop_spool();
    EXPECT_TRUE(driver.calls().empty());
}

TEST_F(SpoolTest, ANewSpoolReplacesARunningOne) {
    ASSERT_EQ(start(sample_file(22, 70000, 0, 70000)), 0);
    const uint16_t first = spool_handle;
    write_file("other.u8", sample_file(22, 90000, 0, 90000));
    driver.clear_calls();
    ASSERT_EQ(spool_samp("other.u8", samp_address[1], 1, 127, 64), 0);
    // The running spool's channel 0 is stopped before channel 1 is played.
    EXPECT_EQ(driver.functions(), (std::vector<int>{20, 19}));
    EXPECT_EQ(driver.calls()[0].regs.h.al, 0);
    EXPECT_TRUE(released(first));
    EXPECT_EQ(spool_channel, 1);
}
