// The sources, the mix they make together, and the output that takes it.
#include "platform/audio.h"

#include "audio/audio_output.h"
#include "machine/parts.h"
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
// Nothing sounding for this long: the device closes (its thread wakes for
// every buffer, silent or not) until the next sound. Long enough that
// sounds tried one after another keep it open, for they would each wait for
// the device to open again.
constexpr uint64_t device_rest_after_us = 5000000;

struct Attachment {
    uint64_t id;
    Source* source;
};

} // namespace

struct State {
    explicit State(Backends::AudioOutput kind) : kind(kind) {}

    const Backends::AudioOutput kind;
    std::mutex output_mutex; // opening and closing the output
    std::unique_ptr<internal::Output> output;
    std::mutex mix_mutex; // the attachments and the tap, while a mix is made
    std::vector<Attachment> attachments;
    Tap tap;
    uint64_t tap_id = 0;
    uint64_t last_id = 0;       // of attachments and taps
    uint64_t silent_frames = 0; // under mix_mutex
    std::atomic<bool> sounding{false};
    std::atomic<uint64_t> silent_since_us{0}; // when sounding last went false
};

Part<State> power_on(Backends::AudioOutput kind) {
    return Part<State>(new State(kind));
}

void close_output() {
    State& s = *machine().parts().audio;
    std::unique_ptr<internal::Output> closing;
    {
        std::lock_guard output_lock(s.output_mutex);
        closing = std::move(s.output);
    }
}

namespace {

State& state() {
    return *machine().parts().audio;
}

void detach(State& s, uint64_t id) {
    std::lock_guard output_lock(s.output_mutex);
    bool last;
    {
        std::lock_guard mix_lock(s.mix_mutex);
        std::erase_if(s.attachments, [id](const Attachment& a) { return a.id == id; });
        last = s.attachments.empty();
    }
    if (last) {
        s.output.reset();
        s.sounding = false;
    }
}

void remove_tap(State& s, uint64_t id) {
    std::lock_guard mix_lock(s.mix_mutex);
    if (s.tap_id == id) {
        s.tap = nullptr;
        s.tap_id = 0;
    }
}

// A registration whose end runs `end` on the state, if its machine is
// still there: one that outlives its machine ends as nothing.
Registration registration(void (*end)(State&, uint64_t), uint64_t id) {
    return Registration([serial = machine().parts().serial, end, id] {
        Machine::Parts* parts = parts_of(serial);
        if (parts != nullptr && parts->audio) {
            end(*parts->audio, id);
        }
    });
}

// Called with the output's lock held.
void open_output(State& s) {
    if (s.output) {
        return;
    }
    if (s.kind == Backends::AudioOutput::device) {
        s.output = internal::open_device_output();
    }
    if (!s.output) {
        s.output = internal::open_null_output();
    }
}

// How long until a device open while nothing sounds may close; called with
// the output's lock held.
uint64_t until_rest_locked(const State& s) {
    if (!s.output || !s.output->is_device() || s.sounding) {
        return UINT64_MAX;
    }
    const uint64_t quiet_us = clock::now_us() - s.silent_since_us;
    return quiet_us >= device_rest_after_us ? 0 : device_rest_after_us - quiet_us;
}

} // namespace

Registration attach(Source& source) {
    State& s = state();
    std::lock_guard output_lock(s.output_mutex);
    uint64_t id;
    {
        std::lock_guard mix_lock(s.mix_mutex);
        id = ++s.last_id;
        s.attachments.push_back(Attachment{id, &source});
    }
    open_output(s);
    {
        std::lock_guard mix_lock(s.mix_mutex);
        s.silent_frames = 0;
        s.sounding = true;
    }
    s.output->wake();
    return registration(detach, id);
}

void wake() {
    State& s = state();
    {
        std::lock_guard mix_lock(s.mix_mutex);
        s.silent_frames = 0;
        s.sounding = true;
    }
    std::lock_guard output_lock(s.output_mutex);
    // A device closed for its rest opens again for the sound.
    if (!s.output && !s.attachments.empty()) {
        open_output(s);
    }
    if (s.output) {
        s.output->wake();
    }
}

uint64_t until_rest_us() {
    State& s = state();
    std::lock_guard output_lock(s.output_mutex);
    return until_rest_locked(s);
}

void rest() {
    State& s = state();
    std::lock_guard output_lock(s.output_mutex);
    if (until_rest_locked(s) == 0) {
        s.output.reset();
    }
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

Registration set_tap(Tap tap) {
    State& s = state();
    std::lock_guard mix_lock(s.mix_mutex);
    s.tap = std::move(tap);
    s.tap_id = ++s.last_id;
    return registration(remove_tap, s.tap_id);
}

void internal::mix(float* out, size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    State& s = state();
    std::lock_guard mix_lock(s.mix_mutex);
    bool quiet = true;
    for (auto a = s.attachments.begin(); a != s.attachments.end(); ++a) {
        // A source attached more than once is rendered at its first attachment.
        const auto same_source = [a](const Attachment& b) { return b.source == a->source; };
        if (std::find_if(s.attachments.begin(), a, same_source) != a) {
            continue;
        }
        a->source->render(out, frames, mix_rate_hz);
        quiet = a->source->quiet() && quiet;
    }
    for (size_t i = 0; i < 2 * frames; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
        quiet = quiet && std::fabs(out[i]) < silence_level;
    }
    s.silent_frames = quiet ? s.silent_frames + frames : 0;
    const bool sounding = s.silent_frames < rest_after_frames;
    // The moment first, so that whoever sees the sound over sees when.
    if (s.sounding && !sounding) {
        s.silent_since_us = clock::now_us();
    }
    s.sounding = sounding;
    if (s.tap) {
        s.tap(out, frames);
    }
}

} // namespace platform::audio

namespace platform {
template <> void Discard<audio::State>::operator()(audio::State* state) const {
    delete state;
}
} // namespace platform
