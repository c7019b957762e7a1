// Inside the platform: turns the bytes a terminal sends into PC keys (an
// extended key is 0 and then its scan code) and mouse reports. A lone Esc is
// told from the start of a sequence by time: Esc followed by nothing for
// lone_escape_us is the Esc key.
#pragma once

#include "platform/keys.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace platform::keys {

constexpr uint64_t lone_escape_us = 25000;

// One SGR mouse report: the button code as the terminal sends it (bits 0-1
// the button, 3 none; 32 motion; 64 wheel), the cell (0-based) and whether
// it ends in 'm' (a release).
struct MouseReport {
    int code;
    int column;
    int row;
    bool release;
};

class Decoder {
  public:
    // One byte, received at `now_us`.
    void feed(uint8_t byte, uint64_t now_us);
    // No more bytes for now: a pending Esc (or an unfinished sequence)
    // older than lone_escape_us becomes keys.
    void expire(uint64_t now_us);
    // The clock reading at which expire() will have something to do.
    std::optional<uint64_t> deadline_us() const;

    std::deque<uint8_t> keys;
    std::deque<MouseReport> mouse;

  private:
    void plain(uint8_t byte);
    void sequence_done();
    void csi(const std::string& params, char final_byte);
    void extended(uint8_t scan_code);

    std::string pending_; // from Esc on
    uint64_t pending_since_us_ = 0;
    uint32_t utf8_value_ = 0;
    int utf8_needed_ = 0;
};

} // namespace platform::keys
