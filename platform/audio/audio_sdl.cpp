// The SDL2 device: opened at its own rate with a buffer of a few
// milliseconds, fed with the mix resampled to that rate.
#include "audio/audio_output.h"
#include "audio/audio_resampler.h"
#include "audio/sdl_library.h"
#include "platform/audio.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace platform::audio::internal {

namespace {

// 256 frames at 48 kHz: 5.3 ms of buffer at the device.
constexpr Uint16 device_buffer_frames = 256;
constexpr int fallback_rate_hz = 48000;

class DeviceOutput : public Output {
  public:
    explicit DeviceOutput(const sdl::Library& sdl) : sdl_(sdl) {}
    ~DeviceOutput() override {
        if (device_ != 0) {
            sdl_.close_audio_device(device_);
        }
        // The subsystem is quit even when no device opened, balancing the init_subsystem that
        // open_device_output made before constructing this output.
        sdl_.quit_subsystem(SDL_INIT_AUDIO);
    }
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    bool open() {
        SDL_AudioSpec preferred{};
        int rate = fallback_rate_hz;
        // A failed query, or a reported rate of zero, keeps the 48000 Hz fallback.
        if (sdl_.default_audio_info(nullptr, &preferred, 0) == 0 && preferred.freq > 0) {
            rate = preferred.freq;
        }
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = device_buffer_frames;
        want.callback = &DeviceOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ =
            sdl_.open_audio_device(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            return false;
        }
        rate_hz_ = static_cast<unsigned>(have.freq);
        // The resampler can only be made once the granted rate is known. callback dereferences it,
        // so it must exist before the next line unpauses the device.
        resampler_.emplace(rate_hz_, &mix);
        sdl_.pause_audio_device(device_, 0);
        return true;
    }

    bool is_device() const override { return true; }
    unsigned rate_hz() const override { return rate_hz_; }

  private:
    // Runs on SDL's audio thread. length counts bytes: a stereo float frame is 8 bytes, so 2048
    // bytes become 256 frames.
    static void callback(void* self, Uint8* stream, int length) {
        static_cast<DeviceOutput*>(self)->resampler_->fill(
            reinterpret_cast<float*>(stream), static_cast<size_t>(length) / (2 * sizeof(float)));
    }

    const sdl::Library& sdl_;
    SDL_AudioDeviceID device_ = 0;
    unsigned rate_hz_ = 0;
    std::optional<Resampler> resampler_;
};

} // namespace

std::unique_ptr<Output> open_device_output() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::string_view(driver) == "dummy") {
        return nullptr;
    }
    const sdl::Library* sdl = sdl::library();
    if (sdl == nullptr || sdl->init_subsystem(SDL_INIT_AUDIO) != 0) {
        return nullptr;
    }
    auto output = std::make_unique<DeviceOutput>(*sdl);
    // When open fails, the output is destroyed here, and its destructor quits the audio subsystem
    // again.
    if (!output->open()) {
        return nullptr;
    }
    return output;
}

} // namespace platform::audio::internal
