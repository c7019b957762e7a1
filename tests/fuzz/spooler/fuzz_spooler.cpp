// Random sample files through the disk spooler, with a random play position
// script: the first byte is the number of positions, then one 16-bit
// little-endian position per poll, then the sample file itself. Whatever
// the file says, the spooler writes only inside its ring, keeps its state
// within the table and ends every spool cleanly.
#include "platform/clock.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "scripted_driver.h"
#include "tonebench/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint8_t UNTOUCHED = 0xEE;
// Caps the poll script: a first byte of 200 still gives at most 16 positions, so the script takes
// at most 1 + 2 * 16 = 33 input bytes.
constexpr size_t MAX_POLLS = 16;

// Built once and shared by all inputs: a test machine, the scripted driver installed behind vector
// 0x66, the spooler initialised, and a temporary directory serving as drive C:.
struct Machine {
    platform::Machine platform_machine{platform::Backends::for_tests()};
    scripted::Driver driver;
    std::filesystem::path dir;
    std::string file;
    uint32_t buffer = 0;

    Machine() {
        // Two blocks of 0x1000 paragraphs, 0x1000 * 16 = 64 KB each: one for the driver image, one
        // for the sample buffer the spooler fills.
        const uint16_t driver_segment = platform::memory::allocate_dos_block(0x1000);
        const uint16_t buffer_segment = platform::memory::allocate_dos_block(0x1000);
        const std::vector<uint8_t> image = scripted::Driver::image(1000);
        // The image is in place before vector 0x66 points at it and before initspool gets its
        // linear address.
        std::memcpy(linear(driver_segment * 16u), image.data(), image.size());
        platform::memory::set_vector(0x66, driver_segment, 2);
        initspool(driver_segment * 16u);
        buffer = buffer_segment * 16u;

        std::string pattern =
            (std::filesystem::temp_directory_path() / "spoolfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir = pattern;
        file = (dir / "fuzz.u8").string();
        platform::drives::map('C', dir.string());
        unsigned drives = 0;
        // With DOS drive numbering starting at 1 for A:, 3 makes C: current, so the bare name
        // "fuzz.u8" given to spool_samp finds the file written into dir.
        dos_setdrive(3, &drives);
    }
    ~Machine() { std::filesystem::remove_all(dir); }
};

Machine& machine() {
    static Machine instance;
    return instance;
}

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Past the ring the buffer is never written.
void check_rest_untouched(const uint8_t* ring) {
    // Fill byte for the whole 64 KB buffer before each input; every byte from SPOOL_RING_END on is
    // compared against it, so a single stray write past the ring fails the run.
    static const std::vector<uint8_t> untouched(0x10000 - SPOOL_RING_END, UNTOUCHED);
    check(std::memcmp(ring + SPOOL_RING_END, untouched.data(), untouched.size()) == 0);
}

void check_spooler(const uint8_t* ring) {
    check(spool_state <= 4);
    if (spool_state != 0) {
        check(spool_offset <= SPOOL_RING_END);
        // While a spool runs, bytes 4..7 of the ring must read 0x2016 little-endian (8214) and
        // bytes 8..11 must read 22, whatever the file said.
        check(ring[4] == 0x16 && ring[5] == 0x20 && ring[6] == 0 && ring[7] == 0);
        check(ring[8] == 22 && ring[9] == 0 && ring[10] == 0 && ring[11] == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine& m = machine();
    if (size == 0) {
        return 0;
    }
    const size_t polls = std::min<size_t>(data[0], MAX_POLLS);
    // Example: data[0] = 3 with only 4 bytes in all gives script_end 4 and one position from bytes
    // 1 and 2; a lone odd byte is dropped.
    const size_t script_end = std::min(size, 1 + 2 * polls);
    std::vector<uint16_t> positions;
    for (size_t i = 1; i + 1 < script_end; i += 2) {
        positions.push_back(static_cast<uint16_t>(data[i] | data[i + 1] << 8));
    }

    FILE* out = std::fopen(m.file.c_str(), "wb");
    check(out != nullptr);
    std::fwrite(data + script_end, 1, size - script_end, out);
    std::fclose(out);

    uint8_t* ring = linear(m.buffer);
    std::memset(ring, UNTOUCHED, 0x10000);
    m.driver.reset();

    const int started = spool_samp("fuzz.u8", m.buffer, 0, 127, 64);
    check(started == 0 || started == -11);
    check((started == 0) == (spool_state == 2));
    check_spooler(ring);
    for (const uint16_t position : positions) {
        m.driver.set_position(0, position);
        const int result = update_spool();
        check(result == 0 || result == -11);
        check_spooler(ring);
    }
    stop_spool();
    check(spool_state == 0);
    check_rest_untouched(ring);
    return 0;
}
