/*
 * Renders a tune or a sample through a card's driver into stereo float frames, and writes frames
 * to a WAV file. Bench builds a fresh machine with a manual clock and a null audio output, loads
 * the driver image into a DOS block, points interrupt 0x66 at it and starts the card. Meanwhile a
 * tap collects every mixed frame into rendering_. render_tune copies the tune right after the
 * image and advances the clock tick by tick. render_sample gives the driver a separate sample
 * block and advances the clock once; both then take the collected frames.
 */
#include "render.h"

#include "drivers/driver_image.h"
#include "drivers/midi_file.h"
#include "drivers/missing_banks.h"
#include "drivers/sample_header.h"
#include "drivers/sequencer.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/regs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sndfile.h>

namespace tools {

namespace {

constexpr uint8_t done = 0;

// One card in a fresh machine, its mix collected.
class Bench {
  public:
    explicit Bench(const drivers::CardInfo& card) {
        // The tap is set before any driver call so that no mixed frame is missed; frames arrive
        // interleaved, two floats per frame.
        tap_ = platform::audio::set_tap([this](const float* frames, size_t count) {
            rendering_.frames.insert(rendering_.frames.end(), frames, frames + 2 * count);
        });
        // 0x1000 paragraphs are 64 KiB; the image goes at the block's start and the tune area
        // follows it.
        driver_segment_ = platform::memory::allocate_dos_block(0x1000);
        const auto image = drivers::build_image(card);
        std::memcpy(block(driver_segment_), image.data(), image.size());
        image_length_ = image.size();
        // Calls through int386(0x66) land at offset 2 of the driver block, the entry that
        // play_sample patches.
        platform::memory::set_vector(0x66, driver_segment_, 2);
        // The && chain stops at the first call whose AL is not done (0), which leaves ok_ false.
        ok_ = call(0).h.al == done && call(2, 0, 0, render_divisor).h.al == done &&
              call(16, 0, 0, platform::audio::mix_rate_hz).h.al == done && call(23, 1).h.al == done;
    }
    ~Bench() {
        // Function 1 runs while the tap is still set, and only then is the tap removed.
        call(1);
        tap_.reset();
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    bool ok() const { return ok_; }

    REGS call(uint8_t function, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0, uint16_t di = 0) {
        REGS r{};
        r.h.ah = function;
        r.h.al = al;
        r.w.bx = bx;
        r.w.cx = cx;
        r.w.di = di;
        int386(0x66, &r, &r);
        return r;
    }

    // Function 19 as the host makes it: the entry bytes patched to load ES
    // from BX around the call.
    bool play_sample(uint16_t segment) {
        uint8_t* entry = block(driver_segment_) + 2;
        disable();
        entry[0] = 0x8E;
        entry[1] = 0xC3;
        // BX carries the sample's segment, which the patched entry loads into ES.
        const bool played = call(19, 0, segment, 127 | 64 << 8).h.al == done;
        // The entry bytes are put back before interrupts are enabled again.
        entry[0] = 0x90;
        entry[1] = 0x90;
        enable();
        return played;
    }

    // The tune shares the driver's block, so its room is whatever the image leaves.
    size_t tune_room() const { return drivers::block_size - image_length_; }
    uint8_t* tune_area() { return block(driver_segment_) + image_length_; }

    // One timer tick, the audio keeping pace.
    void tick() {
        call(3);
        ticks_ += render_divisor;
        // ticks_ counts timer clocks. The clock only moves forward to the time they add up to, so
        // if it already reads 5010 µs and 5000 are due, it stays.
        const uint64_t due_us = ticks_ * 1000000 / drivers::timer_clock_hz;
        if (due_us > platform::clock::now_us()) {
            platform::clock::advance_us(due_us - platform::clock::now_us());
        }
    }

    Rendering take() { return std::move(rendering_); }

    // A real-mode segment times 16: segment 0x1234 is linear address 0x12340.
    static uint8_t* block(uint16_t segment) { return linear(uint32_t{segment} << 4); }

  private:
    // Time moves only as the rendering asks; the mix goes to the tap alone.
    platform::Machine machine_{{platform::Backends::Clock::manual,
                                platform::Backends::Input::scripted,
                                platform::Backends::AudioOutput::null}};
    bool ok_ = false;
    uint16_t driver_segment_ = 0;
    size_t image_length_ = 0;
    uint64_t ticks_ = 0;
    Rendering rendering_;
    platform::Registration tap_; // last: it ends before rendering_ goes
};

std::string no_tunes(const drivers::CardInfo& card) {
    std::string text = "card " + std::to_string(static_cast<int>(card.id) + 1) + " (" +
                       std::string(card.title) + ") refused the tune";
    const std::string missing = drivers::missing_banks_message();
    // The missing-banks text loses its last character before being appended.
    return missing.empty() ? text : text + ": " + missing.substr(0, missing.size() - 1);
}

} // namespace

RenderResult render_tune(const drivers::CardInfo& card, const std::vector<uint8_t>& tune) {
    const auto parsed = drivers::read_midi_file(tune.data(), tune.size());
    // The input is parsed before any machine is built, so input that is not MIDI costs no machine.
    if (!parsed) {
        return std::string("not a Standard MIDI File this player reads");
    }
    Bench bench(card);
    if (!bench.ok()) {
        return std::string("the card did not start");
    }
    if (tune.size() > bench.tune_room()) {
        return "the tune (" + std::to_string(tune.size()) +
               " bytes) is larger than the tune area (" + std::to_string(bench.tune_room()) +
               " bytes)";
    }
    std::memcpy(bench.tune_area(), tune.data(), tune.size());
    if (bench.call(4, 1).h.al != done) {
        return no_tunes(card);
    }
    const double period_s = double(render_divisor) / drivers::timer_clock_hz;
    // Rounded up so that the last partial period plays: a length of 2.5 periods gives 3 ticks.
    const auto ticks = static_cast<uint64_t>(std::ceil(parsed->length_s / period_s));
    for (uint64_t i = 0; i < ticks; ++i) {
        bench.tick();
    }
    return bench.take();
}

RenderResult render_sample(const drivers::CardInfo& card, const std::vector<uint8_t>& sample) {
    if (sample.size() > drivers::block_size) {
        return std::string("the sample is larger than a 64 KB sample buffer");
    }
    // Bytes past the sample are set to 128, so the driver always gets a full block.
    std::vector<uint8_t> buffer(drivers::block_size, 128);
    std::copy(sample.begin(), sample.end(), buffer.begin());
    // The header is read from the padded full-size buffer at offset 0.
    const auto window = drivers::playable_window(buffer.data(), 0);
    if (!window) {
        return std::string("not a sample file: its header points outside it");
    }
    Bench bench(card);
    if (!bench.ok()) {
        return std::string("the card did not start");
    }
    const uint16_t segment = platform::memory::allocate_dos_block(0x1000);
    std::memcpy(Bench::block(segment), buffer.data(), buffer.size());
    if (!bench.play_sample(segment)) {
        return std::string("the card refused the sample");
    }
    // At the recorded rate a byte is a frame of the mix.
    const size_t frames = window->data_end - window->data_start;
    // The microseconds needed for the frames, rounded up so that the whole sample is mixed.
    const uint64_t end_us = (uint64_t{frames} * 1000000 + platform::audio::mix_rate_hz - 1) /
                            platform::audio::mix_rate_hz;
    platform::clock::advance_us(end_us);
    Rendering rendering = bench.take();
    // Cut or padded with zeros to exactly two floats per sample byte.
    rendering.frames.resize(2 * frames, 0.0f);
    return rendering;
}

RenderResult render_file(const drivers::CardInfo& card, const std::vector<uint8_t>& input) {
    // "MThd" starts every Standard MIDI File; anything else is taken as a sample file.
    if (input.size() >= 4 && std::memcmp(input.data(), "MThd", 4) == 0) {
        return render_tune(card, input);
    }
    return render_sample(card, input);
}

bool write_wav(const std::string& path, const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(platform::audio::mix_rate_hz);
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    // Clipped rather than wrapped where a mix goes past full scale.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Frames are interleaved left and right, so half the floats is the frame count.
    const auto count = static_cast<sf_count_t>(frames.size() / 2);
    const bool written = sf_writef_float(file, frames.data(), count) == count;
    // The file is closed even after a short write, and both the write and the close must succeed.
    return sf_close(file) == 0 && written;
}

} // namespace tools
