// A set of GUS patches for General MIDI: a timidity-style configuration
// (as Debian's freepats installs) names a patch file for each program of
// bank 0 and each key of drum set 0. Every program and key answers with a
// patch: one the set lacks borrows the nearest present one of its General
// MIDI family (programs come in families of eight), else the nearest
// present one at all.
#pragma once

#include "gus_patch.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace drivers {

struct LoadedPatch {
    GusPatch patch;
    float gain = 1.0f; // the configuration's amp=, as a factor
};

struct PatchSet {
    std::vector<LoadedPatch> patches;
    std::array<const LoadedPatch*, 128> melodic{};
    std::array<const LoadedPatch*, 128> drums{};
    // What the configuration itself provided, before borrowing.
    std::array<bool, 128> melodic_present{};
    std::array<bool, 128> drums_present{};
};

// For each slot without a patch (-1), the index of the slot to borrow
// from: the nearest present slot in the same family of `family_size`
// (ties to the lower), else the nearest present slot; -1 when none is.
std::array<int, 128> nearest_present(const std::array<bool, 128>& present, int family_size);

// The configuration to use: the freepats one Debian installs; empty when
// there is none.
std::string find_patch_config();

// Reads the configuration and every patch it names; a patch that cannot be
// read counts as missing. Empty when the configuration cannot be read or
// names no readable melodic patch. Loading the same path again while a set
// is in use answers with that set.
std::shared_ptr<const PatchSet> load_patch_set(const std::string& config_path);

} // namespace drivers
