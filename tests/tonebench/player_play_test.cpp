// Playing and stopping what the highlight points at, the key table, the
// pitch and pan keys and mouse presses, against the Sound Blaster card with
// a recorder in front of it.
#include "platform/audio.h"
#include "platform/clock.h"
#include "player_sound_fixture.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using PlayerPlay = PlayerSound;

// Driver function numbers, matched against the AH that the recorder notes.
constexpr int f_play_tune = 4;
constexpr int f_stop_tune = 7;
constexpr int f_play_sample = 19;
constexpr int f_stop_channel = 20;
constexpr int f_pitch = 21;
constexpr int f_pan = 24;

// dokey takes the key code from ch.
void press(int key) {
    ch = key;
    dokey();
}

TEST_F(PlayerPlay, PitchKeysSendTheirValuesToChan) {
    // Expected pitch values for keys 1 to 9, in order.
    const int values[9] = {524, 440, 370, 312, 262, 220, 185, 156, 131};
    for (int key = '1'; key <= '9'; key++) {
        clear_driver_calls();
        press(key);
        std::vector<DriverCall> calls = driver_calls();
        ASSERT_EQ(calls.size(), 1u) << "key " << static_cast<char>(key);
        EXPECT_EQ(calls[0].function, f_pitch) << "key " << static_cast<char>(key);
        EXPECT_EQ(calls[0].al, 0) << "before any sample, channel 0";
        EXPECT_EQ(calls[0].bx, 22050);
        EXPECT_EQ(calls[0].cx, values[key - '1']) << "key " << static_cast<char>(key);
        EXPECT_EQ(calls[0].result, 0) << "the card takes pitch " << values[key - '1'];
    }
}

TEST_F(PlayerPlay, PanMovesInStepsOfTenBetweenFourAnd124) {
    std::vector<int> sent;
    for (int i = 0; i < 7; i++) {
        // From 64, six presses reach 124 in steps of 10. The seventh would pass 124, so it sends
        // no call.
        press('+');
    }
    for (const DriverCall& call : calls_of(f_pan)) {
        EXPECT_EQ(call.al, 0);
        EXPECT_EQ(call.result, 0);
        sent.push_back(call.cl);
    }
    EXPECT_EQ(sent, (std::vector<int>{74, 84, 94, 104, 114, 124})) << "the seventh + sends nothing";
    EXPECT_EQ(Pan, 124);

    // Pan is put back to the centre by hand for the '-' half, which ends at 64 - 60 = 4.
    Pan = 64;
    clear_driver_calls();
    sent.clear();
    for (int i = 0; i < 7; i++) {
        press('-');
    }
    for (const DriverCall& call : calls_of(f_pan)) {
        sent.push_back(call.cl);
    }
    EXPECT_EQ(sent, (std::vector<int>{54, 44, 34, 24, 14, 4}));
    EXPECT_EQ(Pan, 4);
}

TEST_F(PlayerPlay, PitchAndPanKeysAreIgnoredWhileChanHoldsAnErrorCode) {
    // A negative chan is what a failed start leaves behind (see AFailedStartLeavesItsCodeInChan).
    // While it is set, no pitch or pan call reaches the card and Pan stays unchanged.
    chan = -11;
    for (int key : std::initializer_list<int>{'+', '-', '1', '5', '9'}) {
        press(key);
    }
    EXPECT_TRUE(driver_calls().empty());
    EXPECT_EQ(Pan, 64);
}

TEST_F(PlayerPlay, OtherKeysDoNothing) {
    write_sample(path("A.U8"), 1000);
    list_files();
    for (int key :
         {0, int{'a'}, int{'P'}, 27, 315 /* F1 */, 256 + 0x47 /* Home */, 256 + 0x51 /* PgDn */}) {
        // Each key must send no driver call and leave the highlight on entry (0, 0).
        press(key);
        EXPECT_TRUE(driver_calls().empty()) << "key " << key;
        EXPECT_EQ(curx, 0) << "key " << key;
        EXPECT_EQ(cury, 0) << "key " << key;
    }
}

