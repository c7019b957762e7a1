// Writes a sample file: the 22-byte header, then unsigned 8-bit mono bytes
// at 22050 Hz.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// `loop_frame`: the byte of `samples` at which playing goes on after the
// end; none for a sample that plays once. False when the file cannot be
// written.
bool write_sample_file(const std::string& path, const std::vector<uint8_t>& samples,
                       std::optional<uint32_t> loop_frame);

// A sample in [-1, 1] as an unsigned 8-bit byte, 128 the silence.
uint8_t to_u8(double sample);

} // namespace tools
