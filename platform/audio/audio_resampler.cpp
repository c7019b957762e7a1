/*
 * Converts the mix to an output's rate. fill walks the output frames, and next_frame hands it mix
 * frames one at a time, pulling a fresh block through pull_ each time block_ has been used up.
 */
#include "audio/audio_resampler.h"

#include "platform/audio.h"

namespace platform::audio::internal {

Resampler::Resampler(unsigned out_rate_hz, Pull pull)
    : pull_(pull), step_(double(mix_rate_hz) / out_rate_hz), block_(2 * block_frames) {}

// Each output frame lies `phase_` of the way from the previous mix frame to
// the current one.
void Resampler::fill(float* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        // step_ is mix frames per output frame. At a step of 0.5, each mix frame serves two output
        // frames, at t of 0 and then 0.5.
        while (phase_ >= 1.0) {
            next_frame();
            phase_ -= 1.0;
        }
        const auto t = static_cast<float>(phase_);
        out[2 * i] = previous_[0] + (current_[0] - previous_[0]) * t;
        out[2 * i + 1] = previous_[1] + (current_[1] - previous_[1]) * t;
        phase_ += step_;
    }
}

void Resampler::next_frame() {
    if (block_at_ == block_frames) {
        pull_(block_.data(), block_frames);
        block_at_ = 0;
    }
    previous_[0] = current_[0];
    previous_[1] = current_[1];
    current_[0] = block_[2 * block_at_];
    current_[1] = block_[2 * block_at_ + 1];
    ++block_at_;
}

} // namespace platform::audio::internal