TEST_F(PlayerPlay, ArrowCodesMoveTheHighlight) {
    for (const char* name : {"A.U8", "B.U8", "C.U8", "D.U8", "E.U8", "F.U8", "G.U8"}) {
        write_sample(path(name), 100);
    }
    list_files();
    const struct {
        int key;
        int curx, cury;
    } steps[] = {{333, 1, 0}, {336, 1, 1}, {331, 0, 1}, {328, 0, 0}};
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(curx, step.curx) << "key " << step.key;
        EXPECT_EQ(cury, step.cury) << "key " << step.key;
    }
    expect_marks_match_state("after the arrows");
}

TEST_F(PlayerPlay, SpacePlaysTheHighlightedSampleFromMemory) {
    write_sample(path("BELL.U8"), 5000);
    list_files();
    // 5000 bytes is below the 65536 from which a sample is streamed, so this one plays from
    // memory.
    press(' ');
    EXPECT_EQ(l, 3);
    EXPECT_EQ(chan, 0);
    std::vector<DriverCall> plays = calls_of(f_play_sample);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].cl, 127) << "volume";
    EXPECT_EQ(plays[0].ch, 64) << "pan";
    EXPECT_EQ(plays[0].result, 0);
    // GetPointer(0) is -1 on an idle channel, as the streaming test checks at its end.
    EXPECT_GE(GetPointer(0), 22) << "the channel plays";
}

TEST_F(PlayerPlay, SpaceOnASecondSampleStopsTheFirst) {
    write_sample(path("A.U8"), 30000);
    write_sample(path("B.U8"), 30000);
    list_files();
    press(' ');
    press(333);
    clear_driver_calls();
    // With one channel, playing B first stops channel 0 and then plays on it: exactly two calls,
    // in that order.
    press(' ');
    std::vector<DriverCall> calls = driver_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, f_stop_channel);
    EXPECT_EQ(calls[1].function, f_play_sample);
    EXPECT_EQ(calls[1].result, 0);
    EXPECT_EQ(chan, 0);
}

TEST_F(PlayerPlay, ANewSampleStartsCentredAndThePanKeysMoveItTheWayTheySay) {
    const struct {
        char key;      // pressed six times on the first sample
        int first;     // the pan the first sample was left at
        int second[2]; // '+' then '-' on the second sample
    } cases[] = {
        {'-', 4, {74, 64}},
        {'+', 124, {74, 64}},
    };
    write_sample(path("A.U8"), 3000);
    write_sample(path("B.U8"), 3000);
    list_files();
    for (const auto& c : cases) {
        // 331 puts the highlight back on A before each case, and 333 then moves it to B.
        press(331);
        press(' ');
        for (int i = 0; i < 6; i++) {
            press(c.key);
        }
        EXPECT_EQ(Pan, c.first) << c.key;
        press(333);
        clear_driver_calls();
        press(' ');
        std::vector<DriverCall> plays = calls_of(f_play_sample);
        ASSERT_EQ(plays.size(), 1u) << c.key;
        // Whatever pan A was left at, B starts at 64, so '+' and '-' step from the centre.
        EXPECT_EQ(plays[0].ch, 64) << c.key;
        EXPECT_EQ(Pan, 64) << c.key;
        press('+');
        press('-');
        std::vector<DriverCall> pans = calls_of(f_pan);
        ASSERT_EQ(pans.size(), 2u) << c.key;
        EXPECT_EQ(pans[0].cl, c.second[0]) << c.key << ": '+' moves right of the centre";
        EXPECT_EQ(pans[1].cl, c.second[1]) << c.key << ": '-' moves back";
    }
}

TEST_F(PlayerPlay, AFailedStartLeavesItsCodeInChan) {
    write_sample(path("GONE.U8"), 3000);
    list_files();
    // The name stays in the table but the file is gone, so the start fails before any play call is
    // sent.
    std::filesystem::remove(path("GONE.U8"));
    press(' ');
    EXPECT_EQ(chan, -11);
    EXPECT_TRUE(calls_of(f_play_sample).empty());
}

