// One software sound card: the handler behind interrupt 0x66 for the images
// carrying its signature. Its state sits under one lock, where the main
// line, the timer thread (function 3) and the audio thread meet.
//
// Function code in AH; results in AL (0 done, 1 refused), BX for function
// 22; every other register is left as it came.
//    0 initialise      everything back to its start; the card joins the output
//    1 shut down       silence; the card leaves the output
//    2 timer rate      CX = the divisor the timer runs at (0 stands for 65536)
//    3 tick            the tune and effects move on by one timer period
//    4 play tune       AL = 1: the Standard MIDI File in the tune area, from
//                      its start; refused for another tune number, a file
//                      that is not valid, or without a synthesiser
//    5 play effect     AL = effect 0 to 46, CL = velocity 1 to 127: General
//                      MIDI percussion key 35 + AL, held for half a second
//    7 stop tune       the tune stops and every note falls silent
//   14 volume          AL = channel, CL = 0 to 127
//   16 sample rate     CX = 22050, the rate of the mix; others refused
//   19 play sample     AL = channel, ES:DI = the header, CL = volume, CH = pan
//   20 stop channel    AL = channel
//   21 pitch           AL = channel, BX = recorded rate, CX = pitch (262 plays
//                      the recorded rate, 524 an octave up)
//   22 position        AL = channel; BX = offset playing, 0xFFFF idle
//   23 channel count   AL = 1 to 4; every channel stops
//   24 pan             AL = channel, CL = 0 (left) to 127 (right), 64 centre
// Any other function, and any function but 0 before the card is
// initialised, is refused.
#pragma once

#include "card_table.h"
#include "mixer.h"
#include "platform/audio.h"
#include "platform/interrupts.h"
#include "sequencer.h"
#include "synth.h"

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace drivers {

class Card : public platform::audio::Source {
  public:
    explicit Card(const CardInfo& info) : info_(info) {}

    void call(platform::RealModeCall& call);
    void render(float* out, size_t frames, unsigned rate_hz) override;
    // No sample, tune or effect plays.
    bool quiet() override;

  private:
    struct HeldEffect {
        uint8_t key;
        uint64_t clocks_left;
    };

    void initialise();
    void shut_down();
    bool has_synth();
    void start_loading();
    void adopt_synth();
    bool play_tune(uint8_t tune_no, uint16_t segment);
    bool play_effect(uint8_t effect, uint8_t velocity);
    void tick();

    const CardInfo& info_;
    std::mutex mutex_;
    bool initialised_ = false;
    uint32_t timer_divisor_ = 0x10000;
    Mixer mixer_;
    Sequencer sequencer_;
    std::unique_ptr<Synth> synth_;
    CardSettings settings_; // what synth_ is made from, read from the environment
    // The synthesiser being loaded since the card was initialised; only the
    // main line (functions 0, 1, 4 and 5) touches it.
    std::mutex load_mutex_;
    std::future<MadeSynth> loading_;
    std::vector<HeldEffect> effects_;
    // The card's place in the mix, from function 0 to function 1.
    std::mutex attachment_mutex_;
    platform::Registration attachment_;
};

// The card of each id, alive for the whole program.
Card& card(CardId id);

} // namespace drivers
