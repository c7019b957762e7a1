#include "opl_synth.h"

#include "opl_bank.h"

#include <adplug/nemuopl.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <soxr.h>
#include <vector>

namespace drivers {

namespace {

constexpr int voice_count = 18;
constexpr int percussion_channel = 9;
// Modulator register offsets of the nine channels of each register bank;
// each carrier sits three above its modulator.
constexpr std::array<int, 9> operator_offsets = {0, 1, 2, 8, 9, 10, 16, 17, 18};
constexpr uint8_t left_bit = 0x10;
constexpr uint8_t right_bit = 0x20;
constexpr uint8_t key_on_bit = 0x20;
// Nuked's 16-bit output is quiet for a single voice; this brings a full
// chord near full scale without the chip's own clipping.
constexpr float output_gain = 1.66f;
// The chip is left alone once nothing is keyed and its output has stayed
// within the floor for this long: an idle card costs nothing. A released
// operator never reaches exact zero; the chip leaves a tone of a count or
// two in the lowest bit.
constexpr size_t idle_after_frames = opl_rate_hz / 10;
constexpr int silence_floor = 4;
constexpr size_t chip_chunk_frames = 1024;
constexpr size_t out_chunk_frames = 1024;

struct Channel {
    uint8_t program = 0;
    uint8_t volume = 100;
    uint8_t expression = 127;
    uint8_t pan = 64;
    int bend = 0; // -8192 to 8191
    int bend_range_semitones = 2;
    bool sustain = false;
    uint8_t rpn_msb = 0x7F;
    uint8_t rpn_lsb = 0x7F;
};

struct Voice {
    const OplPatch* patch = nullptr;
    int channel = -1; // -1: never used since the last reset
    uint8_t key = 0;  // the key the note was started by
    uint8_t note = 0; // the note it sounds (a drum's own note)
    uint8_t velocity = 0;
    bool keyed = false;
    bool held_by_pedal = false;
    uint64_t started = 0;
    uint64_t released = 0;
};

// Attenuation in 0.75 dB steps for a MIDI value on a 40 log10 curve, the
// General MIDI loudness law for velocity, volume and expression.
int attenuation_steps(uint8_t value) {
    if (value == 0) {
        return 63;
    }
    return static_cast<int>(std::lround(40.0 * std::log10(127.0 / value) / 0.75));
}

class OplSynth : public Synth {
  public:
    OplSynth(soxr_t resampler)
        : chip_(static_cast<int>(opl_rate_hz)), resampler_(resampler),
          chip_buffer_(2 * chip_chunk_frames), out_buffer_(2 * out_chunk_frames) {
        soxr_set_input_fn(resampler_, &OplSynth::supply, this, chip_chunk_frames);
        reset_chip();
    }
    ~OplSynth() override { soxr_delete(resampler_); }
    OplSynth(const OplSynth&) = delete;
    OplSynth& operator=(const OplSynth&) = delete;

    void send(const MidiMessage& m) override {
        const int channel = m.status & 0x0F;
        switch (m.status & 0xF0) {
        case 0x80:
            note_off(channel, m.data1);
            break;
        case 0x90:
            if (m.data2 == 0) {
                note_off(channel, m.data1);
            } else {
                note_on(channel, m.data1, m.data2);
            }
            break;
        case 0xB0:
            control_change(channel, m.data1, m.data2);
            break;
        case 0xC0:
            channels_[channel].program = m.data1 & 0x7F;
            break;
        case 0xE0:
            channels_[channel].bend = (m.data1 | m.data2 << 7) - 8192;
            for (int v = 0; v < voice_count; ++v) {
                if (voices_[v].channel == channel) {
                    write_pitch(v);
                }
            }
            break;
        default: // aftertouch has no place on this chip
            break;
        }
    }

    void silence() override {
        reset_chip();
        soxr_clear(resampler_);
        soxr_set_input_fn(resampler_, &OplSynth::supply, this, chip_chunk_frames);
    }

    void render(float* out, size_t frames) override {
        if (idle()) {
            return;
        }
        while (frames > 0) {
            const size_t want = std::min(frames, out_chunk_frames);
            const size_t got = soxr_output(resampler_, out_buffer_.data(), want);
            for (size_t i = 0; i < 2 * got; ++i) {
                out[i] += output_gain * out_buffer_[i];
            }
            if (got < want) {
                return;
            }
            out += 2 * got;
            frames -= got;
        }
    }

