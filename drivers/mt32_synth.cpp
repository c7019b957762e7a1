#include "mt32_synth.h"

#include "mt32_map.h"

#include <utility>

namespace drivers {

namespace {

constexpr uint8_t first_part_channel = 1; // MIDI channel 2
constexpr uint8_t part_count = 8;
constexpr uint8_t rhythm_channel = 9; // MIDI channel 10
constexpr uint8_t bend_range_semitones = 12;

class Mt32Synth : public Synth {
  public:
    explicit Mt32Synth(std::unique_ptr<Synth> general_midi) : gm_(std::move(general_midi)) {
        power_on();
    }

    // Messages on channels the module does not listen to are dropped, as are
    // its System Exclusive messages (the sequencer never passes those on).
    void send(const MidiMessage& message) override {
        MidiMessage m = message;
        const uint8_t channel = m.status & 0x0F;
        const uint8_t kind = m.status & 0xF0;
        if (channel == rhythm_channel) {
            if (kind == 0x80 || kind == 0x90 || kind == 0xA0) {
                const auto key = mt32::gm_rhythm_key(m.data1);
                if (!key)
                    return;
                m.data1 = *key;
            } else if (kind == 0xC0) {
                return; // the rhythm part has one kit
            }
        } else if (channel < first_part_channel || channel >= first_part_channel + part_count) {
            return;
        } else if (kind == 0xC0) {
            m.data1 = mt32::gm_program(m.data1);
        }
        gm_->send(m);
    }

    void silence() override {
        gm_->silence();
        power_on();
    }

    void render(float* out, size_t frames) override { gm_->render(out, frames); }

  private:
    void control(uint8_t channel, uint8_t controller, uint8_t value) {
        gm_->send({0, static_cast<uint8_t>(0xB0 | channel), controller, value});
    }

    void power_on() {
        for (uint8_t part = 0; part < part_count; ++part) {
            const auto channel = static_cast<uint8_t>(first_part_channel + part);
            gm_->send({0, static_cast<uint8_t>(0xC0 | channel),
                       mt32::gm_program(mt32::power_on_programs[part]), 0});
            control(channel, 101, 0); // registered parameter 0: bend range
            control(channel, 100, 0);
            control(channel, 6, bend_range_semitones);
            control(channel, 38, 0);
            control(channel, 101, 127); // no parameter selected
            control(channel, 100, 127);
        }
    }

    std::unique_ptr<Synth> gm_;
};

} // namespace

std::unique_ptr<Synth> make_mt32_synth(std::unique_ptr<Synth> general_midi) {
    return std::make_unique<Mt32Synth>(std::move(general_midi));
}

} // namespace drivers
