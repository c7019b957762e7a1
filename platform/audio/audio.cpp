// The sources, the mix they make together, and the output that takes it.
#include "platform/audio.h"

#include "audio/audio_output.h"
#include "platform/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::audio {

namespace {

// Silence below this level counts as none; a sound dying away crosses it
// within a few seconds at most.
constexpr float silence_level = 1.0f / 32768;
// Quiet sources and a silent mix for this long: nothing sounds.
constexpr uint64_t rest_after_frames = mix_rate_hz / 10;

struct State {
    // The outputs read the clock while they run, so the clock is made
    // first and outlives this state, whose end closes the output.
    State() { clock::now_us(); }
    ~State() { output.reset(); }

    std::mutex output_mutex; // opening and closing the output
    std::unique_ptr<internal::Output> output;
    std::mutex mix_mutex; // the sources and the tap, while a mix is made
    std::vector<Source*> sources;
    Tap tap;
    uint64_t silent_frames = 0; // under mix_mutex
    std::atomic<bool> sounding{false};
};

State& state() {
    static State s;
    return s;
}

} // namespace

void attach(Source* source) {
    State& s = state();
    std::lock_guard output_lock(s.output_mutex);
    {
        std::lock_guard mix_lock(s.mix_mutex);
        if (std::find(s.sources.begin(), s.sources.end(), source) != s.sources.end())
            return;
        s.sources.push_back(source);
    }
    if (!s.output) {
        s.output = clock::is_manual() ? nullptr : internal::open_device_output();
        if (!s.output)
            s.output = internal::open_null_output();
    }
    {
        std::lock_guard mix_lock(s.mix_mutex);
        s.silent_frames = 0;
        s.sounding = true;
    }
    s.output->wake();
}

void detach(Source* source) {
    State& s = state();
    std::lock_guard output_lock(s.output_mutex);
    bool last;
    {
        std::lock_guard mix_lock(s.mix_mutex);
        s.sources.erase(std::remove(s.sources.begin(), s.sources.end(), source), s.sources.end());
        last = s.sources.empty();
    }
    if (last) {
        s.output.reset();
        s.sounding = false;
    }
}

void wake() {
    State& s = state();
    {
        std::lock_guard mix_lock(s.mix_mutex);
        s.silent_frames = 0;
        s.sounding = true;
    }
    std::lock_guard output_lock(s.output_mutex);
    if (s.output)
        s.output->wake();
}

bool sounding() {
    return state().sounding;
}

bool device_open() {
    State& s = state();
    std::lock_guard output_lock(s.output_mutex);
    return s.output && s.output->is_device();
}

unsigned rate_hz() {
    State& s = state();
    std::lock_guard output_lock(s.output_mutex);
    return s.output ? s.output->rate_hz() : 0;
}

void set_tap(Tap tap) {
    State& s = state();
    std::lock_guard mix_lock(s.mix_mutex);
    s.tap = std::move(tap);
}

void internal::mix(float* out, size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    State& s = state();
    std::lock_guard mix_lock(s.mix_mutex);
    bool quiet = true;
    for (Source* source : s.sources) {
        source->render(out, frames, mix_rate_hz);
        quiet = source->quiet() && quiet;
    }
    for (size_t i = 0; i < 2 * frames; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
        quiet = quiet && std::fabs(out[i]) < silence_level;
    }
    s.silent_frames = quiet ? s.silent_frames + frames : 0;
    s.sounding = s.silent_frames < rest_after_frames;
    if (s.tap)
        s.tap(out, frames);
}

} // namespace platform::audio
