// Builds small Standard MIDI Files for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace midi_builder {

inline void append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

// Big-endian, as chunk lengths in a Standard MIDI File are: 6 becomes 00 00 00 06.
inline void be32(std::vector<uint8_t>& out, uint32_t v) {
    append(out, {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// MThd with its fixed length 6, then format, track count and division, each a big-endian 16-bit
// value.
inline std::vector<uint8_t> header(uint16_t format, uint16_t tracks, uint16_t division) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    append(out, {uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks),
                 uint8_t(division >> 8), uint8_t(division)});
    return out;
}

// A track chunk around `events` (delta times included), as given.
inline void track(std::vector<uint8_t>& file, const std::vector<uint8_t>& events) {
    append(file, {'M', 'T', 'r', 'k'});
    // The chunk length counts the event bytes only, not the 8 bytes of chunk type and length.
    be32(file, static_cast<uint32_t>(events.size()));
    file.insert(file.end(), events.begin(), events.end());
}

inline std::vector<uint8_t> file(uint16_t format, uint16_t division,
                                 std::initializer_list<std::vector<uint8_t>> tracks) {
    // The header's track count is taken from the list, so it matches the chunks written; a file
    // that needs a mismatch is built from header() directly.
    auto out = header(format, static_cast<uint16_t>(tracks.size()), division);
    for (const auto& t : tracks) {
        track(out, t);
    }
    return out;
}

} // namespace midi_builder
