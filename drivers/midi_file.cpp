/*
 * Parses a Standard MIDI File with a bounds-checked Reader, decodes each track chunk into
 * TimedEvents on one shared list, then sorts that list by tick and order and turns ticks into
 * seconds. Tempo changes from every track go onto the same list, so in a format 1 file a tempo
 * event in one track sets the speed of all tracks from its tick on. End-of-track markers carry
 * status 0: they only stretch the tune's length and never become messages.
 */
#include "midi_file.h"

#include <algorithm>

namespace drivers {

namespace {

constexpr uint32_t default_tempo_us = 500000; // 120 beats a minute

// One event on the merged time line: a channel message or a tempo change.
struct TimedEvent {
    uint64_t tick;
    uint64_t order; // track, then position in the track: keeps ties stable
    bool is_tempo;
    uint32_t tempo_us;
    MidiMessage message;
};

// be, skip and tag check the bytes left before moving, so when they fail the position stays put;
// byte and vlq move on one byte at a time, so a failed vlq has already used up what it read.
class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t left() const { return size_ - at_; }
    size_t at() const { return at_; }
    bool byte(uint8_t& out) {
        if (at_ >= size_) {
            return false;
        }
        out = data_[at_++];
        return true;
    }
    bool peek(uint8_t& out) const {
        if (at_ >= size_) {
            return false;
        }
        out = data_[at_];
        return true;
    }
    bool be(size_t bytes, uint32_t& out) {
        if (left() < bytes) {
            return false;
        }
        out = 0;
        for (size_t i = 0; i < bytes; ++i) {
            out = out << 8 | data_[at_++];
        }
        return true;
    }
    // A variable-length quantity: at most four bytes.
    bool vlq(uint32_t& out) {
        out = 0;
        // Seven bits come from each byte, so four bytes give at most 28 bits. A fourth byte that
        // still has its high bit set fails. For example, 0x81 0x00 gives 128.
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b)) {
                return false;
            }
            out = out << 7 | (b & 0x7F);
            if (!(b & 0x80)) {
                return true;
            }
        }
        return false;
    }
    bool skip(size_t bytes) {
        if (left() < bytes) {
            return false;
        }
        at_ += bytes;
        return true;
    }
    bool tag(const char* name) {
        if (left() < 4 || !std::equal(name, name + 4, data_ + at_)) {
            return false;
        }
        at_ += 4;
        return true;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Program change (0xC_) and channel pressure (0xD_) carry one data byte; every other channel
// message carries two.
unsigned data_bytes(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// The Reader is taken by value and covers only this chunk's bytes, so no event can read into the
// next chunk.
bool read_track(Reader track, uint32_t track_no, std::vector<TimedEvent>& events) {
    uint64_t tick = 0;
    // 0 means there is no running status. A data byte in the status position is then an error.
    uint8_t running = 0;
    uint64_t order = uint64_t{track_no} << 32;
    while (track.left() > 0) {
        uint32_t delta;
        if (!track.vlq(delta)) {
            return false;
        }
        tick += delta;
        uint8_t first;
        if (!track.peek(first)) {
            return false;
        }
        uint8_t status = running;
        // The status byte is used up only when its high bit is set. Otherwise the peeked byte is
        // the first data byte under running status.
        if (first & 0x80) {
            track.byte(status);
        } else if (running == 0) {
            return false;
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            // The length is checked against the bytes left, so the be and skip calls below cannot
            // fail.
            if (!track.byte(type) || !track.vlq(length) || track.left() < length) {
                return false;
            }
            if (type == 0x2F) {
                // The rest of the chunk after end of track is ignored.
                events.push_back({tick, order++, false, 0, {0, 0, 0, 0}});
                return true;
            }
            if (type == 0x51 && length == 3) {
                uint32_t tempo = 0;
                track.be(3, tempo);
                // A zero tempo is dropped, because it would stop time.
                if (tempo != 0) {
                    events.push_back({tick, order++, true, tempo, {0, 0, 0, 0}});
                }
            } else {
                track.skip(length);
            }
            // Meta and SysEx events cancel running status.
            running = 0;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!track.vlq(length) || !track.skip(length)) {
                return false;
            }
            running = 0;
        } else if (status >= 0xF0) {
            // Any other 0xF_ status (system common or real-time) rejects the whole file.
            return false;
        } else {
            uint8_t d[2] = {0, 0};
            for (unsigned i = 0; i < data_bytes(status); ++i) {
                if (!track.byte(d[i]) || (d[i] & 0x80)) {
                    return false;
                }
            }
            running = status;
            events.push_back({tick, order++, false, 0, {0, status, d[0], d[1]}});
        }
    }
    // A track without its end-of-track event still plays what it holds.
    return true;
}

} // namespace

