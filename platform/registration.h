// What registering something with the machine gives back (a clock listener,
// an audio source or tap, a real-mode handler): the registration lasts as
// long as the handle, and ends when the handle is destroyed, reset or
// assigned another. Ending it takes out only what this registration put in:
// where a later registration has replaced it, the later one stays.
#pragma once

#include <functional>
#include <utility>

namespace platform {

class [[nodiscard]] Registration {
  public:
    // A handle that holds nothing.
    Registration() = default;
    // `end` ends the registration; it runs once at most, and must not throw.
    explicit Registration(std::function<void()> end) : end_(std::move(end)) {}
    ~Registration() { reset(); }

    Registration(Registration&& other) noexcept : end_(std::exchange(other.end_, nullptr)) {}
    Registration& operator=(Registration&& other) noexcept {
        if (this != &other) {
            reset();
            end_ = std::exchange(other.end_, nullptr);
        }
        return *this;
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // Ends the registration now; nothing when it has ended already. The
    // handle is empty before the end runs, so a callback may end its own
    // registration.
    void reset() {
        if (std::function<void()> end = std::exchange(end_, nullptr)) {
            end();
        }
    }
    // True while the handle holds a registration.
    explicit operator bool() const { return static_cast<bool>(end_); }

  private:
    std::function<void()> end_;
};

} // namespace platform
