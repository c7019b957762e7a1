#include "mt32_map.h"

#include <array>
#include <string_view>

namespace drivers::mt32 {

namespace {

struct Preset {
    std::string_view name; // the MT-32's own
    uint8_t gm;
};

// One line for each MT-32 preset, in its order.
// clang-format off
constexpr std::array<Preset, 128> presets{{
    {"Acou Piano 1", 0},  {"Acou Piano 2", 1},  {"Acou Piano 3", 0},  {"Elec Piano 1", 4},
    {"Elec Piano 2", 5},  {"Elec Piano 3", 4},  {"Elec Piano 4", 5},  {"Honkytonk", 3},
    {"Elec Org 1", 16},   {"Elec Org 2", 17},   {"Elec Org 3", 18},   {"Elec Org 4", 18},
    {"Pipe Org 1", 19},   {"Pipe Org 2", 19},   {"Pipe Org 3", 20},   {"Accordion", 21},
    {"Harpsi 1", 6},      {"Harpsi 2", 6},      {"Harpsi 3", 6},      {"Clavi 1", 7},
    {"Clavi 2", 7},       {"Clavi 3", 7},       {"Celesta 1", 8},     {"Celesta 2", 8},
    {"Syn Brass 1", 62},  {"Syn Brass 2", 63},  {"Syn Brass 3", 62},  {"Syn Brass 4", 63},
    {"Syn Bass 1", 38},   {"Syn Bass 2", 39},   {"Syn Bass 3", 38},   {"Syn Bass 4", 39},
    {"Fantasy", 88},      {"Harmo Pan", 89},    {"Chorale", 52},      {"Glasses", 92},
    {"Soundtrack", 97},   {"Atmosphere", 99},   {"Warm Bell", 98},    {"Funny Vox", 85},
    {"Echo Bell", 102},   {"Ice Rain", 96},     {"Oboe 2001", 68},    {"Echo Pan", 75},
    {"Doctor Solo", 81},  {"Schooldaze", 100},  {"Bellsinger", 91},   {"Square Wave", 80},
    {"Str Sect 1", 48},   {"Str Sect 2", 48},   {"Str Sect 3", 49},   {"Pizzicato", 45},
    {"Violin 1", 40},     {"Violin 2", 40},     {"Cello 1", 42},      {"Cello 2", 42},
    {"Contrabass", 43},   {"Harp 1", 46},       {"Harp 2", 46},       {"Guitar 1", 24},
    {"Guitar 2", 25},     {"Elec Gtr 1", 26},   {"Elec Gtr 2", 27},   {"Sitar", 104},
    {"Acou Bass 1", 32},  {"Acou Bass 2", 32},  {"Elec Bass 1", 33},  {"Elec Bass 2", 34},
    {"Slap Bass 1", 36},  {"Slap Bass 2", 37},  {"Fretless 1", 35},   {"Fretless 2", 35},
    {"Flute 1", 73},      {"Flute 2", 73},      {"Piccolo 1", 72},    {"Piccolo 2", 72},
    {"Recorder", 74},     {"Pan Pipes", 75},    {"Sax 1", 64},        {"Sax 2", 65},
    {"Sax 3", 66},        {"Sax 4", 67},        {"Clarinet 1", 71},   {"Clarinet 2", 71},
    {"Oboe", 68},         {"Engl Horn", 69},    {"Bassoon", 70},      {"Harmonica", 22},
    {"Trumpet 1", 56},    {"Trumpet 2", 56},    {"Trombone 1", 57},   {"Trombone 2", 57},
    {"Fr Horn 1", 60},    {"Fr Horn 2", 60},    {"Tuba", 58},         {"Brs Sect 1", 61},
    {"Brs Sect 2", 61},   {"Vibe 1", 11},       {"Vibe 2", 11},       {"Syn Mallet", 12},
    {"Windbell", 112},    {"Glock", 9},         {"Tube Bell", 14},    {"Xylophone", 13},
    {"Marimba", 12},      {"Koto", 107},        {"Sho", 111},         {"Shakuhachi", 77},
    {"Whistle 1", 78},    {"Whistle 2", 78},    {"Bottleblow", 76},   {"Breathpipe", 76},
    {"Timpani", 47},      {"Melodic Tom", 117}, {"Deep Snare", 118},  {"Elec Perc 1", 118},
    {"Elec Perc 2", 118}, {"Taiko", 116},       {"Taiko Rim", 115},   {"Cymbal", 119},
    {"Castanets", 115},   {"Triangle", 112},    {"Orche Hit", 55},    {"Telephone", 124},
    {"Bird Tweet", 123},  {"One Note Jam", 87}, {"Water Bell", 98},   {"Jungle Tune", 100},
}};
// clang-format on

struct RhythmKey {
    uint8_t key;
    uint8_t gm;
};

// The rhythm part's keys that sound; the MT-32's map is the one General
// MIDI grew from, so most keep their number.
constexpr RhythmKey rhythm_keys[] = {
    {35, 35}, // Acou BD
    {36, 36}, // Acou BD
    {37, 37}, // Rim Shot
    {38, 38}, // Acou SD
    {39, 39}, // Hand Clap
    {40, 40}, // Elec SD
    {41, 41}, // Acou Low Tom
    {42, 42}, // Closed HH
    {43, 43}, // Acou Low Tom
    {44, 46}, // Open HH 2
    {45, 45}, // Acou Mid Tom
    {46, 46}, // Open HH 1
    {47, 47}, // Acou Mid Tom
    {48, 48}, // Acou Hi Tom
    {49, 49}, // Crash Cym
    {50, 50}, // Acou Hi Tom
    {51, 51}, // Ride Cym
    {54, 54}, // Tambourine
    {56, 56}, // Cowbell
    {60, 60}, // High Bongo
    {61, 61}, // Low Bongo
    {62, 62}, // Mt High Conga
    {63, 63}, // High Conga
    {64, 64}, // Low Conga
    {65, 65}, // High Timbale
    {66, 66}, // Low Timbale
    {67, 67}, // High Agogo
    {68, 68}, // Low Agogo
    {69, 69}, // Cabasa
    {70, 70}, // Maracas
    {71, 71}, // Smba Whis S
    {72, 72}, // Smba Whis L
    {73, 58}, // Quijada: the vibraslap is its General MIDI kin
    {75, 75}, // Claves
};

} // namespace

uint8_t gm_program(uint8_t program) {
    return presets[program & 0x7F].gm;
}

std::optional<uint8_t> gm_rhythm_key(uint8_t key) {
    for (const RhythmKey& k : rhythm_keys) {
        if (k.key == key) {
            return k.gm;
        }
    }
    return std::nullopt;
}

} // namespace drivers::mt32
