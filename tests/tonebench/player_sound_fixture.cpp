/*
 * Helpers and a fixture for player tests that play sound. SetUp makes a temporary directory and
 * writes the first card's driver image into it as sbl0.bin. It makes that directory the current
 * drive D:, puts the recorder in front of the card once per process, and sets up driver 0.
 * TearDown stops the channels and removes the driver before it deletes the directory.
 */
#include "player_sound_fixture.h"

#include "drivers/driver_image.h"
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "sample_bytes.h"
#include "temp_dir.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void write_sample(const std::string& path, size_t size, uint32_t loop_start) {
    // Sample byte i is 128 + (i / 64) % 64, so it rises by one every 64 bytes from 128 to 191 and
    // then wraps; i = 130 gives 130.
    write_bytes(path, test_helpers::sample_file_bytes(size, loop_start, [](size_t i) {
                    return static_cast<uint8_t>(128 + (i / 64) % 64);
                }));
}

bool process_has_open(const std::string& path) {
    std::error_code error;
    // With the error_code overload, a missing /proc/self/fd gives an empty walk and false, not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        // A link that cannot be read yields an empty path, and the match is exact, so `path` must
        // be spelled as the descriptor's link target.
        if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
            return true;
        }
    }
    return false;
}

std::vector<DriverCall> calls_of(int function) {
    std::vector<DriverCall> found;
    for (const DriverCall& call : driver_calls()) {
        if (call.function == function) {
            found.push_back(call);
        }
    }
    return found;
}

void PlayerSound::SetUp() {
    PlayerState::SetUp();
    dir = test_helpers::make_temp_dir("player_test_").string();
    write_bytes(path("sbl0.bin"), drivers::build_image(drivers::cards[0]));
    platform::drives::map('D', dir);
    unsigned drives = 0;
    // 4 is D: in DOS's numbering, where A: is 1.
    dos_setdrive(4, &drives);
    // The recorder stays in front of the cards for the rest of the run:
    // the cards' own registrations would not come back after it.
    static const std::vector<platform::Registration> recording = record_driver_calls();
    ASSERT_EQ(SetupSoundDriver(0, channels), 0);
    // Clearing after setup leaves each test only the calls it causes itself.
    clear_driver_calls();
}

void PlayerSound::TearDown() {
    StopAllChannels();
    RemoveSoundDriver();
    std::filesystem::remove_all(dir);
}

void PlayerSound::list_files() {
    filemax1 = getdir("*.u8", 0);
    // The .u8 names fill the table from index 0 and the sb*.snd names follow from filemax1, so
    // filemax is the total; 7 and 3 names give filemax1 = 7, filemax = 10 and linemax = 2.
    filemax = getdir("sb*.snd", filemax1);
    linemax = filemax / 5;
    sortdir(0, filemax1);
    sortdir(filemax1, filemax - filemax1);
    prtdir(0);
    todmfcur();
}
