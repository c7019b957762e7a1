// Channels, samples and tunes: the registers each operation hands the
// driver, its error codes, the entry bytes around the play-sample call and
// the masking of interrupt 8 there.
#include "host_fixture.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// These are the two entry bytes the scripted driver records with each call: 0x90 0x90 between
// calls, and 0x8E 0xC3 (mov es,bx) during a play-sample call. The last checks of the entry-bytes
// test read them at offsets 2 and 3 of the driver image.
const std::array<uint8_t, 2> NOPS = {0x90, 0x90};
const std::array<uint8_t, 2> MOV_ES_BX = {0x8E, 0xC3};

class ChannelsTest : public HostTest {
  protected:
    // Checks the play-sample call: its registers, ES loaded from BX
    // through the patched entry bytes.
    static void expect_play_call(const scripted::Call& call, int channel, int volume, int pan) {
        // Function 19 is the play-sample call. AL must be the channel, BX that channel's sample
        // segment, DI 0, CL the volume and CH the pan. ES must equal BX, which only the patched
        // entry bytes bring about.
        EXPECT_EQ(call.function, 19);
        EXPECT_EQ(call.regs.h.al, channel);
        EXPECT_EQ(call.regs.w.bx, samp_segment[channel]);
        EXPECT_EQ(call.regs.w.di, 0);
        EXPECT_EQ(call.regs.h.cl, volume);
        EXPECT_EQ(call.regs.h.ch, pan);
        EXPECT_EQ(call.entry, MOV_ES_BX);
        ASSERT_TRUE(call.es.has_value());
        EXPECT_EQ(*call.es, call.regs.w.bx);
    }
};

} // namespace

TEST_F(ChannelsTest, EveryOperationBeforeSetupReturnsMinus20WithoutACall) {
    write_file("a.u8", sample_file(22, 100, 0, 100));
    write_file("a.snd", std::vector<uint8_t>(10, 1));
    const std::pair<const char*, std::function<int()>> operations[] = {
        {"GetFreeChannel", [] { return GetFreeChannel(); }},
        {"LoadAndPlaySample", [] { return LoadAndPlaySample("a.u8", 127, 64); }},
        {"PlaySampleFromDisk", [] { return PlaySampleFromDisk("a.u8", 127, 64); }},
        {"PlaySample", [] { return PlaySample(0, 127, 64); }},
        {"GetPointer", [] { return GetPointer(0); }},
        {"SetPitch", [] { return SetPitch(0, 262); }},
        {"SetPan", [] { return SetPan(0, 64); }},
        {"SetVolume", [] { return SetVolume(0, 127); }},
        {"LoadTune", [] { return LoadTune("a.snd"); }},
        {"PlayTune", [] { return PlayTune(); }},
        {"PlayEff", [] { return PlayEff(1); }},
        {"StopTune", [] { return StopTune(); }},
    };
    // Even with the driver bound: only a completed setup counts.
    ASSERT_EQ(setup(), 0);
    // Clearing SoundDriver after a successful setup makes every operation see no driver. Each must
    // return -20, and the final check on driver.calls() proves none reached the driver.
    SoundDriver = 0;
    driver.clear_calls();
    for (const auto& [name, operation] : operations) {
        EXPECT_EQ(operation(), -20) << name;
    }
    // These return nothing, so the only check is that they make no driver call.
    StopChannel(0);
    StopAllChannels();
    WaitForEndOfSample(0);
    EXPECT_TRUE(driver.calls().empty());
}

