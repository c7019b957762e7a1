// The MT-32's preset instruments and rhythm keys in General MIDI terms.
#pragma once

#include <cstdint>
#include <optional>

namespace drivers::mt32 {

// The General MIDI program nearest in sound to MT-32 preset `program`.
uint8_t gm_program(uint8_t program);

// The General MIDI percussion key of MT-32 rhythm key `key`; none for a key
// to which the MT-32 gives no sound.
std::optional<uint8_t> gm_rhythm_key(uint8_t key);

// The presets of parts 1 to 8 as the module comes up.
inline constexpr uint8_t power_on_programs[8] = {68, 48, 95, 78, 41, 3, 110, 122};

} // namespace drivers::mt32
