// The demo samples, made from nothing but arithmetic: unsigned 8-bit mono
// bytes at 22050 Hz, ready for write_sample_file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct DemoSample {
    std::string file_name; // an 8.3 name
    std::vector<uint8_t> bytes;
    std::optional<uint32_t> loop_frame;
};

// A tone, a chord, a noise drum, a looping organ note, and a melody of
// several seconds too large for one 64 KB channel buffer.
std::vector<DemoSample> demo_samples();

} // namespace tools
