// Inside the platform: the two outputs behind audio.h and the mix they pull.
#pragma once

#include <cstddef>
#include <memory>

namespace platform::audio::internal {

// Writes the next `frames` stereo frames of the mix, at mix_rate_hz, into
// `out`: every source, clipped to [-1, 1], shown to the tap.
void mix(float* out, size_t frames);

class Output {
  public:
    virtual ~Output() = default;
    virtual bool is_device() const = 0;
    virtual unsigned rate_hz() const = 0;
    // A sound is about to start: an output that rests goes on.
    virtual void wake() {}
};

// The SDL2 device at its own rate, or nothing when none opens (or
// SDL_AUDIODRIVER asks for the dummy driver).
std::unique_ptr<Output> open_device_output();
// Consumes the mix in real time: by the manual clock's listeners when the
// clock is manual, else on a thread of its own.
std::unique_ptr<Output> open_null_output();

} // namespace platform::audio::internal
