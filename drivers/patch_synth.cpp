/*
 * Plays General MIDI on 32 software voices that resample GUS patch samples from a shared PatchSet.
 * send updates the sixteen channels' state and starts, releases or cuts voices. render mixes into
 * the caller's interleaved stereo buffer in blocks of up to 32 frames. For each sounding voice it
 * advances the envelope once per block, then steps through the sample in 32.32 fixed point with
 * linear interpolation. A voice is free while its sample pointer is null, and clock_ orders starts
 * and releases for voice stealing; silence clears everything at once.
 */
#include "patch_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace drivers {

namespace {

constexpr int voice_count = 32;
constexpr int percussion_channel = 9;
// Envelopes, tremolo and vibrato move once per block of this many frames;
// the loudness is ramped across each block so that it never steps.
constexpr size_t control_frames = 32;
// The card's volume ramps count time at its 44.1 kHz voice rate.
constexpr double gus_rate_hz = 44100;
// Envelope levels are the card's 12-bit logarithmic volume: 256 steps a
// factor of two, 4095 full.
constexpr double full_level = 4095;
constexpr double silent_level = 0;
// A voice without an envelope, or released after its envelope has run its
// course, fades over this long in a seventh stage of its own.
constexpr double plain_release_s = 0.02;
// Stages 0 to 5 are the patch's own envelope; stage 6 is the plain fade set by fade_out, after
// which the voice ends.
constexpr int fade_stage = 6;
constexpr float output_gain = 0.62f;
constexpr uint64_t one = uint64_t{1} << 32; // a frame in 32.32 fixed point

struct Channel {
    const LoadedPatch* patch = nullptr;
    uint8_t volume = 100;
    uint8_t expression = 127;
    int pan = -1; // -1 until set: each sample's own balance
    int bend = 0;
    int bend_range_semitones = 2;
    bool sustain = false;
    uint8_t rpn_msb = 0x7F;
    uint8_t rpn_lsb = 0x7F;
};

struct Voice {
    const GusSample* sample = nullptr; // null: free
    float patch_gain = 1;
    int channel = 0;
    uint8_t key = 0;
    float velocity_gain = 0;
    bool keyed = false;
    bool held_by_pedal = false;
    bool one_shot = false; // a drum: its key's release is ignored
    uint64_t started = 0, released = 0;

    uint64_t position = 0; // 32.32 frames
    // Loop points are shifted by 28, not 32, so they are taken as sixteenths of a frame; end is
    // the last frame, which keeps the interpolation's read of the next frame inside an unlooped
    // sample.
    uint64_t loop_start = 0, loop_end = 0, end = 0;
    bool backwards = false;
    double base_step = 0; // frames a mix frame, before bend and vibrato

