// Inside the platform: the mix, made at mix_rate_hz in small blocks, brought
// to an output's own rate by linear interpolation.
#pragma once

#include <cstddef>
#include <vector>

namespace platform::audio::internal {

class Resampler {
  public:
    // Where the blocks come from: writes `frames` stereo frames at
    // mix_rate_hz into `out`.
    using Pull = void (*)(float* out, size_t frames);
    // The mix is pulled this many frames (2.9 ms) at a time.
    static constexpr size_t block_frames = 64;

    Resampler(unsigned out_rate_hz, Pull pull);
    // Writes `frames` stereo frames at the output's rate.
    void fill(float* out, size_t frames);

  private:
    void next_frame();

    Pull pull_;
    double step_;
    double phase_ = 1.0;
    std::vector<float> block_;
    size_t block_at_ = block_frames;
    float previous_[2] = {0, 0};
    float current_[2] = {0, 0};
};

} // namespace platform::audio::internal
