// Sample files for tests, written by hand so that they do not depend on the
// drivers' own header code: three little-endian 32-bit offsets (data start,
// data end, loop start; 0 for no loop), then ten bytes the drivers leave
// alone, then the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_helpers {

constexpr size_t sample_header_bytes = 22;

// Writes the three offsets over the first twelve bytes of `bytes`.
inline void put_sample_header(std::vector<uint8_t>& bytes, uint32_t data_start, uint32_t data_end,
                              uint32_t loop_start) {
    const uint32_t fields[3] = {data_start, data_end, loop_start};
    for (size_t f = 0; f < 3; ++f) {
        for (size_t i = 0; i < 4; ++i) {
            bytes.at(f * 4 + i) = static_cast<uint8_t>(fields[f] >> (8 * i));
        }
    }
}

// A sample file of `size` bytes whose data runs from the end of the header
// to the end of the file: the header, then `byte(i)` for each offset i of
// the data.
template <class Byte>
std::vector<uint8_t> sample_file_bytes(size_t size, uint32_t loop_start, Byte byte) {
    std::vector<uint8_t> bytes(size, 0);
    put_sample_header(bytes, sample_header_bytes, static_cast<uint32_t>(size), loop_start);
    for (size_t i = sample_header_bytes; i < size; ++i) {
        bytes[i] = byte(i);
    }
    return bytes;
}

} // namespace test_helpers