  private:
    static size_t supply(void* self, soxr_in_t* data, size_t requested) {
        auto& synth = *static_cast<OplSynth*>(self);
        const size_t n = std::clamp<size_t>(requested, 1, chip_chunk_frames);
        synth.chip_.update(synth.chip_buffer_.data(), static_cast<int>(n));
        // Only a chip with nothing keyed can fall idle; only then is its
        // output worth looking at.
        const bool silent = !synth.any_keyed() &&
                            std::all_of(synth.chip_buffer_.begin(),
                                        synth.chip_buffer_.begin() + 2 * static_cast<long>(n),
                                        [](int16_t s) { return std::abs(s) <= silence_floor; });
        synth.silent_frames_ = silent ? synth.silent_frames_ + n : 0;
        *data = synth.chip_buffer_.data();
        return n;
    }

    bool any_keyed() const {
        return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.keyed; });
    }

    bool idle() const { return silent_frames_ >= idle_after_frames && !any_keyed(); }

    void reset_chip() {
        chip_.init();
        write(0x105, 0x01); // OPL3 mode: both register banks, stereo bits
        write(0x104, 0x00); // every channel a two-operator voice
        write(0x01, 0x20);
        write(0xBD, 0xC0); // deep tremolo and vibrato, no rhythm mode
        voices_ = {};
        channels_ = {};
        clock_ = 0;
        silent_frames_ = 0;
    }

    void write(int reg, int value) { chip_.write(reg, value); }

    static int bank(int voice) { return voice < 9 ? 0 : 0x100; }
    static int modulator_reg(int voice) { return bank(voice) + operator_offsets[voice % 9]; }
    static int channel_reg(int voice) { return bank(voice) + voice % 9; }

    void note_on(int channel, uint8_t key, uint8_t velocity) {
        const OplPatch* patch;
        uint8_t note = key;
        if (channel == percussion_channel) {
            const OplDrum& drum = opl_drum(key);
            patch = &drum.patch;
            note = drum.note;
        } else {
            patch = &opl_melodic_patch(channels_[channel].program);
        }
        const int v = pick_voice(channel, key);
        Voice& voice = voices_[v];
        if (voice.keyed) {
            write(channel_reg(v) + 0xB0, 0); // off first, so that the envelope restarts
        }
        voice = {patch, channel, key, note, velocity, true, false, ++clock_, 0};
        write_patch(v);
        write_pitch(v);
    }

    // A key struck again reuses its own voice; else a voice that is not
    // keyed, the one released longest ago; else the oldest note is stolen.
    int pick_voice(int channel, uint8_t key) const {
        int best = -1;
        for (int v = 0; v < voice_count; ++v) {
            const Voice& voice = voices_[v];
            if (voice.channel == channel && voice.key == key && voice.keyed) {
                return v;
            }
        }
        for (int v = 0; v < voice_count; ++v) {
            const Voice& voice = voices_[v];
            if (!voice.keyed && (best < 0 || voice.released < voices_[best].released)) {
                best = v;
            }
        }
        if (best >= 0) {
            return best;
        }
        best = 0;
        for (int v = 1; v < voice_count; ++v) {
            if (voices_[v].started < voices_[best].started) {
                best = v;
            }
        }
        return best;
    }

    void note_off(int channel, uint8_t key) {
        for (int v = 0; v < voice_count; ++v) {
            Voice& voice = voices_[v];
            if (voice.channel != channel || voice.key != key || !voice.keyed ||
                voice.held_by_pedal) {
                continue;
            }
            if (channels_[channel].sustain) {
                voice.held_by_pedal = true;
            } else {
                key_off(v);
            }
        }
    }

    void key_off(int v) {
        Voice& voice = voices_[v];
        voice.keyed = false;
        voice.held_by_pedal = false;
        voice.released = ++clock_;
        write_pitch(v);
    }

    // Silences a voice at once: loudest attenuation and fastest release.
    void cut(int v) {
        const int op = modulator_reg(v);
        for (int reg : {op, op + 3}) {
            write(reg + 0x40, 0x3F);
            write(reg + 0x80, 0xFF);
        }
        key_off(v);
    }

