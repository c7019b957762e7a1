// The Gravis Ultrasound card: General MIDI played from a set of GUS
// patches by a voice engine of ours, event by event like the other cards.
#pragma once

#include "patch_set.h"
#include "synth.h"

#include <memory>

namespace drivers {

// Empty when `patches` is.
std::unique_ptr<Synth> make_patch_synth(std::shared_ptr<const PatchSet> patches, unsigned rate_hz);

} // namespace drivers