std::optional<MidiTune> read_midi_file(const uint8_t* data, size_t size) {
    Reader file(data, size);
    uint32_t header_length, format, tracks, division;
    if (!file.tag("MThd") || !file.be(4, header_length) || header_length < 6 ||
        !file.be(2, format) || !file.be(2, tracks) || !file.be(2, division) ||
        !file.skip(header_length - 6)) {
        return std::nullopt;
    }
    // Format 2 is refused, and format 0 must hold exactly one track.
    if (format > 1 || tracks == 0 || (format == 0 && tracks != 1) || division == 0) {
        return std::nullopt;
    }

    // Seconds per tick: metrical division counts ticks per quarter note (the
    // tempo gives the quarter note); SMPTE division counts frames a second
    // and ticks a frame, and ignores tempo.
    const bool smpte = division & 0x8000;
    double smpte_tick_s = 0;
    if (smpte) {
        // The high byte holds minus the frame rate in two's complement and the low byte holds
        // ticks a frame. For example, 0xE728 gives 256 - 231 = 25 frames and 40 ticks, so 1/1000 s
        // a tick. 29 stands for 29.97.
        const int frames = 256 - static_cast<int>(division >> 8);
        const int ticks = static_cast<int>(division & 0xFF);
        if (ticks == 0 || (frames != 24 && frames != 25 && frames != 29 && frames != 30)) {
            return std::nullopt;
        }
        smpte_tick_s = 1.0 / ((frames == 29 ? 29.97 : frames) * ticks);
    }

    std::vector<TimedEvent> events;
    uint32_t found = 0;
    // A chunk tagged other than MTrk is passed over whole by its length. Eight bytes left
    // guarantee that the tag skip and the length read succeed.
    while (found < tracks && file.left() >= 8) {
        const bool is_track = file.tag("MTrk");
        if (!is_track) {
            file.skip(4);
        }
        uint32_t length = 0;
        file.be(4, length);
        if (file.left() < length) {
            return std::nullopt;
        }
        if (is_track) {
            if (!read_track(Reader(data + file.at(), length), found, events)) {
                return std::nullopt;
            }
            ++found;
        }
        file.skip(length);
    }
    // Fewer track chunks than the header counts make the file invalid.
    if (found != tracks) {
        return std::nullopt;
    }

    // Every order value is distinct, so same-tick events keep track and file order without a
    // stable sort.
    std::sort(events.begin(), events.end(), [](const TimedEvent& a, const TimedEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    MidiTune tune;
    uint64_t last_tick = 0;
    double time_s = 0;
    uint32_t tempo_us = default_tempo_us;
    for (const TimedEvent& e : events) {
        // The tempo in force before this event times the gap up to it, so a tempo change affects
        // only later ticks. At 480 ticks a quarter and 500000 µs, a tick is about 1.04 ms and 960
        // ticks make 1 s.
        const double tick_s = smpte ? smpte_tick_s : tempo_us / 1e6 / division;
        time_s += double(e.tick - last_tick) * tick_s;
        last_tick = e.tick;
        if (e.is_tempo) {
            tempo_us = e.tempo_us;
        } else if (e.message.status != 0) {
            MidiMessage m = e.message;
            m.time_s = time_s;
            tune.messages.push_back(m);
        }
        // Every event moves the length on, including tempo changes and end of track.
        tune.length_s = time_s;
    }
    return tune;
}

} // namespace drivers
