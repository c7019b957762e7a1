/*
 * Reads and writes the header's three offsets byte by byte in little-endian order, whatever the
 * host's byte order, and checks any header found inside a 64 KB buffer before it is played.
 */
#include "sample_header.h"

namespace drivers {

namespace {

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void write_le32(uint32_t value, uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

constexpr uint32_t buffer_size = 0x10000;
constexpr uint32_t idle_position = 0xFFFF;

} // namespace

SampleHeader read_sample_header(const uint8_t* bytes) {
    return {read_le32(bytes), read_le32(bytes + 4), read_le32(bytes + 8)};
}

void write_sample_header(const SampleHeader& header, uint8_t* bytes) {
    write_le32(header.data_start, bytes);
    write_le32(header.data_end, bytes + 4);
    write_le32(header.loop_start, bytes + 8);
}

std::optional<SampleHeader> playable_window(const uint8_t* buffer, uint32_t header_offset) {
    // The check subtracts rather than adding, so a huge offset cannot wrap past the limit. The
    // largest allowed offset is 65536 - 22 = 65514, whose header ends at byte 65535.
    if (header_offset > buffer_size - sample_header_size) {
        return std::nullopt;
    }
    const SampleHeader h = read_sample_header(buffer + header_offset);
    // An end of exactly 0xFFFF passes. An empty window (start equal to end) is refused.
    if (h.data_end > idle_position || h.data_start >= h.data_end) {
        return std::nullopt;
    }
    // A loop_start of 0 means no loop, so it skips the loop check.
    if (h.loop_start != 0 && h.loop_start >= h.data_end) {
        return std::nullopt;
    }
    return h;
}

} // namespace drivers
