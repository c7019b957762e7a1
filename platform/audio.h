// Audio output. Sources are mixed at mix_rate_hz and sent to the SDL2 device,
// resampled to its own rate; without a device (SDL_AUDIODRIVER=dummy, no
// device opens, or a machine made with the null output) a null output
// consumes the mix in real time, by the clock, so play positions advance the
// same way.
#pragma once

#include "platform/registration.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform::audio {

// The rate of the mix: the output asks every source for frames at this rate.
constexpr unsigned mix_rate_hz = 22050;

class Source {
  public:
    virtual ~Source() = default;
    // Adds `frames` interleaved stereo frames at `rate_hz` into `out`.
    virtual void render(float* out, size_t frames, unsigned rate_hz) = 0;
    // True while nothing plays that moves on by itself (no sample, no tune):
    // the source then adds nothing but what is dying away. A quiet source
    // calls wake() before it starts a sound.
    virtual bool quiet() { return false; }
};

// Attaches `source` to the mix while the returned handle lasts. The output
// opens with the first attachment and closes when the last one ends. A source
// attached twice is rendered once, while either attachment lasts. Once an
// attachment has ended, the mix no longer renders the source through it.
// Neither attaching nor ending may happen inside render. A handle that
// outlives the audio service (at the program's end) ends as nothing.
[[nodiscard]] Registration attach(Source& source);

// A source is about to start a sound: the output, resting while every
// source was quiet, goes on at once.
void wake();
// True while a sound plays or dies away; false once every source is quiet
// and the mix has been silent for a moment (the null output then rests).
bool sounding();

// A device left open while nothing sounds closes after a few seconds of
// silence, and the next sound (attach, wake) opens it again. until_rest_us
// is the time until it may close (0: now; UINT64_MAX: nothing to close, no
// device being open or a sound playing); rest() closes it when due. For the
// platform's waits, which end in time to close it.
uint64_t until_rest_us();
void rest();

// True while a real device is open.
bool device_open();
// The device's rate; mix_rate_hz for the null output, 0 while closed.
unsigned rate_hz();

// Sees every block of the mix as it leaves for the output: interleaved
// stereo frames at mix_rate_hz, each sample within [-1, 1]. Called on the
// thread that renders (the audio thread, or the one advancing the manual
// clock), while the returned handle lasts. One tap at a time: a new one
// replaces the one before, and ending the replaced one's handle leaves the
// new one in place.
using Tap = std::function<void(const float* frames, size_t count)>;
[[nodiscard]] Registration set_tap(Tap tap);

} // namespace platform::audio