    // 0 to 5 follow the sample's envelope, 6 is the fade.
    int stage = 0;
    double level = 0, target = 0, level_rate = 0; // level units a mix frame
    float amplitude = 0;                          // last block's, for the ramp
    double lfo_frames = 0;                        // since the note started
};

double note_hz(double note) {
    return 440.0 * std::exp2((note - 69.0) / 12.0);
}

// A MIDI value as a gain on the General MIDI 40 log10 loudness curve.
float midi_gain(uint8_t value) {
    // Squaring the 0-to-1 ratio gives the 40 log10 curve in amplitude: 64 gives about 0.254, near
    // -12 dB.
    const float x = float(value) / 127.0f;
    return x * x;
}

class PatchSynth : public Synth {
  public:
    // patches must be non-null with melodic[0] set, as make_patch_synth and load_patch_set see to;
    // reset reads it.
    PatchSynth(std::shared_ptr<const PatchSet> patches, unsigned rate_hz)
        : patches_(std::move(patches)), rate_hz_(rate_hz) {
        reset();
    }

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
            // On the percussion channel this changes only a patch that drums never use, since
            // note_on takes drums from the drum table.
            channels_[channel].patch = patches_->melodic[m.data1 & 0x7F];
            break;
        case 0xE0:
            // A 14-bit bend, LSB first: 0x00,0x40 gives 0 and 0x7F,0x7F gives 8191. Sounding
            // voices pick it up at their next block.
            channels_[channel].bend = (m.data1 | m.data2 << 7) - 8192;
            break;
        default:
            break;
        }
    }

    void silence() override { reset(); }

    void render(float* out, size_t frames) override {
        // Adds into out instead of overwriting it. Channel changes reach voices only at block
        // starts, so they land within 32 frames.
        while (frames > 0) {
            const size_t n = std::min(frames, control_frames);
            for (Voice& voice : voices_) {
                if (voice.sample) {
                    render_voice(voice, out, n);
                }
            }
            out += 2 * n;
            frames -= n;
        }
    }

  private:
    void reset() {
        voices_ = {};
        channels_ = {};
        for (Channel& channel : channels_) {
            channel.patch = patches_->melodic[0];
        }
        clock_ = 0;
    }

    void note_on(int channel, uint8_t key, uint8_t velocity) {
        const bool drum = channel == percussion_channel;
        const LoadedPatch* patch = drum ? patches_->drums[key & 0x7F] : channels_[channel].patch;
        // A drum key has no patch when the set has no drums at all.
        if (!patch || patch->patch.samples.empty()) {
            return;
        }
        const GusSample& sample = pick_sample(patch->patch, key);
        Voice& voice = voices_[size_t(pick_voice(channel, key))];
        voice = {};
        voice.sample = &sample;
        voice.patch_gain = patch->gain;
        voice.channel = channel;
        voice.key = key;
        voice.velocity_gain = midi_gain(velocity);
        voice.keyed = true;
        // Only unlooped drum samples are one-shots; a looped drum sample still takes note off.
        voice.one_shot = drum && !(sample.modes & kGusLooping);
        voice.started = ++clock_;
        voice.loop_start = uint64_t{sample.loop_start} << 28;
        voice.loop_end = uint64_t{sample.loop_end} << 28;
        voice.end = uint64_t{sample.length - 1} << 32;
        // The key's frequency over the sample's root (held in millihertz), times the sample's rate
        // over the mix rate: a key at the root of a 22050 Hz sample mixed at 44100 Hz steps 0.5
        // frames.
        voice.base_step =
            key_hz(sample, key) * 1000.0 / sample.root_mhz * sample.rate_hz / rate_hz_;
        start_stage(voice, 0);
        // Starting from zero makes the first block ramp up from silence instead of jumping to the
        // note's loudness.
        voice.amplitude = 0;
    }

    // The key's frequency after the patch's scale tuning.
    static double key_hz(const GusSample& s, uint8_t key) {
        // A scale_factor of 1024 is one semitone per key; with scale_note 60 and a factor of 512,
        // key 72 sounds as note 66.
        return note_hz(s.scale_note + (key - double(s.scale_note)) * s.scale_factor / 1024.0);
    }

    // The sample whose key range holds the key, else the one nearest it.
    static const GusSample& pick_sample(const GusPatch& patch, uint8_t key) {
        // Ranges are compared in millihertz, as the samples hold them; among samples at equal
        // distance, the first one wins.
        const double mhz = note_hz(key) * 1000.0;
        const GusSample* best = &patch.samples.front();
        double best_distance = -1;
        for (const GusSample& s : patch.samples) {
            const double distance = mhz < s.low_mhz    ? s.low_mhz - mhz
                                    : mhz > s.high_mhz ? mhz - s.high_mhz
                                                       : 0;
            if (best_distance < 0 || distance < best_distance) {
                best = &s;
                best_distance = distance;
            }
        }
        return *best;
    }

    // A free voice; else the one released longest ago; else the oldest.
    int pick_voice(int channel, uint8_t key) const {
        // The first slot in index order that is free or already sounds this key (pedal-held
        // included, one-shots not) is taken, so a free slot earlier in the array leaves a same-key
        // voice sounding.
        int best = -1;
        for (int v = 0; v < voice_count; ++v) {
            const Voice& voice = voices_[size_t(v)];
            if (!voice.sample) {
                return v;
            }
            if (voice.channel == channel && voice.key == key && voice.keyed && !voice.one_shot) {
                return v;
            }
        }
        for (int v = 0; v < voice_count; ++v) {
            const Voice& voice = voices_[size_t(v)];
            if (!voice.keyed && (best < 0 || voice.released < voices_[size_t(best)].released)) {
                best = v;
            }
        }
        if (best >= 0) {
            return best;
        }
        // With every voice keyed, the one started earliest is stolen and cut without a fade.
        best = 0;
        for (int v = 1; v < voice_count; ++v) {
            if (voices_[size_t(v)].started < voices_[size_t(best)].started) {
                best = v;
            }
        }
        return best;
    }

    void note_off(int channel, uint8_t key) {
        for (Voice& voice : voices_) {
            // Pedal-held voices are skipped, so a repeated note off changes nothing; one-shots
            // ignore note off.
            if (!voice.sample || voice.channel != channel || voice.key != key || !voice.keyed ||
                voice.one_shot || voice.held_by_pedal) {
                continue;
            }
            if (channels_[size_t(channel)].sustain) {
                voice.held_by_pedal = true;
            } else {
                release(voice);
            }
        }
    }

    void release(Voice& voice) {
        voice.keyed = false;
        voice.held_by_pedal = false;
        voice.released = ++clock_;
        const uint8_t modes = voice.sample->modes;
        // Stages 3 and 4 are already releasing and run on; stage 5 or later, or a sample without
        // an envelope, fades over plain_release_s.
        if (!(modes & kGusEnvelope) || voice.stage >= 5) {
            fade_out(voice);
        } else if (voice.stage < 3) {
            start_stage(voice, (modes & kGusFastRelease) ? 5 : 3);
        }
    }

    // Envelope stage `stage` moves the level to the stage's offset at the
    // stage's rate: six bits of increment, and two of range, each range
    // eight times slower than the one before.
    void start_stage(Voice& voice, int stage) {
        const GusSample& s = *voice.sample;
        voice.stage = stage;
        if (!(s.modes & kGusEnvelope)) {
            voice.level = voice.target = full_level;
            voice.level_rate = 0;
            return;
        }
        // Rate 0x3F (range 0, increment 63) moves 63 level units per card frame; at a 48 kHz mix
        // that is 63 × 44100 / 48000 ≈ 57.9 per mix frame, reaching offset 255 (4080) from 0 in
        // about 70 frames. Range 3 is 512 times slower. Offsets are scaled by 16 onto the 12-bit
        // level.
        const uint8_t rate = s.envelope_rates[size_t(stage)];
        const int range = rate >> 6;
        const double per_gus_frame = (rate & 0x3F) * std::exp2(3.0 * (3 - range) - 13.0) * 16.0;
        voice.target = s.envelope_offsets[size_t(stage)] * 16.0;
        voice.level_rate = per_gus_frame * gus_rate_hz / rate_hz_;
    }

    // Moves the envelope on by `frames`; false once the voice has ended.
    bool advance_envelope(Voice& voice, size_t frames) {
        const uint8_t modes = voice.sample->modes;
        double left = double(frames);
        // Spends the block across as many stage ends as fit, carrying the leftover frames into the
        // next stage.
        for (;;) {
            const double gap = voice.target - voice.level;
            if (gap != 0) {
                // With a gap but a zero rate, the level holds while the key is down; once
                // released, it fades.
                if (voice.level_rate <= 0) { // a stage that never moves
                    if (voice.keyed) {
                        return true;
                    }
                    fade_out(voice);
                    continue;
                }
                const double needed = std::fabs(gap) / voice.level_rate;
                if (needed > left) {
                    voice.level += std::copysign(voice.level_rate * left, gap);
                    return true;
                }
                left -= needed;
                voice.level = voice.target;
            }
            if (voice.stage == fade_stage) {
                return false;
            }
            if (!(modes & kGusEnvelope)) {
                return true;
            }
            if (voice.stage == 2 && voice.keyed && (modes & kGusSustain)) {
                return true; // held until key off
            }
            if (voice.stage == 5) {
                // When stage 5 has finished, a held key keeps whatever level is left; a released
                // or silent voice ends.
                return voice.keyed && voice.level > silent_level;
            }
            start_stage(voice, voice.stage + 1);
        }
    }

    void fade_out(Voice& voice) {
        voice.stage = fade_stage;
        voice.target = silent_level;
        // From full level the fade takes 20 ms, and less from lower levels: at 48 kHz that is 4095
        // / 960 ≈ 4.27 units per frame.
        voice.level_rate = full_level / (plain_release_s * rate_hz_);
    }

    static double lfo(const GusLfo& lfo, double frames, double rate_hz) {
        if (lfo.depth == 0 || lfo.rate == 0) {
            return 0;
        }
        // Rate 255 is about 6.7 Hz; a sweep fades the wobble in over up to
        // 2.55 s.
        const double t = frames / rate_hz;
        const double fade = lfo.sweep == 0 ? 1.0 : std::min(1.0, t / (lfo.sweep * 0.01));
        // The sweep counts hundredths of a second; the result stays within ±depth/255.
        return fade * lfo.depth / 255.0 * std::sin(2 * M_PI * (lfo.rate / 38.0) * t);
    }

    void render_voice(Voice& voice, float* out, size_t frames) {
        const GusSample& s = *voice.sample;
        const Channel& ch = channels_[size_t(voice.channel)];
        // The envelope moves first, so the block's loudness is the level at the end of the block.
        if (!advance_envelope(voice, frames)) {
            voice.sample = nullptr;
            return;
        }
        voice.lfo_frames += double(frames);
        // Tremolo up to half the loudness either way; vibrato up to half a
        // semitone.
        const double tremolo = 1.0 + 0.5 * lfo(s.tremolo, voice.lfo_frames, rate_hz_);
        const double vibrato = lfo(s.vibrato, voice.lfo_frames, rate_hz_) * 0.5;
        const double bend = ch.bend_range_semitones * ch.bend / 8192.0;
        // Far beyond any real note; keeps the fixed point in range for any
        // tuning a patch may claim.
        const double step_frames =
            std::min(voice.base_step * std::exp2((bend + vibrato) / 12.0), 65536.0);
        const auto step = static_cast<uint64_t>(step_frames * double(one));

        // 256 level units per factor of two: 4095 gives 1 and 3839 gives 0.5. Dividing by 32768
        // brings 16-bit samples to ±1.
        const float target = float(std::exp2((voice.level - full_level) / 256.0) * tremolo) *
                             voice.velocity_gain * voice.patch_gain * midi_gain(ch.volume) *
                             midi_gain(ch.expression) * output_gain / 32768.0f;
        const float pan = ch.pan >= 0 ? float(ch.pan) / 127.0f : float(s.balance) / 15.0f;
        // A centre pan gives full level on both sides; 0 sounds left only and 127 right only.
        const float left = std::min(1.0f, 2.0f * (1.0f - pan));
        const float right = std::min(1.0f, 2.0f * pan);
        float amplitude = voice.amplitude;
        // The amplitude walks linearly from the last block's value to this one, so changes in
        // envelope, tremolo, volume or expression never step.
        const float ramp = (target - amplitude) / float(frames);
        voice.amplitude = target;

        const int16_t* data = s.frames.data();
        const bool looping = s.modes & kGusLooping;
        for (size_t i = 0; i < frames; ++i) {
            const size_t index = size_t(voice.position >> 32);
            const float fraction = float(voice.position & (one - 1)) * (1.0f / 4294967296.0f);
            const float a = data[index];
            // data[index + 1] is read, so the position must stay below the last frame; end keeps
            // it there for unlooped samples.
            const float value = (a + (float(data[index + 1]) - a) * fraction) * amplitude;
            out[2 * i] += value * left;
            out[2 * i + 1] += value * right;
            amplitude += ramp;
            // A voice that runs out mid-block is freed, and the rest of its block stays silent.
            if (!step_voice(voice, step, looping)) {
                voice.sample = nullptr;
                return;
            }
        }
    }

    // Moves the play position by one mix frame; false at the end of an
    // unlooped sample.
    static bool step_voice(Voice& voice, uint64_t step, bool looping) {
        const uint8_t modes = voice.sample->modes;
        if (voice.backwards) {
            // Going backwards past loop_start, a bidirectional loop reflects forward by the
            // overshoot, while a backward loop wraps to loop_end less the overshoot, modulo the
            // loop length.
            if (voice.position < voice.loop_start + step) {
                const uint64_t under = voice.loop_start + step - voice.position;
                const uint64_t length = voice.loop_end - voice.loop_start;
                if (modes & kGusBidirectional) {
                    voice.position = voice.loop_start + under % length;
                    voice.backwards = false;
                } else {
                    voice.position = voice.loop_end - under % length;
                }
            } else {
                voice.position -= step;
            }
            return true;
        }
        voice.position += step;
        if (looping && voice.position >= voice.loop_end) {
            const uint64_t over = voice.position - voice.loop_end;
            const uint64_t length = voice.loop_end - voice.loop_start;
            // Past loop_end, a bidirectional or backward loop turns round, reflecting the
            // overshoot; a forward loop wraps: with a loop from frame 100 to 200, position 203
            // goes to 103.
            if (modes & (kGusBidirectional | kGusBackward)) {
                voice.position = voice.loop_end - 1 - over % length;
                voice.backwards = true;
            } else {
                voice.position = voice.loop_start + over % length;
            }
            return true;
        }
        return looping || voice.position < voice.end;
    }

    void control_change(int channel, uint8_t controller, uint8_t value) {
        Channel& ch = channels_[size_t(channel)];
        switch (controller) {
        case 6:
            // Data entry sets the bend range only while RPN 0/0 is selected; the value is capped
            // at 24.
            if (ch.rpn_msb == 0 && ch.rpn_lsb == 0) {
                ch.bend_range_semitones = std::min<int>(value, 24);
            }
            break;
        // Volume, pan and expression are only stored; render reads them at each block.
        case 7:
            ch.volume = value;
            break;
        case 10:
            ch.pan = value;
            break;
        case 11:
            ch.expression = value;
            break;
        case 64:
            ch.sustain = value >= 64;
            if (!ch.sustain) {
                for (Voice& voice : voices_) {
                    if (voice.sample && voice.channel == channel && voice.held_by_pedal) {
                        release(voice);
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
        // All sound off frees the channel's voices at once, with no release or fade.
        case 120:
            for (Voice& voice : voices_) {
                if (voice.channel == channel) {
                    voice.sample = nullptr;
                }
            }
            break;
        // Volume and pan stay as they are; lifting the pedal through the controller 64 path
        // releases notes it was holding.
        case 121:
            ch.expression = 127;
            ch.bend = 0;
            ch.rpn_msb = ch.rpn_lsb = 0x7F;
            control_change(channel, 64, 0);
            break;
        // Pedal-held notes are released too, in spite of the pedal.
        case 123:
            for (Voice& voice : voices_) {
                if (voice.sample && voice.channel == channel && voice.keyed && !voice.one_shot) {
                    release(voice);
                }
            }
            break;
        default:
            break;
        }
    }

    std::shared_ptr<const PatchSet> patches_;
    double rate_hz_;
    std::array<Voice, voice_count> voices_{};
    std::array<Channel, 16> channels_{};
    uint64_t clock_ = 0;
};

} // namespace

std::unique_ptr<Synth> make_patch_synth(std::shared_ptr<const PatchSet> patches, unsigned rate_hz) {
    // Empty patches, as load_patch_set gives for an unusable configuration, yield no synthesiser.
    if (!patches) {
        return nullptr;
    }
    return std::make_unique<PatchSynth>(std::move(patches), rate_hz);
}

} // namespace drivers
