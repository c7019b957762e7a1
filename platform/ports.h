// I/O ports of the PC that the programs touch:
//   0x40, 0x43  interval timer channel 0 (rate of interrupt 8)
//   0x42, 0x61  timer channel 2 and the speaker gate (beep)
//   0x3DA       VGA input status 1; bit 3 follows a 70 Hz vertical retrace.
//               A read that comes before the bit has changed since the last
//               one waits for its next change (sleeping with the system
//               clock, moving the manual clock on), so a program polling for
//               the retrace neither spins nor hangs. Every read calls
//               hooks::retrace_poll.
#pragma once

#include <cstdint>

void outp(unsigned port, unsigned value);
unsigned inp(unsigned port);
