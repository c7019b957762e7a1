// The timer tick and the disk spooler.
//
// The tick: while a driver is set up, interval timer channel 0 runs at
// divisor 17015 (about 70.13 interrupts a second) and every interrupt 8
// calls driver function 3 and then the previous handler.
//
// The spooler streams one sample file too large for a 64 KB channel buffer
// through a ring of two 4096-byte halves inside that buffer:
//
//   ring offset 0-21      the file's header, data_end rewritten to 8214 and
//                         loop_start to 22, so the driver loops the ring
//   ring offset 22-4117   half A
//   ring offset 4118-8213 half B
//
// update_spool, polled from the main loop, refills the half the driver has
// left with the next bytes of the file, follows the file's loop point, pads
// the end of the data with silence and stops the channel once the driver
// has reached the padding.
#pragma once

#include "platform/interrupts.h"

#include <atomic>
#include <cstdint>

// The timer tick.
extern int timer_int_added;
extern interrupt_handler oldint8;
// Counted on the timer thread, read by the main line.
extern std::atomic<int> tick;

void AddTimerInt();
void RemTimerInt();
void settimer(uint16_t divisor);
void soundint();
void itick();

// A sample file starts with this header; every offset counts from the start
// of the file, so a file loaded whole at offset 0 of its buffer gives the
// driver buffer offsets. Numbers are little-endian on disk.
struct SampleHeader {
    uint32_t data_start; // first sample byte
    uint32_t data_end;   // just past the last sample byte
    uint32_t loop_start; // where playing goes on after data_end; 0: no loop
    uint8_t driver_data[10];
};
constexpr uint32_t SAMPLE_HEADER_SIZE = 22;
SampleHeader ReadSampleHeader(const uint8_t* bytes);
void WriteSampleHeader(const SampleHeader& header, uint8_t* bytes);

// The ring.
constexpr uint32_t SPOOL_HALF_SIZE = 4096;
constexpr uint32_t SPOOL_HALF_A = 22;
constexpr uint32_t SPOOL_HALF_B = 4118;
constexpr uint32_t SPOOL_RING_END = 8214;
// The padding behind the data: the middle level of unsigned 8-bit sound.
// A zero byte would be the lowest level, heard as a thump at every end.
constexpr uint8_t SPOOL_SILENCE = 0x80;

// The spooler's state (zero at program start). spool_state: 0 idle,
// 1 half B refilled last, 2 half A refilled last, 3 the data ends in half A
// and half B is silenced, 4 the data ends in half B and half A is silenced.
extern uint8_t spool_state;
extern uint8_t spool_channel;
extern uint8_t spool_volume;
extern uint8_t spool_pan;
extern uint16_t spool_handle;
extern uint32_t spool_buffer;
extern uint16_t spool_segment;
extern uint32_t spool_driver;
extern uint32_t spool_start;
extern uint32_t spool_left;
extern uint32_t spool_offset;
extern uint32_t spool_loop;
extern uint32_t spool_loop_length;
extern uint8_t spool_at_end;

void initspool(uint32_t address);
int spool_samp(const char* name, uint32_t buffer, uint8_t channel, uint8_t volume, uint8_t pan);
int update_spool();
void stop_spool();
void stop_channel(int channel);

// Inner routines of the spooler.
int fill_half();
void clear_half(uint32_t offset);
int start_spool_play();
uint16_t spool_position();
