// The keyboard as the DOS console functions give it: status (int 0x21
// function 0x0B), input without echo (0x07, 0x08). These are the only DOS
// services a critical-error handler may still use. The platform answers them
// through the console's kbhit and getch, which read the same keys.
#include "install/ui/prompts.h"
#include "install/ui/screen.h"

#include "platform/console.h"

void FlushKeyboard() {
    while (kbhit()) {
        getch();
    }
}

uint8_t DosGetKey() {
    return static_cast<uint8_t>(getch());
}
