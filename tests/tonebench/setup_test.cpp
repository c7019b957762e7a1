// Driver loading and shutdown: the order of setup's steps, the registers of
// each call, the code of each failing step and what removal undoes.
#include "host_fixture.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using platform::memory::first_free_segment;

namespace {

// 0x1000 paragraphs × 16 bytes = 65536 bytes.
constexpr uint16_t BLOCK = 0x1000; // paragraphs in 64 KB

// Vector 0x66 before setup: somewhere else entirely.
constexpr uint16_t PREVIOUS_SEGMENT = 0x1234;
constexpr uint16_t PREVIOUS_OFFSET = 0x5678;

// Each test starts with vector 0x66 at a known earlier value and the INT 8 handler noted, so
// expect_nothing_hooked can tell whether anything was left behind.
class SetupTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        platform::memory::set_vector(0x66, PREVIOUS_SEGMENT, PREVIOUS_OFFSET);
        bios_handler = dos_getvect(8);
    }

    // The next 64 KB block DPMI would hand out: tells how many were taken.
    static uint16_t next_block() { return platform::memory::allocate_dos_block(BLOCK); }

    // After a failed setup or a removal, vector 0x66 and INT 8 are back as before and every flag
    // that setup raises is 0 again.
    void expect_nothing_hooked() {
        EXPECT_EQ(platform::memory::vector_segment(0x66), PREVIOUS_SEGMENT);
        EXPECT_EQ(platform::memory::vector_offset(0x66), PREVIOUS_OFFSET);
        EXPECT_EQ(dos_getvect(8), bios_handler);
        EXPECT_EQ(snd_int_added, 0);
        EXPECT_EQ(sound_driver_in, 0);
        EXPECT_EQ(timer_int_added, 0);
        EXPECT_EQ(SoundDriver, 0);
    }

    interrupt_handler bios_handler = nullptr;
};

} // namespace

TEST_F(SetupTest, SuccessfulSetupTakesEveryStepInOrder) {
    // Driver 2's file of 1000 bytes, loaded for three channels.
    write_driver(2, 1000);
    ASSERT_EQ(SetupSoundDriver(2, 3), 0);

    // One driver block, then one block per channel, 64 KB each.
    EXPECT_EQ(file_segment, first_free_segment);
    EXPECT_EQ(DriverAddress, first_free_segment * 16);
    for (int i = 0; i < 3; ++i) {
        // Each channel's block follows the driver's; channel 2 sits at first_free_segment + 3 ×
        // 0x1000 = first_free_segment + 0x3000.
        EXPECT_EQ(samp_segment[i], first_free_segment + (i + 1) * BLOCK) << "channel " << i;
        EXPECT_EQ(samp_address[i], samp_segment[i] * 16) << "channel " << i;
    }
    // Only three channels were asked for, so the fourth entry stays 0.
    EXPECT_EQ(samp_segment[3], 0);
    EXPECT_EQ(next_block(), first_free_segment + 4 * BLOCK);

    // The image's size is the tune offset, so the tune area starts right after the loaded driver.
    EXPECT_EQ(MusicFileOffset, 1000);
    EXPECT_EQ(TuneAddress, DriverAddress + 1000);
    EXPECT_EQ(old_int_segment, PREVIOUS_SEGMENT);
    EXPECT_EQ(old_int_offset, PREVIOUS_OFFSET);
    // INT 0x66 now enters the image at offset 2, where the entry bytes sit.
    EXPECT_EQ(platform::memory::vector_segment(0x66), file_segment);
    EXPECT_EQ(platform::memory::vector_offset(0x66), 2);

    // Card check (0), timer rate (2), playback rate (16) and channel count (23), as the failing
    // cases below name them; function 23 gets the count, 3, in AL.
    EXPECT_EQ(driver.functions(), (std::vector<int>{0, 2, 16, 23}));
    const auto& calls = driver.calls();
    EXPECT_EQ(calls[0].regs.h.cl, 0);
    EXPECT_EQ(calls[0].regs.h.ch, 0);
    EXPECT_EQ(calls[0].regs.w.dx, 0);
    EXPECT_EQ(calls[1].regs.w.cx, 17015);
    EXPECT_EQ(calls[2].regs.w.cx, 22050);
    EXPECT_EQ(calls[3].regs.h.al, 3);

    EXPECT_EQ(snd_int_added, 1);
    EXPECT_EQ(sound_driver_in, 1);
    EXPECT_EQ(timer_int_added, 1);
    EXPECT_EQ(SoundDriver, 1);
    // The tick handler takes over INT 8, and the handler it replaced is kept in oldint8.
    EXPECT_EQ(dos_getvect(8), &itick);
    EXPECT_EQ(oldint8, bios_handler);
    EXPECT_EQ(spool_driver, static_cast<uint32_t>(DriverAddress));
}

