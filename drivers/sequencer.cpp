#include "sequencer.h"

#include <utility>

namespace drivers {

void Sequencer::start(MidiTune tune) {
    tune_ = std::move(tune);
    next_ = 0;
    clocks_ = 0;
    playing_ = true;
}

void Sequencer::stop() {
    playing_ = false;
}

void Sequencer::advance(uint32_t timer_clocks, Synth& synth) {
    if (!playing_) {
        return;
    }
    clocks_ += timer_clocks;
    const double now_s = time_s();
    while (next_ < tune_.messages.size() && tune_.messages[next_].time_s <= now_s) {
        synth.send(tune_.messages[next_++]);
    }
    // A tune plays once; after its last event it falls silent by itself.
    if (next_ == tune_.messages.size() && now_s >= tune_.length_s) {
        playing_ = false;
    }
}

} // namespace drivers
