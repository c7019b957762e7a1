/*
 * Builds each demo tune as the bytes of a format 1 Standard MIDI File. A tune function fills a
 * Tune with its title, bar count, tempo changes, start-up System Exclusive messages and Parts,
 * using line, rhythm, chords and arpeggios to turn bar numbers and sixteenths into Notes in ticks.
 * write_tune then gives conductor track 0 the title, tempos and System Exclusive messages, gives
 * each Part a Track of its own, and joins the header with every track's chunk. A Track encodes
 * events as they arrive, keeping the current tick and running status between calls, so events must
 * reach it in time order and chunk comes last. demo_tune picks the tune for a card.
 */
#include "demo_tune.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tools {

namespace {

// Ticks per quarter note, written into the header as the file's division, so every tick count
// below is measured against it.
constexpr int quarter = 480;

// A note in absolute ticks: it sounds for length ticks before its note-off, and key and velocity
// are the MIDI data bytes.
struct Note {
    int start; // in ticks from the start of the tune
    int length;
    uint8_t key;
    uint8_t velocity;
};

// One track being written: events in time order, running status used
// wherever the status repeats.
class Track {
  public:
    // Writes the delta time since the previous event, then moves to `tick`. Deltas are differences
    // from now_, so ticks must not go backwards from one call to the next; notes sorts its edges
    // and chunk takes the later of end_tick and now_ for this reason.
    void at(int tick) {
        delta(tick - now_);
        now_ = tick;
    }
    // Leaves out the status byte when it equals the last one written (running status). Program
    // change carries one data byte, hence two_bytes false. Example: three note-ons on channel 0
    // write 0x90 once, then only key and velocity pairs.
    void channel_event(int tick, uint8_t status, uint8_t d1, uint8_t d2, bool two_bytes) {
        at(tick);
        if (status != running_) {
            bytes_.push_back(status);
        }
        running_ = status;
        bytes_.push_back(d1);
        if (two_bytes) {
            bytes_.push_back(d2);
        }
    }
    // Writes 0xFF, the type, the data length as a variable-length quantity, and the data. A meta
    // event cancels running status in a Standard MIDI File, so running_ is cleared and the next
    // channel event writes its status again; 0 never matches a status byte, whose top bit is set.
    void meta(int tick, uint8_t type, const std::vector<uint8_t>& data) {
        at(tick);
        bytes_.push_back(0xFF);
        bytes_.push_back(type);
        delta(static_cast<int>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        running_ = 0;
    }
    // A System Exclusive message: `data` is what follows the 0xF0, its
    // closing 0xF7 included.
    void sysex(int tick, const std::vector<uint8_t>& data) {
        // As with meta, the length counts everything after 0xF0, the closing 0xF7 included, and
        // running status is cancelled afterwards.
        at(tick);
        bytes_.push_back(0xF0);
        delta(static_cast<int>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        running_ = 0;
    }
    // Meta type 0x51 holds microseconds per quarter note as three big-endian bytes; only the low
    // 24 bits are kept. Example: 400000 is 0x061A80 and writes 06 1A 80, 150 quarters a minute.
    void tempo(int tick, uint32_t us_per_quarter) {
        meta(
            tick, 0x51,
            {uint8_t(us_per_quarter >> 16), uint8_t(us_per_quarter >> 8), uint8_t(us_per_quarter)});
    }
    // Meta type 0x03, the track name, at tick 0; write_tune calls it first on each track, while
    // now_ is still 0.
    void name(const std::string& text) {
        meta(0, 0x03, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Notes as note-on with velocity 0 for the off, so running status holds.
    void notes(uint8_t channel, std::vector<Note> list) {
        // Each note becomes two edges: an on at its start and a velocity-0 on at its end. All of
        // them carry status 0x90 | channel, so the whole list shares one status byte.
        struct Edge {
            int tick;
            uint8_t key;
            uint8_t velocity;
        };
        std::vector<Edge> edges;
        for (const Note& n : list) {
            edges.push_back({n.start, n.key, n.velocity});
            edges.push_back({n.start + n.length, n.key, 0});
        }
        // Sorts by tick, and within a tick puts velocity 0 first, so a key that ends where the
        // next note on it starts is released before it is struck again. stable_sort keeps list
        // order among equal edges.
        std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.velocity < b.velocity;
        });
        for (const Edge& e : edges) {
            channel_event(e.tick, uint8_t(0x90 | channel), e.key, e.velocity, true);
        }
    }
    // Closes the track with the end-of-track meta event (0x2F) at end_tick, or at the last event
    // if that is later. It then prefixes the 'MTrk' tag and the body length as four big-endian
    // bytes. It appends to bytes_, so it is called once per track, after all of that track's
    // events.
    std::vector<uint8_t> chunk(int end_tick) {
        meta(std::max(end_tick, now_), 0x2F, {});
        std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
        const auto size = static_cast<uint32_t>(bytes_.size());
        for (int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(uint8_t(size >> shift));
        }
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        return out;
    }

  private:
    // Writes a MIDI variable-length quantity: seven bits a byte, most significant group first,
    // with the top bit set on every byte but the last. buf collects the groups from the low end
    // and is emptied backwards. Example: 480 is 3·128 + 96, so buf holds 0x60, 0x83 and the bytes
    // written are 0x83 0x60. Its four slots hold values below 2^28.
    void delta(int value) {
        uint32_t v = static_cast<uint32_t>(value);
        uint8_t buf[4];
        int n = 0;
        buf[n++] = v & 0x7F;
        while (v >>= 7) {
            buf[n++] = uint8_t(0x80 | (v & 0x7F));
        }
        while (n > 0) {
            bytes_.push_back(buf[--n]);
        }
    }

    // bytes_ is the track body without its chunk header; now_ is the tick of the last event
    // written; running_ is the last status channel_event wrote, reset to 0 by meta and sysex.
    std::vector<uint8_t> bytes_;
    int now_ = 0;
    uint8_t running_ = 0;
};

// In 4/4, a bar is 1920 ticks and a sixteenth is 120.
constexpr int bar = 4 * quarter;
constexpr int step = quarter / 4; // a sixteenth

// A part: one channel, its sounds set at the start, its notes.
struct Part {
    // channel is 0-based, so 9 is MIDI's rhythm channel 10. program, volume, pan, reverb and
    // chorus are 0–127 values sent at tick 0. bank is sent only when nonzero.
    std::string name;
    uint8_t channel;
    uint8_t program;
    uint8_t volume;
    uint8_t pan;
    std::vector<Note> notes;
    uint8_t bank = 0; // controller 0, for a variation sound
    uint8_t reverb = 40;
    uint8_t chorus = 0;
};

// A tempo change at an absolute tick, in microseconds per quarter note.
struct Tempo {
    int tick;
    uint32_t us_per_quarter;
};

// bars sets the length: every track ends at bars × 1920 ticks, or later if an event runs past
// that.
struct Tune {
    std::string title;
    int bars;
    std::vector<Tempo> tempos;
    std::vector<std::vector<uint8_t>> sysex; // at the start, before the parts
    std::vector<Part> parts;
};

// Track 0 is the conductor track and takes only the title, tempos and System Exclusive messages.
// Track i + 1 belongs to part i.
std::vector<uint8_t> write_tune(const Tune& tune) {
    const int end = tune.bars * bar;
    std::vector<Track> tracks(1 + tune.parts.size());
    Track& conductor = tracks[0];
    conductor.name(tune.title);
    for (const Tempo& t : tune.tempos) {
        conductor.tempo(t.tick, t.us_per_quarter);
    }
    for (const auto& message : tune.sysex) {
        conductor.sysex(0, message);
    }
    for (size_t i = 0; i < tune.parts.size(); ++i) {
        const Part& p = tune.parts[i];
        Track& t = tracks[i + 1];
        t.name(p.name);
        const auto control = uint8_t(0xB0 | p.channel);
        // Bank select (controller 0) goes before the program change, because a program change
        // takes the bank last selected. A bank of 0 is left out.
        if (p.bank) {
            t.channel_event(0, control, 0, p.bank, true);
        }
        // The program change carries one data byte. It is followed by controllers 7 (volume), 10
        // (pan), 91 (reverb send) and 93 (chorus send), all at tick 0 and ahead of the first note.
        t.channel_event(0, uint8_t(0xC0 | p.channel), p.program, 0, false);
        t.channel_event(0, control, 7, p.volume, true);
        t.channel_event(0, control, 10, p.pan, true);
        t.channel_event(0, control, 91, p.reverb, true);
        t.channel_event(0, control, 93, p.chorus, true);
        t.notes(p.channel, p.notes);
    }
    const auto track_count = static_cast<uint8_t>(tracks.size());
    const auto division_high = static_cast<uint8_t>(quarter >> 8);
    const auto division_low = static_cast<uint8_t>(quarter & 0xFF);
    // The header is 'MThd', length 6, format 1, the track count with a high byte of 0 (so at most
    // 255 tracks), and the division 480 as 0x01 0xE0.
    std::vector<uint8_t> file{'M', 'T', 'h',         'd',           0,           0, 0, 6, 0,
                              1,   0,   track_count, division_high, division_low};
    for (Track& t : tracks) {
        const auto chunk = t.chunk(end);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

// A line written as (key, length in sixteenths) pairs from `start_bar`;
// key 0 rests.
std::vector<Note> line(int start_bar, std::initializer_list<std::pair<int, int>> notes,
                       uint8_t velocity) {
    // Each sounding entry lasts its length less 10 ticks, leaving a short gap before the next
    // note; a rest only advances the tick. Example: {{76, 2}, {0, 2}, {72, 4}} from bar 1 gives
    // key 76 at tick 1920 for 230 ticks and key 72 at tick 2400 for 470 ticks.
    std::vector<Note> out;
    int tick = start_bar * bar;
    for (const auto& [key, length] : notes) {
        if (key > 0) {
            out.push_back({tick, length * step - 10, uint8_t(key), velocity});
        }
        tick += length * step;
    }
    return out;
}

void append(std::vector<Note>& to, const std::vector<Note>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// A one-bar rhythm on a sixteenth grid: 'X' loud, 'x' soft, anything else a
// rest; each hit lasts `length` sixteenths.
void rhythm(std::vector<Note>& to, int at_bar, std::string_view grid, uint8_t key,
            uint8_t loud = 110, int length = 1) {
    // Hit i starts i sixteenths into bar at_bar. A soft hit gets two thirds of `loud`, so 110
    // gives 73 and 80 gives 53.
    for (size_t i = 0; i < grid.size(); ++i) {
        if (grid[i] == 'X' || grid[i] == 'x') {
            to.push_back({at_bar * bar + int(i) * step, length * step - 10, key,
                          uint8_t(grid[i] == 'X' ? loud : loud * 2 / 3)});
        }
    }
}

// Held chords: one a bar, each a list of keys.
std::vector<Note> chords(const std::vector<std::vector<int>>& per_bar, uint8_t velocity,
                         int from_bar = 0) {
    // Bar b of per_bar starts at from_bar + b. Every key is held for the bar less 30 ticks (1890),
    // so a chord repeated in the next bar is struck afresh.
    std::vector<Note> out;
    for (size_t b = 0; b < per_bar.size(); ++b) {
        for (int key : per_bar[b]) {
            out.push_back({int(from_bar + b) * bar, bar - 30, uint8_t(key), velocity});
        }
    }
    return out;
}

// A bar of each chord broken into sixteenths, walking up and down it.
std::vector<Note> arpeggios(const std::vector<std::vector<int>>& per_bar, uint8_t velocity,
                            int from_bar = 0, int every = 1) {
    // The walk repeats every 2n − 2 steps and folds back below the top key, so four keys play
    // indices 0 1 2 3 2 1 0 1 …; a one-key chord falls back to a period of 1 and repeats its key.
    // With every = 2, only even steps sound and each note lasts two sixteenths: three keys give a
    // period of 4 and play 0 2 0 2 ….
    std::vector<Note> out;
    for (size_t b = 0; b < per_bar.size(); ++b) {
        const auto& keys = per_bar[b];
        const int n = int(keys.size());
        for (int i = 0; i < 16; i += every) {
            const int pos = i % (2 * n - 2 > 0 ? 2 * n - 2 : 1);
            const int index = pos < n ? pos : 2 * n - 2 - pos;
            out.push_back({int(from_bar + b) * bar + i * step, every * step - 10,
                           uint8_t(keys[size_t(index)]), velocity});
        }
    }
    return out;
}

// The tunes are laid out as music is written: a bar or a phrase to a line.
// clang-format off
// 1: an FM chip's tune. Few voices at once, bright simple timbres.
Tune pixel_harbour() {
    // The four-bar progression is repeated five times, giving one chord for each of the 20 bars;
    // the bass and arpeggio loops index it by bar number.
    const std::vector<std::vector<int>> progression = {
        {57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62},
    };
    std::vector<std::vector<int>> harmony;
    for (int i = 0; i < 5; ++i) {
        harmony.insert(harmony.end(), progression.begin(), progression.end());
    }
    // Tempo is 400000 microseconds a quarter, 150 a minute.
    Tune t{"Pixel Harbour", 20, {{0, 400000}}, {}, {}};

    std::vector<Note> lead;
    // The eight-bar lead is played twice, from bar 4 and from bar 12, so it ends with bar 19, the
    // last.
    for (int half = 0; half < 2; ++half) {
        const int b = 4 + 8 * half;
        append(lead, line(b, {{76, 2}, {72, 2}, {69, 4}, {72, 2}, {76, 2}, {79, 4}}, 100));
        append(lead, line(b + 1, {{77, 4}, {76, 2}, {74, 2}, {72, 8}}, 100));
        append(lead, line(b + 2, {{72, 2}, {74, 2}, {76, 4}, {79, 2}, {76, 2}, {72, 4}}, 100));
        append(lead, line(b + 3, {{74, 6}, {71, 2}, {67, 8}}, 100));
        append(lead, line(b + 4, {{81, 4}, {79, 2}, {76, 2}, {77, 4}, {76, 4}}, 100));
        append(lead, line(b + 5, {{74, 2}, {72, 2}, {74, 4}, {77, 8}}, 100));
        append(lead, line(b + 6, {{76, 2}, {79, 2}, {84, 4}, {83, 2}, {79, 2}, {76, 4}}, 100));
        append(lead, line(b + 7, {{74, 4}, {71, 4}, {69, 8}}, 100));
    }
    std::vector<Note> bass, drums;
    for (int b = 0; b < t.bars; ++b) {
        // The bass root is the chord's lowest key two octaves down. Each bar has eight eighths of
        // 200 ticks; the fourth and eighth are an octave up, and the off-beats are softer.
        const int root = harmony[size_t(b)][0] - 24;
        for (int e = 0; e < 8; ++e) {
            bass.push_back({b * bar + e * 2 * step, 2 * step - 40,
                            uint8_t(e % 4 == 3 ? root + 12 : root), uint8_t(e % 2 ? 80 : 100)});
        }
        // The last bar has a single kick and a crash held half a bar instead of the groove. The
        // bass still plays in it, since the bass notes were added above.
        if (b == t.bars - 1) {
            rhythm(drums, b, "X", 36);
            rhythm(drums, b, "X", 49, 100, 8);
            continue;
        }
        rhythm(drums, b, "X.....X...X.....", 36);
        rhythm(drums, b, "....X.......X...", 38, 100);
        rhythm(drums, b, "x.x.x.x.x.x.x.x.", 42, 70);
    }
    // Each Part takes name, channel, program, volume, pan and notes in that order; the drums sit
    // on channel 9.
    t.parts = {
        {"Square lead", 0, 80, 96, 64, lead},
        {"Synth bass", 1, 38, 110, 64, bass},
        {"FM piano", 2, 5, 80, 40, arpeggios(harmony, 70, 0, 2)},
        {"Drums", 9, 0, 110, 64, drums},
    };
    t.parts[0].reverb = 20;
    return t;
}

// 2: a slow ballad that lets a wavetable card's reverb and chorus show.
Tune rain_on_glass() {
    // Ten chords, one for each bar of the tune.
    const std::vector<std::vector<int>> harmony = {
        {48, 55, 60, 64}, {45, 52, 57, 60}, {41, 48, 53, 57}, {43, 50, 55, 59},
        {48, 55, 60, 64}, {45, 52, 57, 60}, {41, 48, 53, 57}, {43, 50, 55, 62},
        {41, 48, 53, 57}, {48, 55, 60, 64},
    };
    Tune t{"Rain on Glass", 10, {{0, 714286}}, {}, {}}; // 84 a minute
    std::vector<Note> melody;
    append(melody, line(2, {{76, 6}, {74, 2}, {72, 4}, {67, 4}}, 90));
    append(melody, line(3, {{69, 6}, {71, 2}, {72, 4}, {74, 4}}, 90));
    append(melody, line(4, {{76, 6}, {79, 2}, {77, 4}, {76, 4}}, 92));
    append(melody, line(5, {{74, 8}, {72, 4}, {69, 4}}, 90));
    append(melody, line(6, {{72, 4}, {77, 4}, {76, 4}, {74, 4}}, 94));
    append(melody, line(7, {{74, 12}, {71, 4}}, 90));
    append(melody, line(8, {{72, 4}, {69, 4}, {72, 4}, {77, 4}}, 88));
    append(melody, line(9, {{76, 16}}, 84));
    std::vector<std::vector<int>> pads, bass_keys;
    for (const auto& h : harmony) {
        // Pads take the upper three keys an octave up, and the bass takes the lowest key an octave
        // down; chords holds each for a bar.
        pads.push_back({h[1] + 12, h[2] + 12, h[3] + 12});
        bass_keys.push_back({h[0] - 12});
    }
    std::vector<Note> drums;
    // Drums play bars 2 to 8. Bar 9, the last, has only a crash held the whole bar.
    for (int b = 2; b < t.bars - 1; ++b) {
        rhythm(drums, b, "X.......X.x.....", 36, 80);
        rhythm(drums, b, "....x.......x...", 37, 70);
        rhythm(drums, b, "X...X...X...X...", 51, 60);
    }
    rhythm(drums, t.bars - 1, "X", 49, 70, 16);
    t.parts = {
        {"Piano", 0, 0, 100, 50, arpeggios(harmony, 70, 0, 2)},
        {"Strings", 1, 48, 84, 80, chords(pads, 64)},
        {"Bass", 2, 33, 96, 64, chords(bass_keys, 80)},
        {"Nylon melody", 3, 24, 110, 60, melody},
        {"Drums", 9, 0, 90, 64, drums},
    };
    // Reverb and chorus are set on every part after the list is built, since the Part initialisers
    // leave them at their defaults.
    for (Part& p : t.parts) {
        p.reverb = 100;
        p.chorus = 60;
    }
    return t;
}

// 3: a groove of sampled instruments, the way a tracker tune sounded.
Tune tracker_nights() {
    Tune t{"Tracker Nights", 16, {{0, 480000}}, {}, {}}; // 125 a minute
    // The root for each bar, cycling every four bars; every line below is built from it.
    const int roots[4] = {40, 40, 45, 47};
    std::vector<Note> bass, organ, brass, guitar, drums;
    for (int b = 0; b < t.bars; ++b) {
        const int r = roots[b % 4];
        // The bass figure fills exactly 16 sixteenths (2+1+1+2+2+2+2+2+2), with key 0 as rests.
        append(bass, line(b, {{r, 2}, {0, 1}, {r, 1}, {r + 12, 2}, {r, 2},
                              {0, 2}, {r + 10, 2}, {r + 12, 2}, {r + 7, 2}},
                          105));
        // The organ enters at bar 4, the guitar at bar 2, and the brass on even bars from bar 8,
        // so the instruments come in one by one.
        if (b >= 4) {
            append(organ, chords({{r + 24, r + 27, r + 31, r + 34}}, 70, b));
        }
        if (b >= 8 && b % 2 == 0) {
            append(brass, line(b, {{0, 4}, {r + 31, 2}, {r + 34, 2}, {0, 4}, {r + 36, 4}}, 100));
        }
        if (b >= 2) {
            append(
                guitar,
                line(b,
                     {{r + 12, 3}, {r + 19, 3}, {r + 24, 2}, {r + 12, 3}, {r + 19, 3}, {r + 22, 2}},
                     80));
        }
        rhythm(drums, b, "X..X..X...X..X..", 36);
        rhythm(drums, b, "....X.......X..x", 38);
        // Every fourth bar, the hi-hat key changes from 42 to 46.
        rhythm(drums, b, "x.X.x.X.x.X.x.X.", b % 4 == 3 ? 46 : 42, 80);
    }
    // No part uses channel 0.
    t.parts = {
        {"Slap bass", 1, 36, 110, 64, bass},
        {"Organ", 2, 16, 80, 30, organ},
        {"Brass", 3, 61, 96, 90, brass},
        {"Guitar", 4, 29, 76, 100, guitar},
        {"Drums", 9, 0, 110, 64, drums},
    };
    return t;
}

// 4: a GS tune: variation sounds from bank 8 and a drum kit chosen by a
// program change on channel 10.
Tune garden_of_variations() {
    const std::vector<std::vector<int>> harmony = {
        {50, 57, 62, 66}, {47, 54, 59, 62}, {43, 50, 55, 59}, {45, 52, 57, 61},
    };
    // Four chords repeated three times, one for each of the 12 bars.
    std::vector<std::vector<int>> all;
    for (int i = 0; i < 3; ++i) {
        all.insert(all.end(), harmony.begin(), harmony.end());
    }
    Tune t{"Garden of Variations", 12, {{0, 600000}}, {}, {}}; // 100 a minute
    // GS reset: the module goes to its GS defaults.
    t.sysex = {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}};
    std::vector<Note> flute;
    // A four-bar flute phrase played from bar 4 and from bar 8; only its last note differs between
    // the two.
    for (int half = 0; half < 2; ++half) {
        const int b = 4 + 4 * half;
        append(flute, line(b, {{74, 4}, {78, 4}, {81, 6}, {78, 2}}, 96));
        append(flute, line(b + 1, {{79, 4}, {78, 4}, {74, 8}}, 92));
        append(flute, line(b + 2, {{71, 4}, {74, 4}, {79, 4}, {78, 2}, {76, 2}}, 94));
        append(flute, line(b + 3, {{76, 8}, {73, 4}, {half ? 74 : 76, 4}}, 90));
    }
    std::vector<std::vector<int>> pads, bass_keys;
    for (const auto& h : all) {
        pads.push_back({h[1] + 12, h[2] + 12, h[3] + 12});
        bass_keys.push_back({h[0] - 12});
    }
    std::vector<Note> drums;
    for (int b = 0; b < t.bars; ++b) {
        rhythm(drums, b, "X.........X.....", 36, 90);
        rhythm(drums, b, "....X.......X...", 38, 80);
        rhythm(drums, b, "x.xxx.xxx.xxx.xx", 42, 70);
    }
    // The trailing 8 sets bank, so the guitar and the pad send controller 0 with 8 before their
    // program change. The drum part's program 40 on channel 9 selects its kit.
    t.parts = {
        {"12-string guitar", 0, 25, 100, 40, arpeggios(all, 76), 8},
        {"Orchestral pad", 1, 48, 80, 88, chords(pads, 60), 8},
        {"Flute", 2, 73, 104, 64, flute},
        {"Acoustic bass", 3, 32, 104, 64, chords(bass_keys, 90)},
        {"Brush kit", 9, 40, 100, 64, drums},
    };
    for (Part& p : t.parts) {
        p.reverb = 64;
    }
    return t;
}

// 5: an MT-32 tune: the module's own preset numbers, its parts on channels
// 2 to 9 and its rhythm on 10.
Tune castle_gate() {
    Tune t{"Castle Gate", 12, {{0, 625000}}, {}, {}}; // 96 a minute
    // "Castle Gate" on the module's display (System Exclusive, ignored by
    // anything but an MT-32).
    std::vector<uint8_t> display{0x41, 0x10, 0x16, 0x12, 0x20, 0x00, 0x00};
    // Twenty characters: the title padded with spaces.
    const std::string text = "  Castle Gate       ";
    display.insert(display.end(), text.begin(), text.end());
    // The checksum covers the address bytes and the text. sum starts at 0x20, since the zero
    // address bytes add nothing, and the byte pushed brings the total to a multiple of 128. When
    // sum is already a multiple, the outer % 128 makes the byte 0 rather than 128.
    int sum = 0x20;
    for (char c : text) {
        sum += c;
    }
    display.push_back(uint8_t((128 - sum % 128) % 128));
    display.push_back(0xF7);
    t.sysex = {display};

    const std::vector<std::vector<int>> harmony = {
        {50, 57, 62, 65}, {46, 53, 58, 62}, {48, 55, 60, 64}, {45, 52, 57, 61},
        {50, 57, 62, 65}, {43, 50, 55, 58}, {45, 52, 57, 61}, {50, 57, 62, 65},
        {46, 53, 58, 62}, {48, 55, 60, 64}, {45, 52, 57, 61}, {50, 57, 62, 66},
    };
    std::vector<std::vector<int>> strings, bass_keys;
    for (const auto& h : harmony) {
        // Strings take the upper three keys at pitch, and the bass takes the root an octave down;
        // both parts get one chord a bar from the twelve above.
        strings.push_back({h[1], h[2], h[3]});
        bass_keys.push_back({h[0] - 12});
    }
    std::vector<Note> brass, flute, timpani, drums;
    append(brass, line(0, {{62, 6}, {65, 2}, {69, 8}}, 110));
    append(brass, line(1, {{70, 6}, {69, 2}, {65, 8}}, 110));
    append(brass, line(8, {{70, 4}, {69, 4}, {67, 4}, {65, 4}}, 112));
    append(brass, line(9, {{67, 8}, {72, 8}}, 112));
    append(brass, line(10, {{69, 16}}, 110));
    append(brass, line(11, {{74, 16}}, 115));
    append(flute, line(2, {{76, 2}, {77, 2}, {79, 4}, {76, 4}, {72, 4}}, 96));
    append(flute, line(3, {{73, 8}, {76, 8}}, 96));
    append(flute, line(4, {{77, 2}, {76, 2}, {74, 4}, {81, 4}, {77, 4}}, 98));
    append(flute, line(5, {{79, 8}, {74, 8}}, 96));
    append(flute, line(6, {{76, 4}, {73, 4}, {69, 4}, {73, 4}}, 96));
    append(flute, line(7, {{74, 16}}, 92));
    // Timpani rolls on key 38 in bars 0, 1, 7 and 11.
    for (int b : {0, 1, 7, 11}) {
        rhythm(timpani, b, "X.x.x.x.X.......", 38, 110);
    }
    // The drum groove runs through bars 2 to 10. Bar 11 ends with a crash held the whole bar and
    // one kick.
    for (int b = 2; b < 11; ++b) {
        rhythm(drums, b, "X.......X.......", 35, 100);
        rhythm(drums, b, "....X.......X..x", 38, 90);
        rhythm(drums, b, "..x...x...x...x.", 54, 70);
    }
    rhythm(drums, 11, "X...............", 49, 110, 16);
    rhythm(drums, 11, "X...............", 36, 110);
    // The melodic parts use channels 1 to 7 and the rhythm part uses channel 9; no part uses
    // channel 0.
    t.parts = {
        {"Str Sect 1", 1, 48, 100, 50, chords(strings, 80)},
        {"Brs Sect 1", 2, 95, 100, 70, brass},
        {"Flute 1", 3, 72, 100, 80, flute},
        {"Acou Bass 1", 4, 64, 110, 64, chords(bass_keys, 100)},
        {"Harp 1", 5, 57, 90, 30, arpeggios(harmony, 70, 0, 2)},
        {"Timpani", 6, 112, 110, 64, timpani},
        {"Fantasy", 7, 32, 70, 100, chords(strings, 50)},
        {"Rhythm", 9, 0, 110, 64, drums},
    };
    return t;
}

// 6: a march for the whole General MIDI orchestra.
Tune grand_parade() {
    // The second tempo takes effect at bar 12 (tick 23040), for the last two bars.
    Tune t{"Grand Parade", 14, {{0, 517241}, {12 * bar, 600000}}, {}, {}}; // 116, then 100
    const std::vector<std::vector<int>> harmony = {
        {48, 55, 60, 64}, {53, 57, 60, 65}, {55, 59, 62, 67}, {48, 55, 60, 64},
        {45, 52, 57, 60}, {50, 57, 62, 65}, {43, 50, 55, 59}, {48, 55, 60, 64},
        {48, 55, 60, 64}, {53, 57, 60, 65}, {55, 59, 62, 67}, {45, 52, 57, 60},
        {43, 50, 55, 59}, {48, 55, 60, 64},
    };
    // Strings take the upper three keys an octave up, the tuba the root an octave down, and the
    // choir the middle two keys at pitch.
    std::vector<std::vector<int>> upper, bass_keys, choir_keys;
    for (const auto& h : harmony) {
        upper.push_back({h[1] + 12, h[2] + 12, h[3] + 12});
        bass_keys.push_back({h[0] - 12});
        choir_keys.push_back({h[2], h[3]});
    }
    std::vector<Note> trumpet, horns, timpani, drums, piano;
    // The four-bar trumpet tune and its horn chords come twice, from bar 2 and from bar 8; bars 12
    // and 13 close the tune.
    for (int half = 0; half < 2; ++half) {
        const int b = 2 + 6 * half;
        append(trumpet, line(b, {{67, 3}, {67, 1}, {72, 4}, {76, 4}, {72, 4}}, 110));
        append(trumpet, line(b + 1, {{77, 6}, {76, 2}, {74, 4}, {72, 4}}, 110));
        append(trumpet, line(b + 2, {{74, 3}, {74, 1}, {79, 4}, {77, 4}, {74, 4}}, 110));
        append(trumpet, line(b + 3, {{72, 12}, {0, 4}}, 108));
        append(horns, chords({{60, 64}, {60, 65}, {62, 67}, {60, 64}}, 80, b));
    }
    append(trumpet, line(12, {{79, 4}, {77, 4}, {74, 4}, {71, 4}}, 112));
    append(trumpet, line(13, {{72, 16}}, 115));
    for (int b = 0; b < t.bars; ++b) {
        // The piano strikes the chord's root on beat 1 and its second key an octave up on beat 3.
        append(piano, line(b, {{harmony[size_t(b)][0], 4}, {0, 4},
                               {harmony[size_t(b)][1] + 12, 4}, {0, 4}},
                           80));
        // In the last bar, the crash is held the whole bar and the timpani roll on key 36 for all
        // sixteen sixteenths, alternating loud and soft; continue skips the normal groove.
        if (b == t.bars - 1) {
            rhythm(drums, b, "X", 49, 110, 16);
            rhythm(timpani, b, "XxXxXxXxXxXxXxXx", 36, 110);
            continue;
        }
        rhythm(drums, b, "X.......X.......", 36, 100);
        rhythm(drums, b, "X..xX.x.X..xX.xx", 38, 90);
        // A crash marks the start of every fourth bar.
        if (b % 4 == 0) {
            rhythm(drums, b, "X", 49, 100, 8);
        }
        // Otherwise the timpani play the chord root an octave down on beats 1 and 3. The timpani
        // are a melodic part on channel 5, so their keys are pitches.
        rhythm(timpani, b, "X.......X.......", uint8_t(harmony[size_t(b)][0] - 12), 100);
    }
    t.parts = {
        {"Piano", 0, 0, 90, 40, piano},
        {"Strings", 1, 48, 90, 70, chords(upper, 70)},
        {"Trumpet", 2, 56, 110, 64, trumpet},
        {"Horns", 3, 60, 90, 50, horns},
        {"Choir", 4, 52, 70, 80, chords(choir_keys, 60)},
        {"Timpani", 5, 47, 100, 64, timpani},
        {"Tuba", 6, 58, 100, 64, chords(bass_keys, 90)},
        {"Drums", 9, 0, 100, 64, drums},
    };
    return t;
}
// clang-format on

} // namespace

// Each card id gets one tune; an id outside the switch yields an empty vector.
std::vector<uint8_t> demo_tune(drivers::CardId card) {
    switch (card) {
    case drivers::CardId::sound_blaster:
        return write_tune(pixel_harbour());
    case drivers::CardId::awe32:
        return write_tune(rain_on_glass());
    case drivers::CardId::gravis_ultrasound:
        return write_tune(tracker_nights());
    case drivers::CardId::sound_canvas:
        return write_tune(garden_of_variations());
    case drivers::CardId::lapc:
        return write_tune(castle_gate());
    case drivers::CardId::general_midi:
        return write_tune(grand_parade());
    }
    return {};
}

} // namespace tools
