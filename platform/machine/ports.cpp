// The I/O ports: the interval timer's control and data ports, the speaker
// gate and the VGA input status register.
#include "platform/ports.h"

#include "machine/hooks.h"
#include "machine/parts.h"
#include "machine/timer.h"
#include "platform/clock.h"

#include <mutex>
#include <optional>

namespace {

// One channel of the interval timer as the programs write it: a control word
// on 0x43 selects the channel and how its count is written (low byte only,
// high byte only, or low then high).
struct CountLatch {
    unsigned access = 3;
    bool high_next = false;
    uint32_t count = 0;

    void select(unsigned access_mode) {
        access = access_mode;
        high_next = access_mode == 2;
    }
    // True when the byte completes a count.
    bool write(unsigned byte) {
        if (!high_next) {
            count = (count & 0xFF00) | (byte & 0xFF);
            high_next = access == 3;
            return access == 1;
        }
        count = (count & 0x00FF) | ((byte & 0xFF) << 8);
        high_next = access == 2;
        return true;
    }
};

constexpr unsigned speaker_gate_bits = 0x03;

} // namespace

// Power-on: the speaker off, the retrace clock unseen.
struct platform::ports::State {
    std::mutex lock;

    CountLatch channel0;
    CountLatch channel2;
    unsigned port61 = 0;
    uint64_t retrace_edges_seen = 0;
    uint64_t speaker_changes = 0;

    unsigned speaker_hz() const {
        const uint32_t divisor = channel2.count == 0 ? 65536 : channel2.count;
        return static_cast<unsigned>(platform::timer::input_hz / divisor);
    }
};

namespace platform {

Part<ports::State> ports::power_on() {
    return Part<State>(new State);
}

template <> void Discard<ports::State>::operator()(ports::State* state) const {
    delete state;
}

} // namespace platform

namespace {

using Ports = platform::ports::State;

Ports& port_state() {
    return *platform::machine().parts().ports;
}

// What the speaker is told after a port write, once the ports' lock is
// given up (the hook may open the audio device).
struct SpeakerChange {
    bool on;
    unsigned frequency_hz;
    uint64_t order;
};

SpeakerChange speaker_now(Ports& p) {
    return {(p.port61 & speaker_gate_bits) == speaker_gate_bits, p.speaker_hz(),
            ++p.speaker_changes};
}

void tell_speaker(const SpeakerChange& change) {
    const auto& speaker = platform::hooks::current().speaker;
    if (speaker) {
        speaker(change.on, change.frequency_hz, change.order);
    }
}

// The VGA frame clock: 70 frames a second, each starting with its vertical
// retrace (bit 3 of 0x3DA set), which lasts two scan lines.
constexpr uint64_t frame_us = 1000000 / 70;
constexpr uint64_t retrace_us = 64;

uint64_t edges_until(uint64_t now_us) {
    const uint64_t frames = now_us / frame_us;
    return frames * 2 + 1 + (now_us % frame_us >= retrace_us ? 1 : 0);
}

uint64_t time_of_edge(uint64_t edge) {
    return (edge - 1) / 2 * frame_us + ((edge - 1) % 2 == 1 ? retrace_us : 0);
}

bool retrace_after_edge(uint64_t edge) {
    return (edge - 1) % 2 == 0;
}

// A program waiting for the retrace reads the port until the bit changes.
// A read with no edge since the previous one means it is waiting: the read
// then waits for the next edge (sleeping, or moving the manual clock on)
// instead of spinning, and every edge is seen.
unsigned input_status() {
    const auto& retrace_poll = platform::hooks::current().retrace_poll;
    if (retrace_poll) {
        retrace_poll();
    }
    Ports& p = port_state();
    std::unique_lock held(p.lock);
    const uint64_t now = platform::clock::now_us();
    uint64_t edge = edges_until(now);
    if (edge == p.retrace_edges_seen) {
        edge = p.retrace_edges_seen + 1;
        const uint64_t edge_us = time_of_edge(edge);
        held.unlock();
        platform::clock::wait_until_us(edge_us);
        held.lock();
    }
    p.retrace_edges_seen = edge;
    return retrace_after_edge(edge) ? 0x08 : 0x00;
}

} // namespace

void outp(unsigned port, unsigned value) {
    Ports& p = port_state();
    std::unique_lock held(p.lock);
    std::optional<SpeakerChange> speaker_change;
    switch (port) {
    case 0x43: {
        const unsigned channel = (value >> 6) & 3;
        const unsigned access = (value >> 4) & 3;
        if (access == 0) {
            break; // counter latch: nothing to read back here
        }
        if (channel == 0) {
            p.channel0.select(access);
        } else if (channel == 2) {
            p.channel2.select(access);
        }
        break;
    }
    case 0x40:
        if (p.channel0.write(value)) {
            const uint32_t count = p.channel0.count;
            held.unlock();
            platform::timer::program_channel0(count);
        }
        break;
    case 0x42:
        if (p.channel2.write(value) && (p.port61 & speaker_gate_bits) == speaker_gate_bits) {
            speaker_change = speaker_now(p);
        }
        break;
    case 0x61: {
        const unsigned before = p.port61;
        p.port61 = value & 0xFF;
        if ((before & speaker_gate_bits) != (p.port61 & speaker_gate_bits)) {
            speaker_change = speaker_now(p);
        }
        break;
    }
    default:
        break;
    }
    if (speaker_change) {
        held.unlock();
        tell_speaker(*speaker_change);
    }
}

unsigned inp(unsigned port) {
    switch (port) {
    case 0x61: {
        std::lock_guard held(port_state().lock);
        return port_state().port61;
    }
    case 0x3DA:
        return input_status();
    default:
        return 0xFF; // nothing answers: the bus floats high
    }
}