TEST_F(ChannelsTest, GetFreeChannelReturnsTheFirstIdleChannel) {
    struct Case {
        std::vector<uint16_t> positions;
        int expected;
    };
    // Each row gives the position that function 22 reports for each channel. GetFreeChannel
    // returns the first idle index, so {0, idle} gives 1. Positions 0, 100 and 65534 all count as
    // busy, and with no idle channel the result is -10.
    const Case cases[] = {
        {{scripted::idle, scripted::idle}, 0},
        {{0, scripted::idle}, 1},
        {{65534, 0}, -10},
        {{scripted::idle, 100}, 0},
        {{100}, -10},
        {{scripted::idle}, 0},
    };
    for (const Case& c : cases) {
        const int channels = static_cast<int>(c.positions.size());
        SCOPED_TRACE(::testing::Message() << channels << " channels, first at " << c.positions[0]);
        // Running TearDown and SetUp gives each row a fresh machine and driver, because each row
        // sets up a different channel count.
        TearDown();
        SetUp();
        ASSERT_EQ(setup(0, channels), 0);
        for (int i = 0; i < channels; ++i) {
            driver.set_position(static_cast<uint8_t>(i), c.positions[i]);
        }
        EXPECT_EQ(GetFreeChannel(), c.expected);
    }
}

TEST_F(ChannelsTest, GetPointerGivesTheOffsetOrMinusOneWhenIdle) {
    ASSERT_EQ(setup(0, 2), 0);
    const std::pair<uint16_t, int> cases[] = {
        {scripted::idle, -1}, {0, 0}, {22, 22}, {4118, 4118}, {65534, 65534}};
    for (const auto& [position, expected] : cases) {
        driver.set_position(1, position);
        driver.clear_calls();
        EXPECT_EQ(GetPointer(1), expected) << "position " << position;
        // Each GetPointer makes exactly one function 22 call, naming the asked channel in AL.
        ASSERT_EQ(driver.calls().size(), 1u);
        EXPECT_EQ(driver.calls()[0].function, 22);
        EXPECT_EQ(driver.calls()[0].regs.h.al, 1);
    }
}

TEST_F(ChannelsTest, SampleUpTo65535BytesPlaysFromItsBuffer) {
    // The file is 65535 bytes in all. The whole file, header included, must appear in channel 1's
    // buffer.
    const std::vector<uint8_t> sample = sample_file(22, 65535, 0, 65535);
    write_file("big.u8", sample);
    ASSERT_EQ(setup(0, 2), 0);
    // Channel 0 is busy at position 500, so the two polls find channel 1 free and the sample goes
    // there.
    driver.set_position(0, 500);
    driver.clear_calls();

    EXPECT_EQ(LoadAndPlaySample("big.u8", 127, 64), 1);
    EXPECT_EQ(std::memcmp(linear(samp_address[1]), sample.data(), sample.size()), 0);
    EXPECT_EQ(driver.functions(), (std::vector<int>{22, 22, 19}));
    expect_play_call(driver.calls().back(), 1, 127, 64);
}

