// A General MIDI card whose synthesiser is outside the program: the MIDI
// bytes go to a raw MIDI device (/dev/snd/midiC1D0) or a FIFO that a
// software synthesiser reads, each message as the timer tick sends it.
#pragma once

#include "synth.h"

#include <memory>
#include <string>

namespace drivers {

// Sends to `path`. The file is opened without waiting: a FIFO nobody reads
// yet is tried again at each message, so a reader may come later. Writes
// never block the timer tick; bytes the reader has no room for yet wait
// (up to 64 KiB) and go first with the next message.
std::unique_ptr<Synth> make_midi_out(const std::string& path);

} // namespace drivers
