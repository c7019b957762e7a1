// The header at the start of a sample buffer (and of a sample file): three
// little-endian 32-bit offsets counted from the start of the buffer, then ten
// bytes the drivers leave alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace drivers {

constexpr size_t sample_header_size = 22;

struct SampleHeader {
    uint32_t data_start; // first sample byte
    uint32_t data_end;   // just past the last sample byte
    uint32_t loop_start; // where playing goes on after data_end; 0: no loop
};

SampleHeader read_sample_header(const uint8_t* bytes);
void write_sample_header(const SampleHeader& header, uint8_t* bytes);

// The play window of a header found `header_offset` bytes into a 64 KB
// buffer, or nothing when the header cannot be played without reading
// outside the buffer or spinning: the header itself, start and end must lie
// inside the buffer with start before end, and a loop must start before end.
// end stops at 0xFFFF, since a play position of 0xFFFF means idle.
std::optional<SampleHeader> playable_window(const uint8_t* buffer, uint32_t header_offset);

} // namespace drivers