TEST_F(PlayerPlay, TunesStartWithSpaceAndStopWithEnter) {
    write_sample(path("A.U8"), 3000);
    write_bytes(path("SBSONG.SND"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96});
    list_files();
    ASSERT_EQ(filemax, 2);
    // list_files places the sample at entry 0 and the tune at entry 1, so 333 highlights the tune.
    press(333);
    press(' ');
    EXPECT_EQ(l, 4);
    std::vector<DriverCall> starts = calls_of(f_play_tune);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].al, 1) << "tune number 1";
    EXPECT_TRUE(calls_of(f_play_sample).empty()) << "a tune leaves the samples alone";

    clear_driver_calls();
    // Enter on a tune entry stops the tune and leaves the sample channel alone.
    press(13);
    EXPECT_EQ(calls_of(f_stop_tune).size(), 1u);
    EXPECT_TRUE(calls_of(f_stop_channel).empty());
}

TEST_F(PlayerPlay, EnterStopsWhatTheHighlightedEntryIs) {
    write_sample(path("A.U8"), 30000);
    write_bytes(path("SBSONG.SND"), {'M', 'T', 'h', 'd'});
    list_files();
    press(333);
    press(' ');
    press(331);
    // Both the tune and the sample are started before Enter is pressed on the sample.
    press(' ');
    ASSERT_GE(GetPointer(0), 0);
    clear_driver_calls();
    press(13);
    EXPECT_EQ(l, 3);
    EXPECT_EQ(calls_of(f_stop_channel).size(), 1u);
    EXPECT_TRUE(calls_of(f_stop_tune).empty()) << "the tune plays on";
    EXPECT_EQ(GetPointer(0), -1);

    // On an empty slot Enter does nothing.
    press(333);
    press(333);
    ASSERT_EQ(curx, 1) << "right stops at the last entry";
    curx = 3;
    clear_driver_calls();
    l = 3;
    press(13);
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(driver_calls().empty());
    press(' ');
    EXPECT_EQ(l, 0);
    EXPECT_TRUE(driver_calls().empty());
}

TEST_F(PlayerPlay, LeftPressOnANameMovesTheHighlightAndPlays) {
    for (const char* name : {"A.U8", "B.U8", "C.U8", "D.U8", "E.U8", "F.U8", "G.U8"}) {
        write_sample(path(name), 3000);
    }
    list_files();
    todmcur();
    mcurx = 16 + 2; // on the letters of "G.U8", slot 1 of line 1
    mcury = 1;
    todmcur();
    // mhit 1 stands for a left press, and mousepress clears it after acting.
    mhit = 1;
    mousepress();
    EXPECT_EQ(mhit, 0);
    EXPECT_EQ(curx, 1);
    EXPECT_EQ(cury, 1);
    EXPECT_EQ(calls_of(f_play_sample).size(), 1u);
    expect_marks_match_state("after the click");

    clear_driver_calls();
    todmcur();
    mcurx = 16 + 5; // the blank behind "G.U8"
    todmcur();
    mhit = 1;
    mousepress();
    EXPECT_EQ(mhit, 0);
    EXPECT_TRUE(driver_calls().empty()) << "a press on the blank part of a slot";
    EXPECT_EQ(curx, 1);

    todmcur();
    mcurx = 60;
    mcury = 0;
    todmcur();
    // mhit 2, the right button, stops the highlighted entry (1, 1) rather than acting on the spot
    // under the mouse cell, and the highlight does not move.
    mhit = 2;
    mousepress();
    EXPECT_EQ(mhit, 0);
    EXPECT_EQ(calls_of(f_stop_channel).size(), 1u)
        << "the right button stops the highlighted entry";
    EXPECT_EQ(curx, 1);
    EXPECT_EQ(cury, 1);
}

TEST_F(PlayerPlay, ASampleOf65536BytesOrMoreIsStreamedToTheEnd) {
    // 70000 bytes is over 65536, so the sample is spooled from disk and its file stays open while
    // it plays.
    write_sample(path("LONG.U8"), 70000);
    list_files();
    press(' ');
    EXPECT_EQ(chan, 0);
    EXPECT_NE(spool_state, 0) << "streamed from disk";
    EXPECT_TRUE(process_has_open(path("LONG.U8")));
    // The main loop's idle step, 5 ms of audio at a time: the sample lasts
    // (70000 - 22) / 22050 seconds, about 3.2.
    int steps = 0;
    // Each step advances 5 ms, about 110 frames at 22050 per second, and the 2000-step cap ends
    // the loop if the spool never stops. For 69978 data frames the bounds below are 69978 / 110 =
    // 636 steps and (69978 + 8192) / 110 = 710.
    while (spool_state != 0 && steps < 2000) {
        update_spool();
        platform::clock::advance_us(5000);
        steps++;
    }
    EXPECT_EQ(spool_state, 0);
    EXPECT_GE(steps, (70000 - 22) / 110) << "not before the data has been played";
    EXPECT_LE(steps, (70000 - 22 + 2 * 4096) / 110) << "at most a ring later";
    EXPECT_EQ(GetPointer(0), -1) << "the channel is idle";
    // The file is closed once the spool has ended.
    EXPECT_FALSE(process_has_open(path("LONG.U8")));
}

