#include "audio/speaker.h"

#include "console/terminal_writer.h"
#include "machine/parts.h"
#include "platform/audio.h"

#include <atomic>
#include <mutex>

namespace platform::speaker {
namespace {

// The PC speaker's square wave, at a level that sits under the music.
class Tone : public audio::Source {
  public:
    void set_frequency(unsigned hz) { frequency_hz_ = hz; }

    void render(float* out, size_t frames, unsigned rate_hz) override {
        if (rate_hz == 0) {
            return;
        }
        const double step = static_cast<double>(frequency_hz_.load()) / rate_hz;
        for (size_t i = 0; i < frames; ++i) {
            const float v = phase_ < 0.5 ? level : -level;
            out[2 * i] += v;
            out[2 * i + 1] += v;
            phase_ += step;
            phase_ -= static_cast<int>(phase_);
        }
    }

  private:
    static constexpr float level = 0.2f;
    std::atomic<unsigned> frequency_hz_{750};
    double phase_ = 0; // the audio thread's alone
};

} // namespace

// Power-on: the gate closed, no beep yet. The ports change the speaker
// from the main line and from a timer handler, so what they change is
// under the speaker's lock, held while the tone is attached or detached
// (the audio output never calls back here); the audio thread renders the
// tone, which keeps its frequency atomic.
struct State {
    std::mutex lock;
    bool on = false;
    uint64_t last_order = 0; // of the last change made
    std::atomic<int> beeps{0};
    Tone tone;
    Registration tone_attachment; // after the tone: it ends before the tone goes
};

Part<State> power_on() {
    return Part<State>(new State);
}

namespace {

State& state() {
    return *machine().parts().speaker;
}

} // namespace

void change(bool on, unsigned frequency_hz, uint64_t order) {
    State& s = state();
    bool bell = false;
    {
        const std::lock_guard held(s.lock);
        if (order <= s.last_order) {
            return;
        }
        s.last_order = order;
        s.tone.set_frequency(frequency_hz);
        // A beep starts when the gate opens; a new frequency while it
        // sounds, or the gate closing, is not a new beep.
        if (on && !s.on) {
            ++s.beeps;
            s.tone_attachment = audio::attach(s.tone);
            if (!audio::device_open()) {
                // No sound device: the terminal's bell stands in for the
                // tone.
                s.tone_attachment.reset();
                bell = true;
            }
        } else if (!on) {
            s.tone_attachment.reset();
        }
        s.on = on;
    }
    if (bell) {
        terminal_writer::ring_bell();
    }
}

void ring() {
    ++state().beeps;
    terminal_writer::ring_bell();
}

int beeps() {
    return state().beeps.load();
}

} // namespace platform::speaker

namespace platform {
template <> void Discard<speaker::State>::operator()(speaker::State* state) const {
    delete state;
}
} // namespace platform
