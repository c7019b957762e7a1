// Pacing by the display's vertical retrace, and the beep that lasts six of
// them.
#include "install/ui/screen.h"
#include "platform/ports.h"

static constexpr unsigned input_status_port = 0x3DA;
static constexpr unsigned vertical_retrace = 0x08;

static constexpr unsigned timer_control_port = 0x43;
static constexpr unsigned timer_channel2_port = 0x42;
static constexpr unsigned speaker_port = 0x61;
// Channel 2, low then high byte, square wave.
static constexpr unsigned channel2_square_wave = 0xB6;
static constexpr unsigned speaker_gate_bits = 0x03;
static constexpr unsigned beep_divisor = 1193180 / 750;
static constexpr int beep_retraces = 6;

void WaitRetrace() {
    while ((inp(input_status_port) & vertical_retrace) != 0) {
    }
    while ((inp(input_status_port) & vertical_retrace) == 0) {
    }
}

void Beep() {
    outp(timer_control_port, channel2_square_wave);
    outp(timer_channel2_port, beep_divisor & 0xFF);
    outp(timer_channel2_port, beep_divisor >> 8);
    outp(speaker_port, inp(speaker_port) | speaker_gate_bits);
    for (int i = 0; i < beep_retraces; ++i) {
        WaitRetrace();
    }
    outp(speaker_port, inp(speaker_port) & ~speaker_gate_bits);
}
