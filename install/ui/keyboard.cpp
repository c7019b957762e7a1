// Keyboard input through DOS (int 0x21): status (0x0B) and input without
// echo (0x07, 0x08), the only DOS services a critical-error handler may still
// use.
#include "install/ui/prompts.h"
#include "install/ui/screen.h"
#include "platform/regs.h"

void FlushKeyboard() {
    for (;;) {
        REGS regs{};
        regs.h.ah = 0x0B; // keyboard status: AL 0xFF when a key waits
        int386(0x21, &regs, &regs);
        if (regs.h.al == 0) {
            return;
        }
        regs = REGS{};
        regs.h.ah = 0x08; // console input without echo
        int386(0x21, &regs, &regs);
    }
}

uint8_t DosGetKey() {
    REGS regs{};
    regs.h.ah = 0x07;
    int386(0x21, &regs, &regs);
    return regs.h.al;
}
