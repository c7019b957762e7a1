// The timer tick that drives the sound driver, and the disk spooler that
// streams a large sample file through a two-half ring in a channel buffer.
#include "tonebench/driver.h"

#include "platform/files.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/regs.h"

#include <cstring>

int timer_int_added;
interrupt_handler oldint8;
std::atomic<int> tick;

uint8_t spool_state;
uint8_t spool_channel;
uint8_t spool_volume;
uint8_t spool_pan;
uint16_t spool_handle;
uint32_t spool_buffer;
uint16_t spool_segment;
uint32_t spool_driver;
uint32_t spool_start;
uint32_t spool_left;
uint32_t spool_offset;
uint32_t spool_loop;
uint32_t spool_loop_length;
uint8_t spool_at_end;

namespace {

constexpr int DRIVER_INT = 0x66;
constexpr unsigned TIMER_INT = 8;
constexpr uint16_t TICK_DIVISOR = 17015;

// The spooler's own register block: its calls never disturb the host's.
REGS spool_regs;

uint8_t spool_call(uint8_t function) {
    spool_regs.h.ah = function;
    int386(DRIVER_INT, &spool_regs, &spool_regs);
    return spool_regs.h.al;
}

uint32_t read_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void write_le32(uint32_t value, uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint8_t* ring(uint32_t offset) {
    return linear(spool_buffer + offset);
}

// Driver function 20 on the spool's channel, file closed, spooler idle.
void finish_spool() {
    spool_regs.h.al = spool_channel;
    spool_call(20);
    dos_close(spool_handle);
    spool_state = 0;
}

bool in_half_b(uint16_t position) {
    return position >= SPOOL_HALF_B;
}

} // namespace

// ---- the timer tick

void settimer(uint16_t divisor) {
    // Channel 0, low byte then high byte, mode 3, binary count.
    outp(0x43, 0x36);
    outp(0x40, divisor & 0xFF);
    outp(0x40, divisor >> 8);
}

void AddTimerInt() {
    settimer(TICK_DIVISOR);
    oldint8 = dos_getvect(TIMER_INT);
    dos_setvect(TIMER_INT, itick);
    timer_int_added = 1;
}

void RemTimerInt() {
    if (!timer_int_added) {
        return;
    }
    settimer(0);
    dos_setvect(TIMER_INT, oldint8);
    timer_int_added = 0;
}

void soundint() {
    // A register block of its own: the tick may arrive in the middle of any
    // call the main line makes with InRegs.
    REGS regs{};
    regs.h.ah = 3;
    int386(DRIVER_INT, &regs, &regs);
}

void itick() {
    soundint();
    ++tick;
    // The previous handler sees every tick at the raised rate and ends the
    // interrupt; this handler never acknowledges it itself.
    chain_intr(oldint8);
}

// ---- the sample header

SampleHeader ReadSampleHeader(const uint8_t* bytes) {
    SampleHeader header;
    header.data_start = read_le32(bytes);
    header.data_end = read_le32(bytes + 4);
    header.loop_start = read_le32(bytes + 8);
    memcpy(header.driver_data, bytes + 12, sizeof header.driver_data);
    return header;
}

void WriteSampleHeader(const SampleHeader& header, uint8_t* bytes) {
    write_le32(header.data_start, bytes);
    write_le32(header.data_end, bytes + 4);
    write_le32(header.loop_start, bytes + 8);
    memcpy(bytes + 12, header.driver_data, sizeof header.driver_data);
}

// ---- the spooler

void initspool(uint32_t address) {
    spool_driver = address;
}

int spool_samp(const char* name, uint32_t buffer, uint8_t channel, uint8_t volume, uint8_t pan) {
    // A spool still running would keep its channel looping and its file
    // open for ever: it is replaced, never abandoned.
    stop_spool();

    spool_channel = channel;
    spool_volume = volume;
    spool_pan = pan;
    spool_buffer = buffer;
    spool_segment = static_cast<uint16_t>(buffer / 16);

    if (dos_open(name, DOS_O_RDONLY, &spool_handle) != 0) {
        return -11;
    }
    unsigned got = 0;
    // A file too short to hold a header has no offsets to play by.
    if (dos_read(spool_handle, ring(0), SPOOL_HALF_SIZE, &got) != 0 || got < SAMPLE_HEADER_SIZE) {
        dos_close(spool_handle);
        return -11;
    }

    SampleHeader header = ReadSampleHeader(ring(0));
    // Data that ends before it starts is no sample at all.
    if (header.data_end < header.data_start) {
        dos_close(spool_handle);
        return -11;
    }
    spool_start = header.data_start;
    spool_loop = header.loop_start;
    // A loop that does not start below data_end has no bytes to repeat: the
    // sample plays once, as one without a loop.
    if (spool_loop >= header.data_end) {
        spool_loop = 0;
    }
    spool_loop_length = header.data_end - spool_loop;
    spool_left = header.data_end - header.data_start;

    header.loop_start = SPOOL_HALF_A;
    header.data_end = SPOOL_RING_END;
    WriteSampleHeader(header, ring(0));

    uint32_t position = 0;
    dos_seek(spool_handle, static_cast<int32_t>(spool_start), DOS_SEEK_SET, &position);

    spool_at_end = 0;
    spool_state = 2;
    spool_offset = SPOOL_HALF_A;

    if (fill_half() != 0) {
        stop_spool();
        return -11;
    }
    if (start_spool_play() != 0) {
        stop_spool();
        return -15;
    }
    return 0;
}

int fill_half() {
    uint32_t count = SPOOL_HALF_SIZE;
    for (;;) {
        uint32_t shortfall = 0;
        if (spool_left <= count) {
            shortfall = count - spool_left;
            count = spool_left;
            spool_at_end = 1;
        }
        spool_left -= count;

        // Progress counts the bytes asked for: a file shorter than its
        // header says leaves the rest of the half as it was.
        unsigned got = 0;
        if (dos_read(spool_handle, ring(spool_offset), count, &got) != 0) {
            return -11;
        }
        spool_offset += count;

        if (!spool_at_end) {
            return 0;
        }
        if (spool_loop == 0) {
            memset(ring(spool_offset), SPOOL_SILENCE, shortfall);
            return 0;
        }
        spool_left = spool_loop_length;
        uint32_t position = 0;
        dos_seek(spool_handle, static_cast<int32_t>(spool_loop), DOS_SEEK_SET, &position);
        spool_at_end = 0;
        if (shortfall == 0) {
            return 0;
        }
        count = shortfall;
    }
}

void clear_half(uint32_t offset) {
    memset(ring(offset), SPOOL_SILENCE, SPOOL_HALF_SIZE);
}

int start_spool_play() {
    uint8_t* entry = linear(spool_driver + 2);
    spool_regs.h.al = spool_channel;
    spool_regs.w.bx = spool_segment;
    spool_regs.w.di = 0;
    spool_regs.h.cl = spool_volume;
    spool_regs.h.ch = spool_pan;
    // Masked like the host's own play call, so that a tick never enters the
    // driver while the entry bytes say "mov es,bx".
    disable();
    entry[0] = 0x8E;
    entry[1] = 0xC3;
    const uint8_t result = spool_call(19);
    entry[0] = 0x90;
    entry[1] = 0x90;
    enable();
    return result != 0 ? -15 : 0;
}

uint16_t spool_position() {
    spool_regs.h.al = spool_channel;
    disable();
    spool_call(22);
    enable();
    return spool_regs.w.bx;
}

int update_spool() {
    if (spool_state == 0) {
        return 0;
    }
    uint16_t p = spool_position();
    switch (spool_state) {
    case 1:
        if (!in_half_b(p)) {
            return 0;
        }
        if (!spool_at_end) {
            spool_offset = SPOOL_HALF_A;
            if (fill_half() != 0) {
                stop_spool();
                return -11;
            }
            spool_state = 2;
            return 0;
        }
        clear_half(SPOOL_HALF_A);
        spool_state = 4;
        p = spool_position();
        if (!in_half_b(p)) {
            finish_spool();
        }
        return 0;
    case 2:
        if (in_half_b(p)) {
            return 0;
        }
        if (!spool_at_end) {
            spool_offset = SPOOL_HALF_B;
            if (fill_half() != 0) {
                stop_spool();
                return -11;
            }
            spool_state = 1;
            return 0;
        }
        clear_half(SPOOL_HALF_B);
        spool_state = 3;
        p = spool_position();
        if (in_half_b(p)) {
            finish_spool();
        }
        return 0;
    case 3:
        if (in_half_b(p)) {
            finish_spool();
        }
        return 0;
    case 4:
        if (!in_half_b(p)) {
            finish_spool();
        }
        return 0;
    }
    return 0;
}

void stop_spool() {
    if (spool_state != 0) {
        finish_spool();
    }
}

void stop_channel(int channel) {
    if (spool_state != 0 && channel == spool_channel) {
        stop_spool();
        return;
    }
    spool_regs.h.al = static_cast<uint8_t>(channel);
    spool_call(20);
}