TEST_F(ChannelsTest, SampleLoadFailuresLeaveTheChannelIdle) {
    struct Case {
        const char* what;
        const char* name;
        size_t file_size; // 0: no such file
        uint8_t play_answer;
        int expected;
        std::vector<int> functions;
    };
    // 77 letters plus ".u8" make 80 characters, one over the 79 allowed.
    const std::string long_name = std::string(77, 'a') + ".u8"; // 80 characters
    // A missing file or an overlong name stops after the single free-channel poll with -11. Files
    // of 65536 bytes or more give -16 before any play call. A play answer of 7 gives -15 after the
    // call. Every row must leave channel 0 idle.
    const Case cases[] = {
        {"missing file", "none.u8", 0, 0, -11, {22}},
        {"65536 bytes", "big.u8", 65536, 0, -16, {22}},
        {"100000 bytes", "big.u8", 100000, 0, -16, {22}},
        {"name over 79 characters", long_name.c_str(), 100, 0, -11, {22}},
        {"driver refuses to play", "a.u8", 100, 7, -15, {22, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.file_size != 0) {
            write_file(c.name, sample_file(22, static_cast<uint32_t>(c.file_size), 0,
                                           static_cast<uint32_t>(c.file_size)));
        }
        ASSERT_EQ(setup(), 0);
        driver.answer(19, c.play_answer);
        driver.clear_calls();
        EXPECT_EQ(LoadAndPlaySample(c.name, 127, 64), c.expected);
        EXPECT_EQ(driver.functions(), c.functions);
        EXPECT_EQ(driver.position(0), scripted::idle);
    }
}

TEST_F(ChannelsTest, NoFreeChannelIsReportedBeforeAnyFileIsRead) {
    write_file("a.u8", sample_file(22, 100, 0, 100));
    ASSERT_EQ(setup(), 0);
    // The only channel is busy, so both loaders must return -10 before reading the file. File
    // bytes past the header are never 0, so a zero at byte 30 shows nothing was copied, and
    // spool_state 0 shows no spool started.
    driver.set_position(0, 10);
    EXPECT_EQ(LoadAndPlaySample("a.u8", 127, 64), -10);
    EXPECT_EQ(PlaySampleFromDisk("a.u8", 127, 64), -10);
    EXPECT_EQ(linear(samp_address[0])[30], 0) << "the buffer was not touched";
    EXPECT_EQ(spool_state, 0);
}

TEST_F(ChannelsTest, EntryBytesAreMovEsBxOnlyDuringThePlaySampleCall) {
    write_file("a.u8", sample_file(22, 3000, 0, 3000));
    write_file("big.u8", sample_file(22, 70000, 0, 70000));
    write_file("a.snd", std::vector<uint8_t>(100, 2));
    ASSERT_EQ(setup(0, 2), 0);
    ASSERT_EQ(LoadAndPlaySample("a.u8", 127, 64), 0);
    // The 70000-byte file is over the 65535-byte buffer limit, so it is spooled from disk on
    // channel 1.
    ASSERT_EQ(PlaySampleFromDisk("big.u8", 100, 30), 1);
    driver.set_position(1, 5000);
    update_spool();
    EXPECT_EQ(PlaySample(0, 90, 10), 0);
    SetPitch(0, 524);
    SetPan(0, 4);
    SetVolume(0, 127);
    LoadTune("a.snd");
    PlayEff(2);
    StopTune();
    StopAllChannels();
    // A tick between calls and RemoveSoundDriver must also leave the entry bytes at NOPs.
    platform::raise_interrupt(8);
    RemoveSoundDriver();

    int play_calls = 0;
    for (const scripted::Call& call : driver.calls()) {
        if (call.function == 19) {
            ++play_calls;
            EXPECT_EQ(call.entry, MOV_ES_BX);
            ASSERT_TRUE(call.es.has_value());
            EXPECT_EQ(*call.es, call.regs.w.bx);
        } else {
            EXPECT_EQ(call.entry, NOPS) << "function " << +call.function;
            EXPECT_FALSE(call.es.has_value()) << "function " << +call.function;
        }
    }
    // Exactly three play calls are expected: the buffer load, the spool start and PlaySample.
    // update_spool, the tune calls and the setters make none.
    EXPECT_EQ(play_calls, 3);
    EXPECT_EQ(linear(DriverAddress)[2], 0x90);
    EXPECT_EQ(linear(DriverAddress)[3], 0x90);
}

TEST_F(ChannelsTest, PlaySampleCallsAreNeverInterruptedByTheTick) {
    write_file("a.u8", sample_file(22, 3000, 0, 3000));
    write_file("big.u8", sample_file(22, 70000, 0, 70000));
    ASSERT_EQ(setup(0, 2), 0);
    // Interrupt 8 is raised inside every play-sample call and every
    // position poll of the spooler; it must wait until the call returns.
    int ticks_inside = 0;
    int raised = 0;
    bool in_spool_poll = false;
    // during_call runs while the scripted driver handles a call. A tick raised there must not
    // advance driver.ticks() until the call returns.
    driver.during_call = [&](scripted::Call call) {
        if (call.function == 19 || (call.function == 22 && in_spool_poll)) {
            const int before = driver.ticks();
            platform::raise_interrupt(8);
            ++raised;
            ticks_inside += driver.ticks() - before;
        }
    };
    ASSERT_EQ(LoadAndPlaySample("a.u8", 127, 64), 0);
    ASSERT_EQ(PlaySample(0, 127, 64), 0);
    ASSERT_EQ(PlaySampleFromDisk("big.u8", 127, 64), 1);
    in_spool_poll = true;
    update_spool();
    update_spool();
    // Five raises in all: three play calls, plus one spool poll per update_spool. in_spool_poll is
    // set only after the loads, so their free-channel polls raise nothing.
    EXPECT_EQ(raised, 5);
    EXPECT_EQ(ticks_inside, 0);
    // All five ticks arrive, each only after its call is over.
    EXPECT_EQ(driver.ticks(), 5) << "each tick came once the call was over";
    StopAllChannels();
}

TEST_F(ChannelsTest, PitchPanAndVolumeReachTheDriver) {
    ASSERT_EQ(setup(0, 4), 0);
    struct Case {
        const char* what;
        std::function<int()> operation;
        uint8_t function;
        uint8_t refusal;
        int refused_result;
        std::function<void(const REGS&)> check;
    };
    // Each row gives the operation, its driver function, the answer that refuses it, and the
    // result on refusal. SetPitch sends BX 22050 and the pitch in CX. SetVolume returns 0 even
    // when refused. PlayEff always sends CL 127.
    const Case cases[] = {
        {"SetPitch", [] { return SetPitch(3, 524); }, 21, 1, -14,
         [](const REGS& r) {
             EXPECT_EQ(r.h.al, 3);
             EXPECT_EQ(r.w.bx, 22050);
             EXPECT_EQ(r.w.cx, 524);
         }},
        {"SetPan", [] { return SetPan(2, 124); }, 24, 1, -14,
         [](const REGS& r) {
             EXPECT_EQ(r.h.al, 2);
             EXPECT_EQ(r.h.cl, 124);
         }},
        {"SetVolume", [] { return SetVolume(1, 127); }, 14, 1, 0,
         [](const REGS& r) {
             EXPECT_EQ(r.h.al, 1);
             EXPECT_EQ(r.h.cl, 127);
         }},
        {"PlayTune", [] { return PlayTune(); }, 4, 1, -17,
         [](const REGS& r) { EXPECT_EQ(r.h.al, 1); }},
        {"PlayEff", [] { return PlayEff(9); }, 5, 1, -18,
         [](const REGS& r) {
             EXPECT_EQ(r.h.al, 9);
             EXPECT_EQ(r.h.cl, 127);
         }},
        {"StopTune", [] { return StopTune(); }, 7, 1, -19, [](const REGS&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs accepted and then refused, with one call and the same registers both
        // times. The answer is reset to 0 afterwards so later rows start accepted.
        for (const bool refused : {false, true}) {
            driver.answer(c.function, refused ? c.refusal : 0);
            driver.clear_calls();
            EXPECT_EQ(c.operation(), refused ? c.refused_result : 0) << "refused " << refused;
            ASSERT_EQ(driver.calls().size(), 1u);
            EXPECT_EQ(driver.calls()[0].function, c.function);
            c.check(driver.calls()[0].regs);
        }
        driver.answer(c.function, 0);
    }
}

TEST_F(ChannelsTest, PlaySampleReturnsTheDriversAnswer) {
    ASSERT_EQ(setup(0, 2), 0);
    // The driver's answer is returned unchanged, 255 included.
    for (const uint8_t answer : {0, 1, 255}) {
        driver.answer(19, answer);
        driver.clear_calls();
        EXPECT_EQ(PlaySample(1, 127, 64), answer);
        ASSERT_EQ(driver.calls().size(), 1u);
        expect_play_call(driver.calls()[0], 1, 127, 64);
    }
    // A channel setup did not give a buffer has nothing to play.
    driver.clear_calls();
    // A two-channel setup gave buffers to channels 0 and 1 only, so channel 2 and channel -1
    // return -15 without a call.
    EXPECT_EQ(PlaySample(2, 127, 64), -15);
    EXPECT_EQ(PlaySample(-1, 127, 64), -15);
    EXPECT_TRUE(driver.calls().empty());
}

TEST_F(ChannelsTest, StopChannelAndStopAllChannelsStopEachChannelInOrder) {
    ASSERT_EQ(setup(0, 3), 0);
    driver.clear_calls();
    StopChannel(2);
    StopAllChannels();
    const auto stops = driver.calls_of(20);
    ASSERT_EQ(driver.functions(), (std::vector<int>{20, 20, 20, 20}));
    // StopChannel(2) makes the first stop. StopAllChannels then stops 0, 1 and 2 in order, one
    // function 20 call each.
    const int channels[] = {2, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stops[i].regs.h.al, channels[i]) << "stop " << i;
    }
}

TEST_F(ChannelsTest, StopAllChannelsAlsoStopsTheSpool) {
    write_file("big.u8", sample_file(22, 70000, 0, 70000));
    ASSERT_EQ(setup(0, 2), 0);
    driver.set_position(0, 0);
    ASSERT_EQ(PlaySampleFromDisk("big.u8", 127, 64), 1);
    // The handle is saved before stopping so that dos_close can test it afterwards; the close
    // fails once the spooler has closed the file.
    const uint16_t handle = spool_handle;
    driver.clear_calls();
    StopAllChannels();
    EXPECT_EQ(spool_state, 0);
    EXPECT_EQ(driver.functions(), (std::vector<int>{20, 20}));
    EXPECT_NE(dos_close(handle), 0) << "the spooler closed its file";
}

TEST_F(ChannelsTest, PlaySampleFromDiskReplacesTheRunningSpool) {
    write_file("one.u8", sample_file(22, 70000, 0, 70000));
    write_file("two.u8", sample_file(22, 80000, 0, 80000));
    ASSERT_EQ(setup(0, 2), 0);
    ASSERT_EQ(PlaySampleFromDisk("one.u8", 127, 64), 0);
    const uint16_t first_handle = spool_handle;
    driver.clear_calls();
    // Channel 0 is busy with the first spool: the search gives channel 1,
    // then the first spool is stopped.
    ASSERT_EQ(PlaySampleFromDisk("two.u8", 100, 20), 1);
    // Two polls find channel 1, then function 20 stops channel 0, which holds the old spool, then
    // the new play call is made on channel 1.
    EXPECT_EQ(driver.functions(), (std::vector<int>{22, 22, 20, 19}));
    EXPECT_EQ(driver.calls()[2].regs.h.al, 0);
    expect_play_call(driver.calls()[3], 1, 100, 20);
    EXPECT_EQ(spool_channel, 1);
    EXPECT_EQ(spool_state, 2);
    // released() accepts either a closed old handle or its number reused by DOS for the new file.
    EXPECT_TRUE(released(first_handle));
    StopAllChannels();
}

TEST_F(ChannelsTest, PlaySampleFromDiskPassesOnTheSpoolersFailures) {
    write_file("big.u8", sample_file(22, 70000, 0, 70000));
    ASSERT_EQ(setup(), 0);
    EXPECT_EQ(PlaySampleFromDisk("none.u8", 127, 64), -11);
    // A play answer of 1 makes the spooler fail with -15 and leaves spool_state at 0.
    driver.answer(19, 1);
    EXPECT_EQ(PlaySampleFromDisk("big.u8", 127, 64), -15);
    EXPECT_EQ(spool_state, 0);
}

TEST_F(ChannelsTest, WaitForEndOfSamplePollsUntilTheChannelIsIdle) {
    ASSERT_EQ(setup(0, 2), 0);
    // Queued positions are given one per poll, so reaching idle takes four polls.
    driver.queue_positions(1, {100, 5000, 60000, scripted::idle});
    driver.clear_calls();
    WaitForEndOfSample(1);
    EXPECT_EQ(driver.functions(), (std::vector<int>{22, 22, 22, 22}));
}

TEST_F(ChannelsTest, WaitForEndOfSampleKeepsASpoolGoingUntilItEnds) {
    write_file("short.u8", sample_file(22, 1022, 0, 1022));
    ASSERT_EQ(setup(), 0);
    ASSERT_EQ(PlaySampleFromDisk("short.u8", 127, 64), 0);
    // The driver plays half A, then reaches the zeroed half B.
    driver.queue_positions(0, {100, 200, 300, 4200});
    WaitForEndOfSample(0);
    EXPECT_EQ(spool_state, 0);
    EXPECT_EQ(driver.position(0), scripted::idle);
}

TEST_F(ChannelsTest, TuneAreaHoldsOneByteLessThanTheRestOfTheBlock) {
    // A 64535-byte tune loads and starts (stop 7, then play 4). 64536 bytes, which fill the whole
    // area, are refused with -12 after the stop call. So the area takes one byte less than its
    // size.
    ASSERT_EQ(setup(), 0); // a 1000-byte driver: 64536 bytes of tune area
    struct Case {
        size_t size;
        int expected;
        std::vector<int> functions;
    };
    const Case cases[] = {
        {1, 0, {7, 4}},
        {64535, 0, {7, 4}},
        {64536, -12, {7}},
        {70000, -12, {7}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> tune(c.size);
        for (size_t i = 0; i < c.size; ++i) {
            // Mixing the size into the pattern gives each case different bytes, so a stale earlier
            // load cannot pass the comparison.
            tune[i] = static_cast<uint8_t>(i * 7 + c.size);
        }
        write_file("sb1.snd", tune);
        driver.clear_calls();
        EXPECT_EQ(LoadTune("sb1.snd"), c.expected) << c.size << " bytes";
        EXPECT_EQ(driver.functions(), c.functions) << c.size << " bytes";
        // Even a refused load has copied up to 64536 bytes into the tune area, so the comparison
        // covers that much.
        const size_t loaded = std::min<size_t>(c.size, 64536);
        EXPECT_EQ(std::memcmp(linear(TuneAddress), tune.data(), loaded), 0) << c.size << " bytes";
        // Byte 999 is the last byte of the 1000-byte driver image, so no load overwrote the
        // driver.
        EXPECT_EQ(linear(DriverAddress)[999], scripted::Driver::image(1000)[999])
            << "the driver image stays whole";
    }
}

TEST_F(ChannelsTest, LoadTuneStopsThePlayingTuneFirstAndIgnoresARefusedStart) {
    write_file("sb1.snd", std::vector<uint8_t>(300, 9));
    ASSERT_EQ(setup(), 0);
    // Both the stop (7) and the play (4) are refused, yet LoadTune still returns 0.
    driver.answer(7, 1);
    driver.answer(4, 1);
    driver.clear_calls();
    EXPECT_EQ(LoadTune("sb1.snd"), 0);
    EXPECT_EQ(driver.functions(), (std::vector<int>{7, 4}));
    EXPECT_EQ(driver.calls()[1].regs.h.al, 1);
}

TEST_F(ChannelsTest, LoadTuneOfAMissingOrOverlongNameChangesNothing) {
    ASSERT_EQ(setup(), 0);
    // 76 letters plus ".snd" make 80 characters. The file exists, but the name is too long, so the
    // result is -13 as for a missing file.
    const std::string long_name = std::string(76, 'a') + ".snd"; // 80 characters
    write_file(long_name, std::vector<uint8_t>(10, 1));
    const uint8_t before = linear(TuneAddress)[0];
    driver.clear_calls();
    EXPECT_EQ(LoadTune("none.snd"), -13);
    EXPECT_EQ(LoadTune(long_name.c_str()), -13);
    EXPECT_TRUE(driver.calls().empty());
    EXPECT_EQ(linear(TuneAddress)[0], before);
}
