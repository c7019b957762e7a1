/*
 * Writes a sample file as the header followed by the bytes unchanged, and turns float samples into
 * those bytes; the header's start, end and loop values are byte offsets in the whole file, so the
 * sample data begins right after the header.
 */
#include "sample_file.h"

#include "drivers/sample_header.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace tools {

bool write_sample_file(const std::string& path, const std::vector<uint8_t>& samples,
                       std::optional<uint32_t> loop_frame) {
    const uint32_t start = drivers::sample_header_size;
    std::vector<uint8_t> header(drivers::sample_header_size, 0);
    const uint32_t end = start + static_cast<uint32_t>(samples.size());
    // A loop frame of 5 becomes header size plus 5; with no loop frame, 0 is stored.
    const uint32_t loop = loop_frame ? start + *loop_frame : 0;
    drivers::write_sample_header({start, end, loop}, header.data());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(samples.size()));
    // The stream's failure state persists, so this is true only if opening, both writes and the
    // flush all succeeded.
    return static_cast<bool>(out.flush());
}

uint8_t to_u8(double sample) {
    // Clamping keeps the result within 1 to 255: -1 gives 1, 0 gives 128, 1 gives 255.
    const double scaled = std::round(std::clamp(sample, -1.0, 1.0) * 127.0) + 128.0;
    return static_cast<uint8_t>(scaled);
}

} // namespace tools
