// The six sound cards: their driver files, the signature their driver images
// carry, and the prefix of their tune files.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace drivers {

enum class CardId : uint8_t {
    sound_blaster = 0,
    awe32 = 1,
    gravis_ultrasound = 2,
    sound_canvas = 3,
    lapc = 4,
    general_midi = 5,
};

struct CardInfo {
    CardId id;
    std::string_view file_name; // the driver file, as the host asks for it
    std::string_view signature; // exactly platform::signature_size bytes
    std::string_view tune_prefix;
    std::string_view title;
};

inline constexpr std::array<CardInfo, 6> cards{{
    {CardId::sound_blaster, "sbl0.bin", "TBSNDSBL", "sb", "Sound Blaster"},
    {CardId::awe32, "awe320.bin", "TBSNDAWE", "aw", "AWE32"},
    {CardId::gravis_ultrasound, "gus0.bin", "TBSNDGUS", "gr", "Gravis UltraSound"},
    {CardId::sound_canvas, "scc0.bin", "TBSNDSCC", "sc", "Sound Canvas"},
    {CardId::lapc, "lapc0.bin", "TBSNDLAP", "la", "LAPC-1"},
    {CardId::general_midi, "gm0.bin", "TBSNDGMI", "gm", "General MIDI"},
}};

} // namespace drivers
