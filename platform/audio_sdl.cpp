// The SDL2 device: opened at its own rate with a buffer of a few
// milliseconds; the mix is made in small blocks and resampled to the
// device's rate by linear interpolation.
#include "audio.h"
#include "audio_output.h"

#include <SDL.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform::audio::internal {

namespace {

// 256 frames at 48 kHz: 5.3 ms of buffer at the device.
constexpr Uint16 device_buffer_frames = 256;
constexpr int fallback_rate_hz = 48000;
// The mix is made this many frames (2.9 ms) at a time.
constexpr size_t mix_block_frames = 64;

class DeviceOutput : public Output {
  public:
    DeviceOutput() : block_(2 * mix_block_frames) {}
    ~DeviceOutput() override {
        if (device_ != 0)
            SDL_CloseAudioDevice(device_);
        // Quit runs even when open failed, balancing the SDL_InitSubSystem call in
        // open_device_output.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    bool open() {
        SDL_AudioSpec preferred{};
        int rate = fallback_rate_hz;
        if (SDL_GetDefaultAudioInfo(nullptr, &preferred, 0) == 0 && preferred.freq > 0)
            rate = preferred.freq;
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = device_buffer_frames;
        want.callback = &DeviceOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0)
            return false;
        rate_hz_ = static_cast<unsigned>(have.freq);
        // step_ is mix frames per output frame: the mix rate divided by the rate the device
        // granted.
        step_ = double(mix_rate_hz) / rate_hz_;
        // Unpausing starts the callbacks, so step_ has to be set before this line, because fill
        // reads it.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    bool is_device() const override { return true; }
    unsigned rate_hz() const override { return rate_hz_; }

  private:
    // Called on SDL's audio thread. length is in bytes; 8 bytes make one stereo float frame.
    static void callback(void* self, Uint8* stream, int length) {
        static_cast<DeviceOutput*>(self)->fill(reinterpret_cast<float*>(stream),
                                               static_cast<size_t>(length) / (2 * sizeof(float)));
    }

    void fill(float* out, size_t frames) {
        for (size_t i = 0; i < frames; ++i) {
            // Each output frame lies phase_ of the way from previous_ to current_, and the next
            // mix frame is taken whenever phase_ reaches 1. At a step of 0.5, one mix frame serves
            // two output frames, at t of 0 and 0.5.
            while (phase_ >= 1.0) {
                next_frame();
                phase_ -= 1.0;
            }
            const float t = static_cast<float>(phase_);
            out[2 * i] = previous_[0] + (current_[0] - previous_[0]) * t;
            out[2 * i + 1] = previous_[1] + (current_[1] - previous_[1]) * t;
            phase_ += step_;
        }
    }

    void next_frame() {
        // block_ holds mix_block_frames interleaved stereo frames. Once all of them are taken, mix
        // refills it on the audio thread.
        if (block_at_ == mix_block_frames) {
            mix(block_.data(), mix_block_frames);
            block_at_ = 0;
        }
        previous_[0] = current_[0];
        previous_[1] = current_[1];
        current_[0] = block_[2 * block_at_];
        current_[1] = block_[2 * block_at_ + 1];
        ++block_at_;
    }

    SDL_AudioDeviceID device_ = 0;
    unsigned rate_hz_ = 0;
    double step_ = 1.0;
    // Because phase_ starts at 1.0 and block_at_ starts at the block's end, the first fill mixes a
    // block at once, and its first output frame blends in from the silent previous_.
    double phase_ = 1.0;
    std::vector<float> block_;
    size_t block_at_ = mix_block_frames;
    float previous_[2] = {0, 0};
    float current_[2] = {0, 0};
};

} // namespace

std::unique_ptr<Output> open_device_output() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::string_view(driver) == "dummy")
        return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    auto output = std::make_unique<DeviceOutput>();
    // A failed open destroys the output, and its destructor undoes the subsystem init.
    if (!output->open())
        return nullptr;
    return output;
}

} // namespace platform::audio::internal
