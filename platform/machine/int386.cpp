/*
 * Dispatches int386 by vector to the service handlers, working on a copy of *in that is then
 * written to *out.
 */
#include "machine/services.h"
#include "platform/regs.h"

// One handler per interrupt vector, as a DOS extender dispatches them.
uint32_t int386(int no, const REGS* in, REGS* out) {
    REGS regs = *in;
    // Carry starts clear; only a failing service sets it, as dpmi's fail does.
    regs.x.cflag = 0;
    switch (no) {
    case 0x10:
        platform::service::video_bios(regs);
        break;
    case 0x21:
        platform::service::dos(regs);
        break;
    case 0x31:
        platform::service::dpmi(regs);
        break;
    case 0x33:
        platform::service::mouse_driver(regs);
        break;
    default:
        // Any other vector goes to reflect, its number cut to 8 bits.
        platform::service::reflect(static_cast<unsigned>(no) & 0xFF, regs);
        break;
    }
    *out = regs;
    return regs.x.eax;
}
