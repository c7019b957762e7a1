/*
 * Puts a General MIDI synth behind an MT-32's MIDI interface. Each message is rewritten by
 * mt32_to_general_midi and then passed on or dropped. At construction and after each silence, the
 * eight parts get the module's power-on presets and a 12-semitone bend range. Rendering is done
 * entirely by the wrapped synth.
 */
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

    // The sequencer never passes System Exclusive messages on, so the
    // module's own are ignored.
    void send(const MidiMessage& message) override {
        if (const auto m = mt32_to_general_midi(message)) {
            gm_->send(*m);
        }
    }

    void silence() override {
        gm_->silence();
        // The power-on setup is sent again, so parts begin from the module's presets after a
        // silence.
        power_on();
    }

    void render(float* out, size_t frames) override { gm_->render(out, frames); }

  private:
    void power_on() {
        for (const MidiMessage& m : mt32_power_on()) {
            gm_->send(m);
        }
    }

    std::unique_ptr<Synth> gm_;
};

} // namespace

std::optional<MidiMessage> mt32_to_general_midi(const MidiMessage& message) {
    MidiMessage m = message;
    const uint8_t channel = m.status & 0x0F;
    const uint8_t kind = m.status & 0xF0;
    // On the rhythm channel, note and key-pressure keys are mapped and keys without sound are
    // dropped. Other messages pass unchanged.
    if (channel == rhythm_channel) {
        if (kind == 0xC0) {
            return std::nullopt; // the rhythm part has one kit
        }
        if (kind == 0x80 || kind == 0x90 || kind == 0xA0) {
            const auto key = mt32::gm_rhythm_key(m.data1);
            if (!key) {
                return std::nullopt;
            }
            m.data1 = *key;
        }
        return m;
    }
    // Only channels 2 to 9 (the eight parts) and 10 pass. For example, channels 1 and 11 to 16 are
    // dropped.
    if (channel < first_part_channel || channel >= first_part_channel + part_count) {
        return std::nullopt;
    }
    if (kind == 0xC0) {
        m.data1 = mt32::gm_program(m.data1);
    }
    return m;
}

std::vector<MidiMessage> mt32_power_on() {
    std::vector<MidiMessage> out;
    for (uint8_t part = 0; part < part_count; ++part) {
        const auto channel = static_cast<uint8_t>(first_part_channel + part);
        const auto control = static_cast<uint8_t>(0xB0 | channel);
        out.push_back({0, static_cast<uint8_t>(0xC0 | channel),
                       mt32::gm_program(mt32::power_on_programs[part]), 0});
        // Controllers 101/100 select RPN 0, 6 sets 12 semitones and 38 sets 0 cents. Selecting
        // 127/127 afterwards keeps later data entry from changing the bend range.
        out.push_back({0, control, 101, 0}); // registered parameter 0: bend range
        out.push_back({0, control, 100, 0});
        out.push_back({0, control, 6, bend_range_semitones});
        out.push_back({0, control, 38, 0});
        out.push_back({0, control, 101, 127}); // no parameter selected
        out.push_back({0, control, 100, 127});
    }
    return out;
}

std::unique_ptr<Synth> make_mt32_synth(std::unique_ptr<Synth> general_midi) {
    return std::make_unique<Mt32Synth>(std::move(general_midi));
}

} // namespace drivers
