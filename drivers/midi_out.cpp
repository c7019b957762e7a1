#include "midi_out.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace drivers {

namespace {

constexpr size_t max_waiting = size_t{64} * 1024;
constexpr uint8_t all_sound_off = 120;
constexpr uint8_t all_notes_off = 123;

// A write to a pipe whose reader has gone raises SIGPIPE, which would end
// the program. It is held back on this thread around the write, and one
// that the write raised is taken back before it is let through again.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigset_t pipe_only;
        sigemptyset(&pipe_only);
        sigaddset(&pipe_only, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        already_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_only, &old_);
    }
    ~SigpipeHeld() {
        if (broke_ && !already_pending_) {
            sigset_t pipe_only;
            sigemptyset(&pipe_only);
            sigaddset(&pipe_only, SIGPIPE);
            const timespec now{0, 0};
            sigtimedwait(&pipe_only, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;
    void broke() { broke_ = true; }

  private:
    sigset_t old_{};
    bool already_pending_ = false;
    bool broke_ = false;
};

class MidiOut : public Synth {
  public:
    explicit MidiOut(std::string path) : path_(std::move(path)) { open_device(); }
    ~MidiOut() override {
        silence();
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    MidiOut(const MidiOut&) = delete;
    MidiOut& operator=(const MidiOut&) = delete;

    // A message that finds the waiting room full is dropped whole, so that
    // the stream never carries half a message.
    void send(const MidiMessage& m) override {
        if (waiting_.size() + 3 <= max_waiting) {
            waiting_.push_back(m.status);
            waiting_.push_back(m.data1);
            const uint8_t kind = m.status & 0xF0;
            if (kind != 0xC0 && kind != 0xD0) {
                waiting_.push_back(m.data2);
            }
        }
        flush();
    }

    void silence() override {
        for (uint8_t channel = 0; channel < 16; ++channel) {
            for (uint8_t controller : {all_notes_off, all_sound_off}) {
                send({0, static_cast<uint8_t>(0xB0 | channel), controller, 0});
            }
        }
    }

    // The sound is made outside: nothing to add to the mix.
    void render(float*, size_t) override {}

  private:
    void open_device() {
        // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead
        // of waiting for one.
        fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }

    void flush() {
        if (fd_ < 0) {
            open_device();
        }
        if (fd_ < 0) {
            // Nobody listens: what would have been played is gone, as on a
            // cable into a switched-off module.
            waiting_.clear();
            return;
        }
        SigpipeHeld held;
        size_t sent = 0;
        while (sent < waiting_.size()) {
            const ssize_t n = write(fd_, waiting_.data() + sent, waiting_.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN) {
                if (errno == EPIPE) {
                    held.broke();
                }
                // The reader has gone: start again with the next reader.
                close(fd_);
                fd_ = -1;
                waiting_.clear();
                return;
            }
            break;
        }
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(sent));
    }

    std::string path_;
    int fd_ = -1;
    std::vector<uint8_t> waiting_;
};

} // namespace

std::unique_ptr<Synth> make_midi_out(const std::string& path) {
    return std::make_unique<MidiOut>(path);
}

} // namespace drivers
