/*
 * A scripted sound driver reached through the platform's real-mode reflection. The constructor
 * resets every table before it registers handle under the signature, so the first call finds them
 * ready. Each call passes through handle. There it is recorded with the image's entry bytes as
 * they are at that moment, counted if it is a tick (function 3) and shown to during_call. It is
 * then answered from tables that tests fill through answer, set_position and queue_positions.
 */
#include "scripted_driver.h"

#include "platform/memory.h"

#include <cstring>

namespace scripted {

Driver::Driver() {
    reset();
    handler_ = platform::register_real_mode_handler(
        signature, [this](platform::RealModeCall& call) { handle(call); });
}

std::vector<uint8_t> Driver::image(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    // A short jump of 10 past its own two bytes: it leaves offset 2 and lands at offset 12.
    bytes[0] = 0xEB;
    bytes[1] = 0x0A;
    bytes[2] = 0xCC; // the host must put its own entry bytes here
    bytes[3] = 0xCC;
    std::memcpy(bytes.data() + platform::signature_offset, signature.data(), signature.size());
    return bytes;
}

void Driver::set_position(uint8_t channel, uint16_t position) {
    // Dropping queued answers lets the fixed position take effect on the next call.
    queued_[channel].clear();
    positions_[channel] = position;
}

void Driver::queue_positions(uint8_t channel, const std::vector<uint16_t>& positions) {
    queued_[channel].assign(positions.begin(), positions.end());
}

std::vector<Call> Driver::calls_of(uint8_t function) const {
    std::vector<Call> found;
    for (const Call& c : calls_) {
        if (c.function == function) {
            found.push_back(c);
        }
    }
    return found;
}

std::vector<int> Driver::functions() const {
    std::vector<int> found;
    for (const Call& c : calls_) {
        if (c.function != 3) {
            found.push_back(c.function);
        }
    }
    return found;
}

void Driver::clear_calls() {
    calls_.clear();
    ticks_ = 0;
}

void Driver::reset() {
    clear_calls();
    answers_.fill(0);
    positions_.fill(idle);
    for (auto& queue : queued_) {
        queue.clear();
    }
    during_call = nullptr;
}

void Driver::handle(platform::RealModeCall& call) {
    REGS& regs = call.regs;
    // Segment × 16 + 2 is the linear address of image bytes 2 and 3; segment 0x2000 reads 0x20002
    // and 0x20003.
    const uint8_t* entry = linear(call.segment * 16u + 2);
    // The registers are copied before any answer is written back, so calls() shows what the driver
    // received.
    const Call record{regs.h.ah, regs, call.es, {entry[0], entry[1]}};
    calls_.push_back(record);
    if (record.function == 3) {
        ++ticks_;
    }
    if (during_call) {
        during_call(record);
    }
    const uint8_t channel = record.regs.h.al;
    switch (record.function) {
    case 1:
        positions_.fill(idle);
        break;
    case 19:
        // A play puts the channel at 0 only when it is answered with AL 0; a refused play leaves
        // the position as it was.
        if (answers_[19] == 0) {
            set_position(channel, 0);
        }
        break;
    case 20:
        set_position(channel, idle);
        break;
    case 22:
        // The front of the queue becomes the fixed position, so once the queue is empty the last
        // queued value keeps being answered.
        if (!queued_[channel].empty()) {
            positions_[channel] = queued_[channel].front();
            queued_[channel].pop_front();
        }
        regs.w.bx = positions_[channel];
        // Function 22 answers in BX and returns early, leaving AL as the caller set it.
        return;
    default:
        break;
    }
    regs.h.al = answers_[record.function];
}

} // namespace scripted
