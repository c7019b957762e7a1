#include "fluid_synth.h"

#include <algorithm>
#include <fluidsynth.h>
#include <mutex>
#include <vector>

namespace drivers {

namespace {

// FluidSynth reports to the terminal by default, which would scribble over
// the text screen; the drivers stay quiet and answer with AL instead.
void quiet_fluidsynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
    });
}

class FluidSynth : public Synth {
  public:
    FluidSynth(fluid_settings_t* settings, fluid_synth_t* synth, unsigned rate_hz)
        : settings_(settings), synth_(synth), rate_hz_(rate_hz),
          tail_frames_(size_t{rate_hz} * tail_s) {}
    ~FluidSynth() override {
        delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
    }
    FluidSynth(const FluidSynth&) = delete;
    FluidSynth& operator=(const FluidSynth&) = delete;

    void send(const MidiMessage& m) override {
        const int channel = m.status & 0x0F;
        switch (m.status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth_, channel, m.data1);
            break;
        case 0x90:
            fluid_synth_noteon(synth_, channel, m.data1, m.data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth_, channel, m.data1, m.data2);
            break;
        case 0xB0:
            fluid_synth_cc(synth_, channel, m.data1, m.data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth_, channel, m.data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth_, channel, m.data1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(synth_, channel, m.data1 | m.data2 << 7);
            break;
        default:
            break;
        }
    }

    // FluidSynth ends the voices at its next rendering, and a reset before
    // that would keep them sounding; the reverb and chorus keep ringing in
    // their delay lines. So: voices off, a few frames rendered to end them,
    // the reset, then a second rendered with no voice left (under a
    // millisecond of CPU) to empty the delay lines. All of it is thrown away.
    void silence() override {
        fluid_synth_all_sounds_off(synth_, -1);
        discard(64);
        fluid_synth_system_reset(synth_);
        discard(rate_hz_);
        quiet_frames_ = tail_frames_;
    }

    // Once no voice has sounded for longer than any reverb tail, the synth
    // is left alone: an idle card costs nothing.
    void render(float* out, size_t frames) override {
        if (fluid_synth_get_active_voice_count(synth_) > 0) {
            quiet_frames_ = 0;
        } else if (quiet_frames_ >= tail_frames_) {
            return;
        } else {
            quiet_frames_ += frames;
        }
        scratch_.resize(2 * chunk);
        while (frames > 0) {
            const size_t n = std::min(frames, chunk);
            fluid_synth_write_float(synth_, static_cast<int>(n), scratch_.data(), 0, 2,
                                    scratch_.data(), 1, 2);
            for (size_t i = 0; i < 2 * n; ++i) {
                out[i] += scratch_[i];
            }
            out += 2 * n;
            frames -= n;
        }
    }

  private:
    static constexpr size_t tail_s = 3;
    static constexpr size_t chunk = 1024;

    void discard(size_t frames) {
        scratch_.resize(2 * chunk);
        while (frames > 0) {
            const size_t n = std::min(frames, chunk);
            fluid_synth_write_float(synth_, static_cast<int>(n), scratch_.data(), 0, 2,
                                    scratch_.data(), 1, 2);
            frames -= n;
        }
    }

    fluid_settings_t* settings_;
    fluid_synth_t* synth_;
    const unsigned rate_hz_;
    const size_t tail_frames_;
    size_t quiet_frames_ = 0;
    std::vector<float> scratch_;
};

} // namespace

std::unique_ptr<Synth> make_fluid_synth(const FluidOptions& options, unsigned rate_hz) {
    if (options.soundfont.empty()) {
        return nullptr;
    }
    quiet_fluidsynth();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) {
        return nullptr;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", rate_hz);
    fluid_settings_setint(settings, "synth.polyphony", 64);
    fluid_settings_setnum(settings, "synth.gain", options.gain);
    fluid_settings_setint(settings, "synth.reverb.active", options.reverb);
    fluid_settings_setint(settings, "synth.chorus.active", options.chorus);
    fluid_settings_setstr(settings, "synth.midi-bank-select", options.gs ? "gs" : "gm");
    fluid_synth_t* synth = new_fluid_synth(settings);
    if (!synth) {
        delete_fluid_settings(settings);
        return nullptr;
    }
    auto result = std::make_unique<FluidSynth>(settings, synth, rate_hz);
    if (fluid_synth_sfload(synth, options.soundfont.c_str(), 1) == FLUID_FAILED) {
        return nullptr;
    }
    return result;
}

} // namespace drivers