    void control_change(int channel, uint8_t controller, uint8_t value) {
        Channel& ch = channels_[channel];
        switch (controller) {
        case 6: // data entry: the pitch bend range is the one parameter kept
            if (ch.rpn_msb == 0 && ch.rpn_lsb == 0) {
                ch.bend_range_semitones = std::min<int>(value, 24);
            }
            break;
        case 7:
            ch.volume = value;
            update_levels(channel);
            break;
        case 10:
            ch.pan = value;
            for (int v = 0; v < voice_count; ++v) {
                if (voices_[v].channel == channel) {
                    write_connection(v);
                }
            }
            break;
        case 11:
            ch.expression = value;
            update_levels(channel);
            break;
        case 64:
            ch.sustain = value >= 64;
            if (!ch.sustain) {
                for (int v = 0; v < voice_count; ++v) {
                    if (voices_[v].channel == channel && voices_[v].held_by_pedal) {
                        key_off(v);
                    }
                }
            }
            break;
        case 100:
            ch.rpn_lsb = value;
            break;
        case 101:
            ch.rpn_msb = value;
            break;
        case 120: // all sound off
            for (int v = 0; v < voice_count; ++v) {
                if (voices_[v].channel == channel) {
                    cut(v);
                }
            }
            break;
        case 121: // reset all controllers
            ch.expression = 127;
            ch.bend = 0;
            ch.rpn_msb = ch.rpn_lsb = 0x7F;
            control_change(channel, 64, 0);
            update_levels(channel);
            for (int v = 0; v < voice_count; ++v) {
                if (voices_[v].channel == channel) {
                    write_pitch(v);
                }
            }
            break;
        case 123: // all notes off
            for (int v = 0; v < voice_count; ++v) {
                if (voices_[v].channel == channel && voices_[v].keyed) {
                    key_off(v);
                }
            }
            break;
        default:
            break;
        }
    }

    void update_levels(int channel) {
        for (int v = 0; v < voice_count; ++v) {
            if (voices_[v].channel == channel && voices_[v].patch) {
                write_levels(v);
            }
        }
    }

    void write_patch(int v) {
        const OplPatch& patch = *voices_[v].patch;
        const int op = modulator_reg(v);
        const OplOperator* ops[2] = {&patch.modulator, &patch.carrier};
        for (int i = 0; i < 2; ++i) {
            const OplOperator& o = *ops[i];
            const int reg = op + 3 * i;
            write(reg + 0x20, o.flags | (o.mult & 0x0F));
            write(reg + 0x60, (o.attack & 0x0F) << 4 | (o.decay & 0x0F));
            write(reg + 0x80, (o.sustain & 0x0F) << 4 | (o.release & 0x0F));
            write(reg + 0xE0, o.wave & 0x07);
        }
        write_levels(v);
        write_connection(v);
    }

    // The carrier's level carries the note's loudness; so does the
    // modulator's when it sounds on its own.
    void write_levels(int v) {
        const Voice& voice = voices_[v];
        const Channel& ch = channels_[voice.channel];
        const int loudness = attenuation_steps(voice.velocity) + attenuation_steps(ch.volume) +
                             attenuation_steps(ch.expression);
        const int op = modulator_reg(v);
        const OplPatch& patch = *voice.patch;
        const int modulator = patch.modulator.level + (patch.additive ? loudness : 0);
        const int carrier = patch.carrier.level + loudness;
        write(op + 0x40, 0x40 | std::min(modulator, 63)); // some key scaling: tames high notes
        write(op + 3 + 0x40, std::min(carrier, 63));
    }

    // The chip pans only hard left, both, or hard right.
    void write_connection(int v) {
        const Voice& voice = voices_[v];
        const uint8_t pan = channels_[voice.channel].pan;
        const int sides = pan < 43 ? left_bit : pan > 84 ? right_bit : left_bit | right_bit;
        write(channel_reg(v) + 0xC0,
              sides | (voice.patch->feedback & 0x07) << 1 | (voice.patch->additive ? 1 : 0));
    }

    void write_pitch(int v) {
        const Voice& voice = voices_[v];
        const Channel& ch = channels_[voice.channel];
        double note = voice.note;
        if (voice.channel != percussion_channel) {
            note += ch.bend_range_semitones * ch.bend / 8192.0;
        }
        const double hz = 440.0 * std::exp2((note - 69.0) / 12.0);
        // The lowest block that holds the frequency keeps the most precision.
        int block = 0;
        double fnum = hz * double(1 << 20) / opl_rate_hz;
        while (fnum >= 1023.5 && block < 7) {
            fnum /= 2;
            ++block;
        }
        const int f = std::clamp(static_cast<int>(std::lround(fnum)), 0, 1023);
        write(channel_reg(v) + 0xA0, f & 0xFF);
        write(channel_reg(v) + 0xB0, (voice.keyed ? key_on_bit : 0) | block << 2 | f >> 8);
    }

    CNemuopl chip_;
    soxr_t resampler_;
    std::vector<int16_t> chip_buffer_;
    std::vector<float> out_buffer_;
    std::array<Voice, voice_count> voices_{};
    std::array<Channel, 16> channels_{};
    uint64_t clock_ = 0;
    size_t silent_frames_ = 0;
};

} // namespace

std::unique_ptr<Synth> make_opl_synth(unsigned rate_hz) {
    const soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_MQ, 0);
    soxr_error_t error = nullptr;
    soxr_t resampler = soxr_create(opl_rate_hz, rate_hz, 2, &error, &io, &quality, nullptr);
    if (error || !resampler) {
        return nullptr;
    }
    return std::make_unique<OplSynth>(resampler);
}

} // namespace drivers
