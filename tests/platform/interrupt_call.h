// Tests: a software interrupt called as a program calls it, AX to DX set
// and the rest zero; the registers it hands back.
#pragma once

#include "platform/regs.h"

#include <cstdint>

inline REGS call_interrupt(int no, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    REGS r{};
    r.w.ax = ax;
    r.w.bx = bx;
    r.w.cx = cx;
    r.w.dx = dx;
    int386(no, &r, &r);
    return r;
}
