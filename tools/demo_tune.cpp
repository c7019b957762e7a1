#include "demo_tune.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace tools {

namespace {

constexpr int quarter = 480;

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
    void at(int tick) {
        delta(tick - now_);
        now_ = tick;
    }
    void channel_event(int tick, uint8_t status, uint8_t d1, uint8_t d2, bool two_bytes) {
        at(tick);
        if (status != running_)
            bytes_.push_back(status);
        running_ = status;
        bytes_.push_back(d1);
        if (two_bytes)
            bytes_.push_back(d2);
    }
    void meta(int tick, uint8_t type, const std::vector<uint8_t>& data) {
        at(tick);
        bytes_.push_back(0xFF);
        bytes_.push_back(type);
        delta(static_cast<int>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        running_ = 0;
    }
    void tempo(int tick, uint32_t us_per_quarter) {
        meta(
            tick, 0x51,
            {uint8_t(us_per_quarter >> 16), uint8_t(us_per_quarter >> 8), uint8_t(us_per_quarter)});
    }
    void name(const std::string& text) {
        meta(0, 0x03, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Notes as note-on with velocity 0 for the off, so running status holds.
    void notes(uint8_t channel, std::vector<Note> list) {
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
        std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.velocity < b.velocity;
        });
        for (const Edge& e : edges)
            channel_event(e.tick, uint8_t(0x90 | channel), e.key, e.velocity, true);
    }
    std::vector<uint8_t> chunk(int end_tick) {
        meta(std::max(end_tick, now_), 0x2F, {});
        std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
        const auto size = static_cast<uint32_t>(bytes_.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(size >> shift));
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        return out;
    }

  private:
    void delta(int value) {
        uint32_t v = static_cast<uint32_t>(value);
        uint8_t buf[4];
        int n = 0;
        buf[n++] = v & 0x7F;
        while (v >>= 7)
            buf[n++] = uint8_t(0x80 | (v & 0x7F));
        while (n > 0)
            bytes_.push_back(buf[--n]);
    }

    std::vector<uint8_t> bytes_;
    int now_ = 0;
    uint8_t running_ = 0;
};

constexpr int bar = 4 * quarter;
constexpr int bars = 8;

std::vector<Note> melody() {
    // Four quarter notes a bar (0: a rest; a negative key holds a half note).
    const int keys[bars][4] = {
        {64, 67, 72, 67}, {69, 67, 64, 62}, {65, 69, 72, 69}, {-67, 0, 71, 74},
        {76, 74, 72, 69}, {67, 64, 60, 64}, {62, 65, 69, 71}, {-72, 0, 0, 0},
    };
    std::vector<Note> notes;
    for (int b = 0; b < bars; ++b)
        for (int q = 0; q < 4; ++q) {
            const int key = keys[b][q];
            if (key == 0)
                continue;
            const int length = key < 0 ? (b == bars - 1 ? bar : 2 * quarter) : quarter;
            notes.push_back(
                {b * bar + q * quarter, length - 20, uint8_t(key < 0 ? -key : key), 96});
        }
    return notes;
}

std::vector<Note> bass() {
    const uint8_t roots[bars][2] = {{36, 43}, {45, 40}, {41, 45}, {43, 38},
                                    {45, 40}, {36, 43}, {38, 43}, {36, 36}};
    std::vector<Note> notes;
    for (int b = 0; b < bars; ++b)
        for (int h = 0; h < 2; ++h)
            notes.push_back({b * bar + h * 2 * quarter, 2 * quarter - 40, roots[b][h], 88});
    return notes;
}

std::vector<Note> drums() {
    constexpr uint8_t kick = 36, snare = 38, hat = 42, crash = 49;
    std::vector<Note> notes;
    for (int b = 0; b < bars - 1; ++b) {
        for (int e = 0; e < 8; ++e)
            notes.push_back(
                {b * bar + e * quarter / 2, quarter / 4, hat, uint8_t(e % 2 ? 50 : 70)});
        notes.push_back({b * bar, quarter / 2, kick, 100});
        notes.push_back({b * bar + 2 * quarter, quarter / 2, kick, 90});
        notes.push_back({b * bar + quarter, quarter / 2, snare, 90});
        notes.push_back({b * bar + 3 * quarter, quarter / 2, snare, 95});
    }
    notes.push_back({(bars - 1) * bar, quarter, crash, 100});
    notes.push_back({(bars - 1) * bar, quarter, kick, 100});
    return notes;
}

} // namespace

std::vector<uint8_t> demo_tune() {
    const int end = bars * bar;
    Track conductor;
    conductor.name("Harbour Lights");
    conductor.tempo(0, 500000);       // 120 beats a minute
    conductor.tempo(4 * bar, 454545); // 132 for the second half
    conductor.tempo(7 * bar, 600000); // 100 for the last bar

    Track flute;
    flute.name("Flute");
    flute.channel_event(0, 0xC0, 73, 0, false);
    flute.channel_event(0, 0xB0, 7, 100, true);
    flute.notes(0, melody());

    Track bass_line;
    bass_line.name("Bass");
    bass_line.channel_event(0, 0xC1, 33, 0, false);
    bass_line.notes(1, bass());

    Track kit;
    kit.name("Drums");
    kit.notes(9, drums());

    std::vector<uint8_t> file{
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, uint8_t(quarter >> 8), uint8_t(quarter & 0xFF)};
    for (Track* t : {&conductor, &flute, &bass_line, &kit}) {
        const auto chunk = t->chunk(end);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

} // namespace tools