TEST_F(SetupTest, EachBlockIsExactly64KB) {
    // Room for exactly three blocks: the driver and two channels. Setup would fail if any block
    // were larger, and a fourth block would still fit if any were smaller.
    platform::memory::limit_free_paragraphs(3 * BLOCK);
    ASSERT_EQ(setup(0, 2), 0);
    EXPECT_EQ(next_block(), 0) << "three blocks of 0x1000 paragraphs took all there was";
}

// 65535 bytes is the largest image that loads; 65536 gives -3 below.
TEST_F(SetupTest, DriverImageIsLoadedWithNopEntryBytes) {
    const std::vector<uint8_t> image = scripted::Driver::image(65535);
    write_file(driver_name[0], image);
    ASSERT_EQ(SetupSoundDriver(0, 1), 0);
    EXPECT_EQ(MusicFileOffset, 65535);
    EXPECT_EQ(TuneAddress, DriverAddress + 65535);

    std::vector<uint8_t> expected = image;
    // The loaded copy differs from the file only in bytes 2 and 3, which become 0x90. Every setup
    // call sees them that way, and none of them loads ES.
    expected[2] = 0x90;
    expected[3] = 0x90;
    EXPECT_EQ(std::memcmp(linear(DriverAddress), expected.data(), expected.size()), 0);
    for (const scripted::Call& call : driver.calls()) {
        EXPECT_EQ(call.entry, (std::array<uint8_t, 2>{0x90, 0x90}))
            << "function " << +call.function;
        EXPECT_FALSE(call.es.has_value()) << "function " << +call.function;
    }
}