TEST_F(PlayerPlay, AStreamedSampleEndsInSilenceNotBelowItsOwnLowestLevel) {
    // The sample's bytes run from 128 (silence) upwards, so nothing it
    // plays lies below silence; padding with the lowest level would.
    write_sample(path("LONG.U8"), 70000);
    list_files();
    std::vector<float> heard;
    platform::Registration tap =
        platform::audio::set_tap([&heard](const float* frames, size_t count) {
            heard.insert(heard.end(), frames, frames + count * 2);
        });
    press(' ');
    ASSERT_NE(spool_state, 0) << "streamed from disk";
    int steps = 0;
    while (spool_state != 0 && steps < 2000) {
        update_spool();
        platform::clock::advance_us(5000);
        steps++;
    }
    // A further 200 ms with no spool work lets the render run past the data into whatever the
    // channel ends with.
    for (int i = 0; i < 40; i++) {
        platform::clock::advance_us(5000);
    }
    tap.reset();
    ASSERT_EQ(spool_state, 0);
    const size_t data_frames = 70000 - 22;
    ASSERT_GT(heard.size(), data_frames * 2) << "the render goes on past the data";
    // lowest starts at 0, which is silence, so only levels below silence are recorded, within a
    // tolerance of 1e-4.
    float lowest = 0;
    size_t lowest_at = 0;
    for (size_t i = 0; i < heard.size(); i++) {
        if (heard[i] < lowest) {
            lowest = heard[i];
            lowest_at = i / 2;
        }
    }
    EXPECT_GE(lowest, -1e-4f) << "a level below silence at frame " << lowest_at << " of "
                              << heard.size() / 2 << " (data: " << data_frames << " frames)";
}

TEST_F(PlayerPlay, ListedNamesPlayWhateverTheirSpellingOnTheHost) {
    write_sample(path("bell.u8"), 2000);
    write_sample(path("A rather long name.u8"), 2000);
    list_files();
    ASSERT_EQ(filemax, 2);
    // The long lower-case name is listed under an alias containing '~' and comes first. bell.u8 is
    // listed in upper case.
    EXPECT_NE(std::string(fnames[0]).find('~'), std::string::npos) << fnames[0] << ": an alias";
    EXPECT_STREQ(fnames[1], "BELL.U8");
    for (int entry = 0; entry < 2; entry++) {
        clear_driver_calls();
        curx = entry;
        press(' ');
        EXPECT_EQ(chan, 0) << fnames[entry];
        EXPECT_EQ(calls_of(f_play_sample).size(), 1u) << fnames[entry];
    }
}

TEST_F(PlayerPlay, GetdirNeverWritesPastTheTable) {
    for (int i = 0; i < 8; i++) {
        write_sample(path("S" + std::to_string(i) + ".U8"), 100);
    }
    write_bytes(path("SBA.SND"), {0});
    write_bytes(path("SBB.SND"), {0});
    // getdir appends matches from index n and returns the new count, never above fnames_size. From
    // fnames_size - 5 only five of the eight samples fit, and from a full table none do.
    EXPECT_EQ(getdir("*.u8", fnames_size - 5), fnames_size);
    EXPECT_EQ(getdir("sb*.snd", fnames_size), fnames_size);
    EXPECT_EQ(getdir("*.xyz", 7), 7) << "no match leaves n as it was";
    // The lower-case patterns match the upper-case names written above. From 0 the eight samples
    // give 8, and the two tunes appended from 8 give 10.
    EXPECT_EQ(getdir("*.u8", 0), 8);
    EXPECT_EQ(getdir("sb*.snd", 8), 10);
}

} // namespace
