/*
 * Implements the host test fixture. SetUp builds a new machine, zeroes the host's globals, resets
 * the scripted driver, and maps a fresh temporary directory as drive C, which it makes current.
 * TearDown stops any running spool first, then drops the machine and deletes the directory. Sample
 * files are filled from sample_byte with a header written over their start, and setup() writes a
 * 1000-byte driver image before calling SetupSoundDriver.
 */
#include "host_fixture.h"

#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "sample_bytes.h"
#include "temp_dir.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

#include <cstdlib>
#include <fstream>

namespace {

// Zeroes every program-wide host variable so that nothing from an earlier test or table row leaks
// into the next.
void zero_host_state() {
    InRegs = REGS{};
    OutRegs = REGS{};
    file_segment = 0;
    DriverAddress = 0;
    MusicFileOffset = 0;
    TuneAddress = 0;
    no_of_channels = 0;
    for (int i = 0; i < 4; ++i) {
        samp_segment[i] = 0;
        samp_address[i] = 0;
    }
    old_int_segment = 0;
    old_int_offset = 0;
    snd_int_added = 0;
    sound_driver_in = 0;
    SoundDriver = 0;
    driver_directory.clear();
    timer_int_added = 0;
    oldint8 = nullptr;
    tick = 0;
    spool_state = 0;
    spool_channel = 0;
    spool_volume = 0;
    spool_pan = 0;
    spool_handle = 0;
    spool_buffer = 0;
    spool_segment = 0;
    spool_driver = 0;
    spool_start = 0;
    spool_left = 0;
    spool_offset = 0;
    spool_loop = 0;
    spool_loop_length = 0;
    spool_at_end = 0;
}

} // namespace

uint8_t sample_byte(uint32_t file_offset) {
    // Values run from 1 to 251: offset 250 gives 251 and offset 251 gives 1.
    return static_cast<uint8_t>(file_offset % 251 + 1);
}

std::vector<uint8_t> sample_file(uint32_t data_start, uint32_t data_end, uint32_t loop_start,
                                 uint32_t file_size) {
    std::vector<uint8_t> bytes(file_size);
    for (uint32_t i = 0; i < file_size; ++i) {
        bytes[i] = sample_byte(i);
    }
    // The header is written after the fill, so it replaces the first bytes.
    test_helpers::put_sample_header(bytes, data_start, data_end, loop_start);
    return bytes;
}

void HostTest::SetUp() {
    machine.emplace(platform::Backends::for_tests());
    zero_host_state();
    driver.reset();
    dir = test_helpers::make_temp_dir("soundhost-");
    platform::drives::map('C', dir.string());
    unsigned drives = 0;
    // Drive number 3 is C, counting A as 1.
    dos_setdrive(3, &drives);
}

void HostTest::TearDown() {
    // A spool a test left running gives its file back; whatever else it
    // left hooked goes with the machine.
    stop_spool();
    machine.reset();
    std::filesystem::remove_all(dir);
}

void HostTest::write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void HostTest::write_driver(int driverno, size_t size) {
    write_file(driver_name[driverno], scripted::Driver::image(size));
}

int HostTest::setup(int driverno, int channels) {
    write_driver(driverno, 1000);
    return SetupSoundDriver(driverno, channels);
}

bool HostTest::released(uint16_t handle) {
    // An equal number means DOS reused it for the current spool file; otherwise a failing
    // dos_close shows the handle is already closed.
    return handle == spool_handle || dos_close(handle) != 0;
}
