/*
 * Mixes the playing channels' unsigned 8-bit samples into an interleaved float stereo buffer. Each
 * channel moves through its bytes with a 32.32 fixed-point position. play takes start, end and
 * loop from the header's window, set_pitch changes how fast the position advances, and render adds
 * each playing channel on top of what out already holds.
 */
#include "mixer.h"

#include "sample_header.h"

namespace drivers {

namespace {

constexpr unsigned fraction_bits = 32;

// Balance rather than a pan law: the centre leaves both sides at full level,
// and each side falls linearly to nothing at its far end.
float left_gain(uint8_t pan) {
    // For example, pan 96 leaves the right side at 1 and gives the left (127 - 96) / (127 - 64) ≈
    // 0.49.
    return pan <= Mixer::centre_pan
               ? 1.0f
               : float(Mixer::max_level - pan) / float(Mixer::max_level - Mixer::centre_pan);
}

float right_gain(uint8_t pan) {
    return pan >= Mixer::centre_pan ? 1.0f : float(pan) / float(Mixer::centre_pan);
}

} // namespace

bool Mixer::set_channel_count(unsigned count) {
    if (count < 1 || count > max_channels) {
        return false;
    }
    // All four channels stop, not only the first count_, so a channel above a smaller count cannot
    // start sounding again when the count grows.
    stop_all();
    count_ = count;
    return true;
}

bool Mixer::play(unsigned channel, const uint8_t* buffer, uint32_t header_offset, uint8_t volume,
                 uint8_t pan) {
    if (channel >= count_ || volume > max_level || pan > max_level) {
        return false;
    }
    const auto window = playable_window(buffer, header_offset);
    if (!window) {
        return false;
    }
    Channel& c = channels_[channel];
    c.buffer = buffer;
    c.end = window->data_end;
    c.loop = window->loop_start;
    c.position = uint64_t{window->data_start} << fraction_bits;
    // A new play always starts at 22050 Hz and natural pitch, whatever earlier set_pitch calls
    // chose.
    c.recorded_rate_hz = 22050;
    c.pitch = natural_pitch;
    c.volume = volume;
    c.pan = pan;
    c.playing = true;
    return true;
}

void Mixer::stop(unsigned channel) {
    if (channel < count_) {
        channels_[channel].playing = false;
    }
}

void Mixer::stop_all() {
    for (Channel& c : channels_) {
        c.playing = false;
    }
}

bool Mixer::playing() const {
    for (unsigned i = 0; i < count_; ++i) {
        if (channels_[i].playing) {
            return true;
        }
    }
    return false;
}

bool Mixer::set_volume(unsigned channel, uint8_t volume) {
    if (channel >= count_ || volume > max_level) {
        return false;
    }
    channels_[channel].volume = volume;
    return true;
}

bool Mixer::set_pan(unsigned channel, uint8_t pan) {
    if (channel >= count_ || pan > max_level) {
        return false;
    }
    channels_[channel].pan = pan;
    return true;
}

bool Mixer::set_pitch(unsigned channel, unsigned recorded_rate_hz, unsigned pitch) {
    if (channel >= count_ || pitch < min_pitch || pitch > max_pitch ||
        recorded_rate_hz < min_recorded_rate_hz || recorded_rate_hz > max_recorded_rate_hz) {
        return false;
    }
    channels_[channel].recorded_rate_hz = recorded_rate_hz;
    channels_[channel].pitch = pitch;
    return true;
}

uint16_t Mixer::position(unsigned channel) const {
    if (channel >= count_ || !channels_[channel].playing) {
        return idle;
    }
    // The integer part of the 32.32 position, cut to 16 bits.
    return static_cast<uint16_t>(channels_[channel].position >> fraction_bits);
}

void Mixer::render(float* out, size_t frames, unsigned rate_hz) {
    if (rate_hz == 0) {
        return;
    }
    for (unsigned i = 0; i < count_; ++i) {
        if (channels_[i].playing) {
            render_channel(channels_[i], out, frames, rate_hz);
        }
    }
}

void Mixer::render_channel(Channel& c, float* out, size_t frames, unsigned rate_hz) {
    // The step is pitch × recorded rate / (natural pitch × output rate), in 32.32 form. At natural
    // pitch, 22050 Hz played out at 44100 Hz gives 1 << 31 (half a byte), so each byte sounds for
    // two frames. Even the largest pitch and rate stay below 2^59, so the product does not
    // overflow.
    const uint64_t step = (uint64_t{c.pitch} * c.recorded_rate_hz << fraction_bits) /
                          (uint64_t{natural_pitch} * rate_hz);
    // The 1/128 scales a centred byte (-128 to 127) to about ±1 at full volume.
    const float level = float(c.volume) / float(max_level) / 128.0f;
    const float gl = level * left_gain(c.pan);
    const float gr = level * right_gain(c.pan);
    const uint64_t end = uint64_t{c.end} << fraction_bits;
    const uint64_t loop = uint64_t{c.loop} << fraction_bits;
    const uint8_t* buffer = c.buffer;
    uint64_t position = c.position;
    for (size_t i = 0; i < frames; ++i) {
        const float s = float(int(buffer[position >> fraction_bits]) - 128);
        out[2 * i] += s * gl;
        out[2 * i + 1] += s * gr;
        position += step;
        if (position >= end) {
            // A loop offset of 0 means the sample does not loop: the channel stops and the rest of
            // out is left as it was.
            if (c.loop == 0) {
                c.playing = false;
                break;
            }
            // The overshoot past end carries into the loop, and the modulo covers a step longer
            // than the loop. For example, end 1000, loop 600 and position 1003.5 give 603.5.
            position = loop + (position - end) % (end - loop);
        }
    }
    c.position = position;
}

} // namespace drivers
