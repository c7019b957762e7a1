// The sample mixer that every card shares: up to four channels, each playing
// unsigned 8-bit bytes of its 64 KB buffer from the header's start to its
// end, then on from the loop offset again and again where the loop is not 0.
//
// Bytes are taken as they fall (no interpolation), as the cards' own mixers
// did; at the recorded rate a channel therefore reproduces its bytes exactly.
// The Mixer is not locked: its owner (a card) locks around every call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace drivers {

class Mixer {
  public:
    static constexpr unsigned max_channels = 4;
    static constexpr uint16_t idle = 0xFFFF;
    // The pitch at which a sample plays at its recorded rate; twice it plays
    // an octave up.
    static constexpr unsigned natural_pitch = 262;
    // Three octaves either way.
    static constexpr unsigned min_pitch = (natural_pitch + 7) / 8;
    static constexpr unsigned max_pitch = natural_pitch * 8;
    static constexpr unsigned min_recorded_rate_hz = 4000;
    static constexpr unsigned max_recorded_rate_hz = 48000;
    static constexpr uint8_t max_level = 127; // volume and pan
    static constexpr uint8_t centre_pan = 64;

    // Stops every channel; false (nothing changed) unless 1 <= count <= 4.
    bool set_channel_count(unsigned count);
    unsigned channel_count() const { return count_; }

    // Starts `channel` on the 64 KB `buffer`, whose header lies at
    // `header_offset`. Refused when the channel, volume, pan or header is
    // not playable. The pitch goes back to the recorded rate.
    bool play(unsigned channel, const uint8_t* buffer, uint32_t header_offset, uint8_t volume,
              uint8_t pan);
    void stop(unsigned channel);
    void stop_all();
    bool set_volume(unsigned channel, uint8_t volume);
    bool set_pan(unsigned channel, uint8_t pan);
    bool set_pitch(unsigned channel, unsigned recorded_rate_hz, unsigned pitch);
    // True while any channel plays.
    bool playing() const;
    // The offset of the byte playing next, or idle.
    uint16_t position(unsigned channel) const;

    // Adds `frames` interleaved stereo frames at `rate_hz` into `out`.
    void render(float* out, size_t frames, unsigned rate_hz);

  private:
    struct Channel {
        const uint8_t* buffer = nullptr;
        bool playing = false;
        uint32_t end = 0;
        uint32_t loop = 0;
        uint64_t position = 0; // 32.32 fixed point, in bytes
        unsigned recorded_rate_hz = 22050;
        unsigned pitch = natural_pitch;
        uint8_t volume = max_level;
        uint8_t pan = centre_pan;
    };
    void render_channel(Channel& c, float* out, size_t frames, unsigned rate_hz);

    std::array<Channel, max_channels> channels_{};
    unsigned count_ = 0;
};

} // namespace drivers
