// Inside the platform: the interrupt services that int386 dispatches to.
#pragma once

#include "platform/regs.h"

namespace platform::service {

void video_bios(REGS& regs);   // int 0x10
void dos(REGS& regs);          // int 0x21, register-only functions
void dpmi(REGS& regs);         // int 0x31
void mouse_driver(REGS& regs); // int 0x33
// Any other software interrupt: followed through the real-mode vector table.
void reflect(unsigned no, REGS& regs);

} // namespace platform::service
