// The register block handed to software interrupts, as a DOS extender's C
// run-time library gives it: six general registers readable as 32 bits
// (x), as their low 16 bits (w) and, for EAX to EDX, as their two low bytes
// (h), plus the carry flag returned by the call.
#pragma once

#include <bit>
#include <cstdint>

// The byte and word views overlay the 32-bit registers as an x86 does: the
// low byte first.
static_assert(std::endian::native == std::endian::little,
              "the register views need a little-endian host");

struct DWORDREGS {
    uint32_t eax, ebx, ecx, edx, esi, edi;
    uint32_t cflag;
};

struct WORDREGS {
    uint16_t ax, ax_high, bx, bx_high, cx, cx_high, dx, dx_high;
    uint16_t si, si_high, di, di_high;
    uint32_t cflag;
};

struct BYTEREGS {
    uint8_t al, ah, al_pad[2];
    uint8_t bl, bh, bl_pad[2];
    uint8_t cl, ch, cl_pad[2];
    uint8_t dl, dh, dl_pad[2];
};

union REGS {
    DWORDREGS x;
    WORDREGS w;
    BYTEREGS h;
};

// Issues software interrupt `no` with the registers in `in`; the registers
// as the interrupt left them (and the carry flag) land in `out`, which may be
// the same block as `in`. Returns EAX.
//   0x10 video BIOS, 0x21 DOS (register-only functions), 0x31 DPMI,
//   0x33 mouse driver; any other number is reflected to real mode through
//   the real-mode vector table (see interrupts.h).
uint32_t int386(int no, const REGS* in, REGS* out);
