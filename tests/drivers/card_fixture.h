// A card in a machine at power-on, with the manual clock and the null
// output: the driver image loaded into a DOS block behind vector 0x66, the
// card initialised as the host does it (timer 17015, rate 22050, four
// channels), and every frame of the mix collected from the tap.
#pragma once

#include "drivers/card_table.h"
#include "drivers/driver_image.h"
#include "drivers/sample_header.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/regs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

class CardTest : public ::testing::Test {
  protected:
    static constexpr uint16_t host_divisor = 17015;

    void SetUp() override { start(drivers::cards[0]); }

    void TearDown() override {
        call(1);
        tap_.reset();
        machine_.reset();
    }

    // Powers a fresh machine on with `card`'s driver loaded; the card in use
    // before is shut down first, as it leaves with its machine.
    void start(const drivers::CardInfo& card) {
        if (machine_) {
            call(1);
        }
        machine_.emplace(platform::Backends::for_tests());
        frames_.clear();
        tap_ = platform::audio::set_tap([this](const float* frames, size_t count) {
            frames_.insert(frames_.end(), frames, frames + 2 * count);
        });
        driver_segment_ = platform::memory::allocate_dos_block(0x1000);
        const auto image = drivers::build_image(card);
        std::memcpy(linear(uint32_t{driver_segment_} << 4), image.data(), image.size());
        image_length_ = image.size();
        platform::memory::set_vector(0x66, driver_segment_, 2);
        for (auto& segment : sample_segments_) {
            segment = platform::memory::allocate_dos_block(0x1000);
        }
        ASSERT_EQ(call(0).h.al, 0);
        ASSERT_EQ(call(2, 0, 0, host_divisor).h.al, 0);
        ASSERT_EQ(call(16, 0, 0, 22050).h.al, 0);
        ASSERT_EQ(call(23, 4).h.al, 0);
    }

    // Issues interrupt 0x66 with AH = function and the registers given;
    // BX, SI and DI hold marker values unless set.
    REGS call(uint8_t function, uint8_t al = 0, uint16_t bx = 0x5A5A, uint16_t cx = 0,
              uint16_t dx = 0, uint16_t di = 0) {
        REGS r{};
        r.h.ah = function;
        r.h.al = al;
        r.w.bx = bx;
        r.w.cx = cx;
        r.w.dx = dx;
        r.w.si = 0x1234;
        r.w.di = di;
        int386(0x66, &r, &r);
        return r;
    }

    uint8_t* sample_buffer(unsigned channel) {
        return linear(uint32_t{sample_segments_[channel]} << 4);
    }

    // Writes a header and `bytes` directly behind it into a channel's buffer.
    void load_sample(unsigned channel, const std::vector<uint8_t>& bytes, uint32_t loop = 0) {
        uint8_t* buffer = sample_buffer(channel);
        const auto start = static_cast<uint32_t>(drivers::sample_header_size);
        drivers::write_sample_header({start, start + static_cast<uint32_t>(bytes.size()), loop},
                                     buffer);
        std::copy(bytes.begin(), bytes.end(), buffer + start);
    }

    // Function 19 as the host makes it: interrupts masked, the entry bytes
    // patched to load ES from BX around the call.
    uint8_t play(unsigned channel, uint8_t volume = 127, uint8_t pan = 64, uint16_t di = 0,
                 bool patch = true) {
        uint8_t* entry = linear((uint32_t{driver_segment_} << 4) + 2);
        disable();
        if (patch) {
            entry[0] = 0x8E;
            entry[1] = 0xC3;
        }
        REGS r{};
        r.h.ah = 19;
        r.h.al = static_cast<uint8_t>(channel);
        r.w.bx = sample_segments_[channel];
        r.h.cl = volume;
        r.h.ch = pan;
        r.w.di = di;
        int386(0x66, &r, &r);
        entry[0] = 0x90;
        entry[1] = 0x90;
        enable();
        played_at_ = frames_.size() / 2;
        return r.h.al;
    }

    uint16_t position(unsigned channel) { return call(22, static_cast<uint8_t>(channel)).w.bx; }

    // Moves the clock on until the null output has mixed `count` more frames.
    void render_frames(size_t count) {
        const uint64_t target = rendered() + count;
        const uint64_t target_us =
            (target * 1000000 + platform::audio::mix_rate_hz - 1) / platform::audio::mix_rate_hz;
        platform::clock::advance_us(target_us - platform::clock::now_us());
    }

    size_t rendered() const { return frames_.size() / 2; }
    // Frame `i` after the last play call, left or right, as a sample byte
    // when the channel plays at full volume in the centre.
    float left(size_t i) const { return frames_[2 * (played_at_ + i)]; }
    float right(size_t i) const { return frames_[2 * (played_at_ + i) + 1]; }
    int as_byte(float sample) const { return static_cast<int>(std::lround(sample * 128.0f)) + 128; }

    void load_tune(const std::vector<uint8_t>& bytes) {
        std::memcpy(linear((uint32_t{driver_segment_} << 4) + image_length_), bytes.data(),
                    bytes.size());
    }

    // Runs the timer tick `ticks` times, the audio keeping pace.
    void tick(unsigned ticks, uint16_t divisor = host_divisor) {
        for (unsigned i = 0; i < ticks; ++i) {
            call(3);
            tick_clocks_ += divisor;
            const uint64_t due_us = tick_clocks_ * 1000000 / 1193182;
            if (due_us > platform::clock::now_us()) {
                platform::clock::advance_us(due_us - platform::clock::now_us());
            }
        }
    }

    float peak_since(size_t frame) const {
        float peak = 0;
        for (size_t i = 2 * frame; i < frames_.size(); ++i) {
            peak = std::max(peak, std::fabs(frames_[i]));
        }
        return peak;
    }

    std::optional<platform::Machine> machine_;
    uint16_t driver_segment_ = 0;
    size_t image_length_ = 0;
    uint16_t sample_segments_[4] = {};
    std::vector<float> frames_;
    size_t played_at_ = 0;
    uint64_t tick_clocks_ = 0;
    platform::Registration tap_; // last: it ends before frames_ goes
};
