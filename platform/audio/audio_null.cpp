// The null output: no device, yet the mix is consumed in real time, so that
// play positions move on and the spooler works as with a sound card.
#include "audio/audio_output.h"
#include "platform/audio.h"
#include "platform/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace platform::audio::internal {

namespace {

constexpr size_t block_frames = 256;
// Positions move on in steps of at most this much; nobody listens.
constexpr auto poll_period = std::chrono::milliseconds(20);

class NullOutput : public Output {
  public:
    NullOutput() : start_us_(clock::now_us()), block_(2 * block_frames) {
        if (clock::moves_by_itself()) {
            thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
        } else {
            listener_ = clock::add_listener([this](uint64_t now_us) { consume_until(now_us); });
        }
    }

    NullOutput(const NullOutput&) = delete;
    NullOutput& operator=(const NullOutput&) = delete;

    bool is_device() const override { return false; }
    unsigned rate_hz() const override { return mix_rate_hz; }

    void wake() override {
        {
            std::lock_guard lock(stop_mutex_);
            woken_ = true;
        }
        stop_signal_.notify_one();
    }

  private:
    // While nothing sounds the thread rests until a source wakes it: nothing
    // would move on meanwhile. It then takes up the mix from that moment.
    void run(const std::stop_token& stop) {
        std::unique_lock lock(stop_mutex_);
        while (!stop.stop_requested()) {
            if (resting_) {
                stop_signal_.wait(lock, stop, [this] { return woken_; });
                resting_ = false;
                start_us_ = clock::now_us();
                consumed_ = 0;
                continue;
            }
            woken_ = false;
            if (stop_signal_.wait_for(lock, stop, poll_period,
                                      [&stop] { return stop.stop_requested(); })) {
                break;
            }
            lock.unlock();
            consume_until(clock::now_us());
            lock.lock();
            resting_ = !sounding() && !woken_;
        }
    }

    // Mixes every frame that has fallen due by `now_us`, in blocks.
    void consume_until(uint64_t now_us) {
        if (now_us < start_us_) {
            return;
        }
        const uint64_t due = (now_us - start_us_) * mix_rate_hz / 1000000;
        while (consumed_ < due) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(due - consumed_, block_frames));
            mix(block_.data(), n);
            consumed_ += n;
        }
    }

    uint64_t start_us_;
    uint64_t consumed_ = 0;
    std::vector<float> block_;
    Registration listener_; // the manual clock's, in place of the thread
    std::mutex stop_mutex_;
    std::condition_variable_any stop_signal_;
    bool woken_ = false;
    bool resting_ = false;
    // Last, so that it stops and is joined before the rest goes away.
    std::jthread thread_;
};

} // namespace

std::unique_ptr<Output> open_null_output() {
    return std::make_unique<NullOutput>();
}

} // namespace platform::audio::internal
