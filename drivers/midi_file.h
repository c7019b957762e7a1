// Reads a Standard MIDI File (format 0 or 1; running status, tempo changes,
// SMPTE or metrical division) into one list of channel messages in time
// order, each with its time in seconds from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace drivers {

struct MidiMessage {
    double time_s;
    uint8_t status; // 0x80 to 0xEF
    uint8_t data1;
    uint8_t data2; // 0 for the one-byte messages (program, channel pressure)
};

struct MidiTune {
    std::vector<MidiMessage> messages; // sorted by time_s
    double length_s = 0;               // time of the last event of any kind
};

// Reads at most `size` bytes; empty when they do not hold a valid file.
// Bytes after the last track (the rest of the tune area) are ignored.
std::optional<MidiTune> read_midi_file(const uint8_t* data, size_t size);

} // namespace drivers
