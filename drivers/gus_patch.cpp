/*
 * Parses a GUS patch file into its samples. read_gus_patch_file reads the whole file into memory.
 * read_gus_patch then walks the sample records that follow the fixed patch, instrument and
 * first-layer headers, handing each 96-byte header and its wave data to read_sample. Any malformed
 * record rejects the whole patch.
 */
#include "gus_patch.h"

#include <cstring>
#include <fstream>

namespace drivers {

namespace {

constexpr size_t header_size = 129;
constexpr size_t instrument_size = 63;
constexpr size_t layer_size = 47;
constexpr size_t sample_header_size = 96;
constexpr size_t first_layer_at = header_size + instrument_size;
constexpr size_t first_sample_at = first_layer_at + layer_size;

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool valid_header(const uint8_t* data) {
    return (std::memcmp(data, "GF1PATCH110\0", 12) == 0 ||
            std::memcmp(data, "GF1PATCH100\0", 12) == 0) &&
           std::memcmp(data + 12, "ID#000002\0", 10) == 0;
}

// One sample: `h` is its 96-byte header, `wave` its `bytes` of data.
std::optional<GusSample> read_sample(const uint8_t* h, const uint8_t* wave, uint32_t bytes) {
    GusSample s;
    s.modes = h[55];
    const bool wide = s.modes & kGus16Bit;
    // 16-bit data needs an even byte count, because length is counted in frames.
    if (wide && bytes % 2 != 0) {
        return std::nullopt;
    }
    s.length = wide ? bytes / 2 : bytes;
    if (s.length == 0) {
        return std::nullopt;
    }
    const uint32_t loop_start_bytes = u32(h + 12);
    const uint32_t loop_end_bytes = u32(h + 16);
    if (loop_start_bytes > loop_end_bytes || loop_end_bytes > bytes) {
        return std::nullopt;
    }
    const uint32_t shift = wide ? 1 : 0;
    // Loop points become 1/16-frame fixed point: the frame index is shifted left by 4, and the
    // fraction nibble comes from h[7] (low nibble for the start, high nibble for the end). A
    // 16-bit loop start at byte 200 is frame 100, so it becomes 1600 plus the fraction.
    s.loop_start = (loop_start_bytes >> shift) << 4 | (h[7] & 0x0F);
    s.loop_end = (loop_end_bytes >> shift) << 4 | h[7] >> 4;
    // A loop of no length cannot repeat; such a sample plays once.
    if (s.loop_end <= s.loop_start || s.loop_end > s.length << 4) {
        s.modes &= static_cast<uint8_t>(~(kGusLooping | kGusBidirectional | kGusBackward));
    }
    s.rate_hz = u16(h + 20);
    s.low_mhz = u32(h + 22);
    s.high_mhz = u32(h + 26);
    s.root_mhz = u32(h + 30);
    if (s.rate_hz == 0 || s.root_mhz == 0 || s.low_mhz > s.high_mhz) {
        return std::nullopt;
    }
    s.balance = h[36] & 0x0F;
    std::memcpy(s.envelope_rates.data(), h + 37, 6);
    std::memcpy(s.envelope_offsets.data(), h + 43, 6);
    s.tremolo = {h[49], h[50], h[51]};
    s.vibrato = {h[52], h[53], h[54]};
    s.scale_note = u16(h + 56);
    s.scale_factor = u16(h + 58);
    if (s.scale_note > 127 || s.scale_factor > 2048) {
        return std::nullopt;
    }

    s.frames.resize(s.length + 1);
    const bool is_unsigned = s.modes & kGusUnsigned;
    for (size_t i = 0; i < s.length; ++i) {
        // 8-bit values are widened into the top byte. For unsigned data, the sign-bit flip maps
        // the midpoint 0x80 (0x8000 once widened) to 0.
        int value = wide ? static_cast<int>(u16(wave + 2 * i)) : wave[i] << 8;
        if (is_unsigned) {
            value ^= 0x8000;
        }
        s.frames[i] = static_cast<int16_t>(static_cast<uint16_t>(value));
    }
    // One extra frame repeats the last, so frames[length] can be read and holds the final value.
    s.frames[s.length] = s.frames[s.length - 1];
    return s;
}

} // namespace

std::optional<GusPatch> read_gus_patch(const uint8_t* data, size_t size) {
    if (size < first_sample_at || !valid_header(data)) {
        return std::nullopt;
    }
    // The three counts come from the patch, instrument and first-layer headers. Only the sample
    // count drives the loop below, and only the first layer's samples are read.
    const unsigned instruments = data[82];
    const unsigned layers = data[header_size + 22];
    const unsigned samples = data[first_layer_at + 6];
    if (instruments == 0 || layers == 0 || samples == 0) {
        return std::nullopt;
    }
    GusPatch patch;
    size_t at = first_sample_at;
    for (unsigned i = 0; i < samples; ++i) {
        // at never passes size, so this subtraction cannot wrap.
        if (size - at < sample_header_size) {
            return std::nullopt;
        }
        const uint8_t* h = data + at;
        const uint32_t bytes = u32(h + 8);
        at += sample_header_size;
        if (size - at < bytes) {
            return std::nullopt;
        }
        auto sample = read_sample(h, data + at, bytes);
        if (!sample) {
            return std::nullopt;
        }
        patch.samples.push_back(std::move(*sample));
        at += bytes;
    }
    return patch;
}

std::optional<GusPatch> read_gus_patch_file(const std::string& path) {
    // The file is opened at its end so that tellg gives its size; an empty or unreadable file
    // yields nullopt.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return std::nullopt;
    }
    return read_gus_patch(bytes.data(), bytes.size());
}

} // namespace drivers
