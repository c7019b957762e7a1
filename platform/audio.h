// Audio output. Sources are mixed and sent to the SDL2 device at its rate;
// without a device (or with SDL_AUDIODRIVER=dummy) a null output consumes
// audio in real time, and by the manual clock in tests, so play positions
// advance the same way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::audio {

class Source {
public:
    virtual ~Source() = default;
    // Adds `frames` interleaved stereo frames at `rate_hz` into `out`.
    virtual void render(float* out, size_t frames, unsigned rate_hz) = 0;
};

void attach(Source* source);
void detach(Source* source);

// True while a real device is open.
bool device_open();
unsigned rate_hz();

} // namespace platform::audio
