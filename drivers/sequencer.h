// Plays a tune: each timer tick moves it on by one timer period and sends
// every message that has fallen due to the synthesiser.
#pragma once

#include "midi_file.h"
#include "synth.h"

#include <cstddef>
#include <cstdint>

namespace drivers {

// The interval timer's input clock: a divisor of n gives a period of
// n / timer_clock_hz seconds.
constexpr uint32_t timer_clock_hz = 1193182;

class Sequencer {
  public:
    // Starts `tune` from its beginning.
    void start(MidiTune tune);
    void stop();
    bool playing() const { return playing_; }
    // Time into the tune, in seconds.
    double time_s() const { return double(clocks_) / timer_clock_hz; }
    // Moves on by `timer_clocks` periods of the timer's input clock.
    void advance(uint32_t timer_clocks, Synth& synth);

  private:
    MidiTune tune_;
    size_t next_ = 0;
    uint64_t clocks_ = 0;
    bool playing_ = false;
};

} // namespace drivers