// The cases also pin down the order of setup's steps: driver block, file load (a failed load
// leaves one block taken), channel blocks, then the driver calls. Once the card has answered
// function 0, any later refusal is followed by a shutdown call (1).
TEST_F(SetupTest, EachFailingStepGivesItsCodeAndIsUndoneExactly) {
    struct Case {
        const char* what;
        size_t driver_size; // 0: no driver file
        int channels;
        uint32_t paragraphs;   // DPMI memory left; 0: no limit
        int refusing_function; // -1: the driver accepts everything
        int code;
        std::vector<int> functions;
        uint16_t blocks_taken;
    };
    const Case cases[] = {
        {"no memory for the driver", 1000, 1, BLOCK - 1, -1, -1, {}, 0},
        {"no memory for the second channel", 1000, 2, 2 * BLOCK + BLOCK - 1, -1, -2, {}, 2},
        {"driver file of 65536 bytes", 65536, 1, 0, -1, -3, {}, 1},
        {"driver file of 70000 bytes", 70000, 1, 0, -1, -3, {}, 1},
        {"no driver file", 0, 1, 0, -1, -4, {}, 1},
        {"card not found", 1000, 1, 0, 0, -6, {0}, 2},
        {"timer rate refused", 1000, 1, 0, 2, -7, {0, 2, 1}, 2},
        {"playback rate refused", 1000, 1, 0, 16, -8, {0, 2, 16, 1}, 2},
        {"channel count refused", 1000, 1, 0, 23, -9, {0, 2, 16, 23, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown then SetUp gives each case a fresh fixture, vector and memory.
        TearDown();
        SetUp();
        if (c.driver_size != 0) {
            write_driver(0, c.driver_size);
        }
        if (c.paragraphs != 0) {
            platform::memory::limit_free_paragraphs(c.paragraphs);
        }
        if (c.refusing_function >= 0) {
            // Answering AL = 1 makes that function refuse.
            driver.answer(static_cast<uint8_t>(c.refusing_function), 1);
        }

        EXPECT_EQ(SetupSoundDriver(0, c.channels), c.code);
        EXPECT_EQ(driver.functions(), c.functions);
        expect_nothing_hooked();
        // 0xA000 paragraphs (640 KB) lifts the case's limit so next_block can succeed;
        // blocks_taken counts blocks past first_free_segment, e.g. 2 when the driver block and one
        // channel block were taken.
        platform::memory::limit_free_paragraphs(0xA000);
        EXPECT_EQ(next_block(), first_free_segment + c.blocks_taken * BLOCK);
        // The tick never reaches the driver after a failed setup.
        platform::clock::advance_us(100000);
        EXPECT_EQ(driver.ticks(), 0);
    }
}

TEST_F(SetupTest, DriverNumbersAndChannelCountsOutsideTheTablesAreRefusedUntouched) {
    struct Case {
        int driverno, channels, code;
    };
    // Driver numbers -1, 6 and 1000 give -4. Channel counts 0, 5, -1 and 100 with a valid driver
    // give -9. Neither refusal calls the driver or takes memory.
    const Case cases[] = {{-1, 1, -4}, {6, 1, -4},  {1000, 2, -4}, {0, 0, -9},
                          {0, 5, -9},  {0, -1, -9}, {5, 100, -9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "driver " << c.driverno << ", " << c.channels << " channels");
        TearDown();
        SetUp();
        for (int d = 0; d < 6; ++d) {
            write_driver(d, 1000);
        }
        EXPECT_EQ(SetupSoundDriver(c.driverno, c.channels), c.code);
        EXPECT_TRUE(driver.calls().empty());
        expect_nothing_hooked();
        EXPECT_EQ(next_block(), first_free_segment) << "no memory was taken";
        // Nothing may use the refused count: every operation still refuses.
        EXPECT_EQ(GetFreeChannel(), -20);
        StopAllChannels();
        EXPECT_TRUE(driver.calls().empty());
    }
}

TEST_F(SetupTest, EveryCardLoadsItsOwnDriverFile) {
    for (int d = 0; d < 6; ++d) {
        SCOPED_TRACE(driver_name[d]);
        TearDown();
        SetUp();
        // A size of 500 + d bytes shows which card's file was loaded.
        write_driver(d, 500 + d);
        ASSERT_EQ(SetupSoundDriver(d, 1), 0);
        EXPECT_EQ(MusicFileOffset, 500 + d);
    }
}

// An installed player finds a card's driver file in its data directory when
// the current directory has none; the current directory's file wins.
TEST_F(SetupTest, DriverFileComesFromTheCurrentDirectoryElseTheInstalledOne) {
    struct Case {
        const char* what;
        size_t current_size;   // 0: none in the current directory
        size_t installed_size; // 0: none in the installed directory
        bool installed_known;  // driver_directory names that directory
        int code;
        int loaded;
    };
    const Case cases[] = {
        {"current directory only", 500, 0, true, 0, 500},
        {"installed directory only", 0, 700, true, 0, 700},
        {"both: the current directory wins", 500, 700, true, 0, 500},
        {"neither", 0, 0, true, -4, 0},
        {"no installed directory known", 0, 700, false, -4, 0},
        {"installed file too large", 0, 65536, true, -3, 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::filesystem::path installed = dir / "installed";
        std::filesystem::create_directory(installed);
        if (c.current_size != 0) {
            write_driver(2, c.current_size);
        }
        if (c.installed_size != 0) {
            const std::vector<uint8_t> image = scripted::Driver::image(c.installed_size);
            std::ofstream(installed / driver_name[2], std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()),
                       static_cast<std::streamsize>(image.size()));
        }
        if (c.installed_known) {
            driver_directory = installed.string();
        }
        EXPECT_EQ(SetupSoundDriver(2, 1), c.code);
        // A too-large installed file still leaves MusicFileOffset at its size, 65536, with -3;
        // when no file is found it stays 0.
        EXPECT_EQ(MusicFileOffset, c.loaded);
        EXPECT_EQ(SoundDriver, c.code == 0 ? 1 : 0);
        RemoveSoundDriver();
    }
}

TEST_F(SetupTest, PrintDriverSearchNamesTheFileAndWhereItWasLookedFor) {
    const std::string current = dir.string();
    struct Case {
        const char* what;
        int driverno;
        std::string installed;
        std::string printed;
    };
    // Driver 2 is looked for as gus0.bin and driver 5 as gm0.bin. An empty installed directory
    // leaves out the second place, and driver 6, outside the table, prints nothing.
    const Case cases[] = {
        {"current directory only", 2, "", "Looked for gus0.bin in " + current + "\n"},
        {"and the installed directory", 5, "/opt/tb/share/tonebench",
         "Looked for gm0.bin in " + current + " and in /opt/tb/share/tonebench\n"},
        {"no such card", 6, "/opt/tb/share/tonebench", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver_directory = c.installed;
        ::testing::internal::CaptureStdout();
        PrintDriverSearch(c.driverno);
        // Flushing pushes buffered output into the capture before it is read.
        fflush(stdout);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST_F(SetupTest, RemovalUndoesSetup) {
    ASSERT_EQ(setup(0, 2), 0);
    driver.clear_calls();
    // Removal makes only the shutdown call (1).
    EXPECT_EQ(RemoveSoundDriver(), 0);
    EXPECT_EQ(driver.functions(), (std::vector<int>{1}));
    expect_nothing_hooked();
    // Removing again finds nothing left to undo.
    driver.clear_calls();
    // The first removal cleared every flag, so the second removal makes no call.
    EXPECT_EQ(RemoveSoundDriver(), 0);
    EXPECT_TRUE(driver.calls().empty());
}

TEST_F(SetupTest, RemovalWithoutSetupDoesNothing) {
    EXPECT_EQ(RemoveSoundDriver(), 0);
    EXPECT_TRUE(driver.calls().empty());
    expect_nothing_hooked();
}

TEST_F(SetupTest, PrintSndErrorPrintsTheTextAndALineFeed) {
    const char* const texts[21] = {"",
                                   "Can't allocate memory for sound drivers",
                                   "Can't allocate memory for samples",
                                   "Driver file too large",
                                   "Can't load sound driver",
                                   "Can't set real mode interrupt vector.",
                                   "Sound card not found",
                                   "Can't set sound timer rate",
                                   "Can't set multi channel playback rate",
                                   "Invalid number of channels requested",
                                   "No channels free",
                                   "Can't load Sample file.",
                                   "Tune file too large.",
                                   "Can't load Tune file.",
                                   "Pitch calculation gave out-of-range value",
                                   "Can't play sample",
                                   "Sample file too large",
                                   "can't initialise tune 1",
                                   "can't initialise effect 1",
                                   "can't stop tune 1",
                                   "Sound driver not initialised"};
    EXPECT_STREQ(sound_errors[0], "OK");
    // Codes 0 to -20 index the table by -code; code 0 prints nothing even though sound_errors[0]
    // is "OK".
    for (int code = 0; code >= -20; --code) {
        ::testing::internal::CaptureStdout();
        PrintSndError(code);
        fflush(stdout);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, code == 0 ? std::string() : std::string(texts[-code]) + "\n")
            << "code " << code;
    }
}
