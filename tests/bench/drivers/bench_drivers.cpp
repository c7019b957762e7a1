// Figures for the sound cards:
//   the mixer's cost for four channels, as a share of one core;
//   FluidSynth's cost for the demo tune, as a share of one core;
//   the delay from function 19 to the first non-silent frame leaving for the
//   output (SDL2 device when one opens, else the null output).
#include "drivers/bank_files.h"
#include "drivers/driver_image.h"
#include "drivers/fluid_synth.h"
#include "drivers/mixer.h"
#include "drivers/sample_header.h"
#include "drivers/sequencer.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/regs.h"
#include "tools/demo_tune.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

double seconds_since(steady::time_point start) {
    return std::chrono::duration<double>(steady::now() - start).count();
}

// Times 60 s of four-channel mixing of one 8-bit sine sample at 22050 Hz against the wall clock.
void mixer_cost() {
    std::vector<uint8_t> buffer(0x10000);
    for (size_t i = 0; i < buffer.size(); ++i) {
        // Unsigned 8-bit sine centred on 128, ranging from 28 to 228.
        buffer[i] = static_cast<uint8_t>(128 + 100 * std::sin(double(i) * 0.05));
    }
    drivers::write_sample_header({22, 60000, 1000}, buffer.data());
    drivers::Mixer mixer;
    mixer.set_channel_count(4);
    const unsigned pitches[] = {262, 311, 440, 131};
    for (unsigned ch = 0; ch < 4; ++ch) {
        mixer.play(ch, buffer.data(), 0, 127, static_cast<uint8_t>(4 + 40 * ch));
        mixer.set_pitch(ch, 22050, pitches[ch]);
    }
    constexpr size_t block = 256;
    constexpr double audio_s = 60;
    // 60 * 22050 / 256 is 5167.97, so 5167 blocks are rendered.
    const size_t blocks = static_cast<size_t>(audio_s * 22050 / block);
    std::vector<float> out(2 * block);
    const auto start = steady::now();
    for (size_t b = 0; b < blocks; ++b) {
        std::fill(out.begin(), out.end(), 0.0f);
        mixer.render(out.data(), block, 22050);
    }
    const double took = seconds_since(start);
    std::printf("mixer, 4 channels, %.0f s of audio at 22050 Hz: %.4f s, %.3f%% of one core\n",
                audio_s, took, 100 * took / audio_s);
}

// Times loading the timgm6mb SoundFont apart from rendering the AWE32 demo tune, which the
// sequencer advances one timer period at a time.
void fluidsynth_cost() {
    auto load_start = steady::now();
    auto synth = drivers::make_fluid_synth({drivers::timgm6mb.path}, 22050);
    // An empty result is taken to mean no SoundFont, and this figure is skipped.
    if (!synth) {
        std::printf("FluidSynth: no SoundFont, skipped\n");
        return;
    }
    const double load_s = seconds_since(load_start);
    const auto bytes = tools::demo_tune(drivers::CardId::awe32);
    drivers::Sequencer sequencer;
    sequencer.start(*drivers::read_midi_file(bytes.data(), bytes.size()));
    constexpr uint32_t divisor = 17015;
    std::vector<float> out;
    double audio_s = 0;
    double owed_frames = 0;
    const auto start = steady::now();
    while (sequencer.playing()) {
        sequencer.advance(divisor, *synth);
        // Each advance covers divisor / timer_clock_hz seconds; the leftover fraction of a frame
        // is carried, so a step owing 10.4 frames renders 10 and the next starts 0.4 ahead.
        owed_frames += 22050.0 * divisor / drivers::timer_clock_hz;
        const auto frames = static_cast<size_t>(owed_frames);
        owed_frames -= double(frames);
        out.assign(2 * frames, 0.0f);
        synth->render(out.data(), frames);
        // Counts frames actually rendered, so the share is of audio produced, not of the tune's
        // stated length.
        audio_s += double(frames) / 22050;
    }
    const double took = seconds_since(start);
    std::printf("FluidSynth, demo tune (%.1f s) at 22050 Hz: %.3f s, %.2f%% of one core "
                "(SoundFont load %.0f ms)\n",
                audio_s, took, 100 * took / audio_s, 1000 * load_s);
}

