// A sound driver for tests: an image carrying a test signature, registered
// with the platform's real-mode reflection, so that the host reaches it
// through interrupt 0x66 exactly as it reaches a card's driver. It records
// every call (registers, ES, the entry bytes at call time), answers AL from
// a script and reports play positions that the test sets.
#pragma once

#include "platform/interrupts.h"
#include "platform/regs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace scripted {

constexpr std::string_view signature = "TESTSND1";
constexpr uint16_t idle = 0xFFFF;

struct Call {
    uint8_t function;             // AH
    REGS regs;                    // as the driver received them
    std::optional<uint16_t> es;   // ES when the entry bytes loaded it
    std::array<uint8_t, 2> entry; // image bytes 2 and 3 during the call
};

class Driver {
  public:
    Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The bytes of a driver file of `size` bytes (at least 12): a short
    // jump, the entry bytes, the signature, then filler.
    static std::vector<uint8_t> image(size_t size);

    // AL that `function` answers from now on (0 unless set).
    void answer(uint8_t function, uint8_t al) { answers_[function] = al; }

    // Function 22 for `channel` answers `position` until changed. Playing a
    // sample (19) puts the channel at 0, stopping it (20) or shutting the
    // card (1) makes it idle.
    void set_position(uint8_t channel, uint16_t position);
    // The next function-22 answers for `channel`, one per call; the last
    // one stays.
    void queue_positions(uint8_t channel, const std::vector<uint16_t>& positions);
    uint16_t position(uint8_t channel) const { return positions_[channel]; }

    // Runs inside every call (after it is recorded, before the answer).
    std::function<void(Call)> during_call;

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> calls_of(uint8_t function) const;
    // AH of every call in order, ticks (function 3) left out.
    std::vector<int> functions() const;
    int ticks() const { return ticks_; }
    void clear_calls();
    // Back to a fresh driver: no calls, every answer 0, every channel idle.
    void reset();

  private:
    void handle(platform::RealModeCall& call);

    std::array<uint8_t, 256> answers_{};
    std::array<uint16_t, 256> positions_{};
    std::array<std::deque<uint16_t>, 256> queued_;
    std::vector<Call> calls_;
    int ticks_ = 0;
    platform::Registration handler_; // last: it ends before the rest goes
};

} // namespace scripted