// Loads the first card's driver image into a DOS block, points vector 0x66 at its offset 2, and
// times forty function 19 calls until the tap first sees a non-zero sample.
void latency() {
    const uint16_t driver = platform::memory::allocate_dos_block(0x1000);
    const uint16_t samples = platform::memory::allocate_dos_block(0x1000);
    const auto image = drivers::build_image(drivers::cards[0]);
    std::memcpy(linear(uint32_t{driver} << 4), image.data(), image.size());
    platform::memory::set_vector(0x66, driver, 2);
    uint8_t* buffer = linear(uint32_t{samples} << 4);
    drivers::write_sample_header({22, 22 + 2000, 0}, buffer);
    // The 2000 sample bytes start 22 bytes in, after the header, and all hold 228.
    std::memset(buffer + 22, 228, 2000);

    // Atomics, since the tap changes them while this thread sleeps in the polling loop below.
    std::atomic<bool> armed = false;
    std::atomic<int64_t> heard_ns = 0;
    platform::Registration tap = platform::audio::set_tap([&](const float* frames, size_t count) {
        if (!armed.load()) {
            return;
        }
        for (size_t i = 0; i < 2 * count; ++i) {
            if (frames[i] != 0.0f) {
                heard_ns = steady::now().time_since_epoch().count();
                armed = false;
                return;
            }
        }
    });
    REGS r{};
    r.h.ah = 0;
    int386(0x66, &r, &r);
    r.h.ah = 23;
    r.h.al = 1;
    int386(0x66, &r, &r);
    const bool device = platform::audio::device_open();
    const unsigned rate = platform::audio::rate_hz();

    std::vector<double> delays_ms;
    for (int trial = 0; trial < 40; ++trial) {
        // Waits 100, 107, 114, 121 or 128 ms in turn between calls.
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + 7 * (trial % 5)));
        uint8_t* entry = linear((uint32_t{driver} << 4) + 2);
        heard_ns = 0;
        // Armed before the call, so a frame produced by it cannot slip past the tap.
        armed = true;
        const auto start = steady::now();
        // The two bytes at the handler's entry are changed for this call only and put back before
        // interrupts are enabled again.
        disable();
        entry[0] = 0x8E;
        entry[1] = 0xC3;
        r.h.ah = 19;
        r.h.al = 0;
        // BX holds the sample block's segment and DI 0.
        r.w.bx = samples;
        r.w.di = 0;
        r.h.cl = 127;
        r.h.ch = 64;
        int386(0x66, &r, &r);
        entry[0] = 0x90;
        entry[1] = 0x90;
        enable();
        // Gives each trial up to one second, polling every 200 µs; a trial that hears nothing adds
        // no delay.
        while (armed.load() && seconds_since(start) < 1.0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (heard_ns.load() != 0) {
            delays_ms.push_back(double(heard_ns.load() - start.time_since_epoch().count()) / 1e6);
        }
    }
    r.h.ah = 1;
    int386(0x66, &r, &r);
    // Ends the tap before the figures are printed, so its callback no longer touches armed or
    // heard_ns.
    tap.reset();
    if (delays_ms.empty()) {
        std::printf("latency: no frame heard\n");
        return;
    }
    // After sorting, the median is the element at size / 2: index 20 of 40.
    std::sort(delays_ms.begin(), delays_ms.end());
    std::printf("function 19 to first non-silent frame (%s output at %u Hz), %zu trials: "
                "min %.2f ms, median %.2f ms, max %.2f ms\n",
                device ? "SDL2 device" : "null", rate, delays_ms.size(), delays_ms.front(),
                delays_ms[delays_ms.size() / 2], delays_ms.back());
}

} // namespace

int main() {
    // One machine for all three figures; latency's interrupts and DOS memory need it.
    const platform::Machine machine{platform::Backends{}};
    mixer_cost();
    fluidsynth_cost();
    latency();
    return 0;
}
