// Interim answers of the services still being built: each leaves the
// registers as they came and sets the carry flag (unsupported).
#include "services.h"

namespace platform::service {

void video_bios(REGS& regs) { regs.x.cflag = 1; }
void dos(REGS& regs) { regs.x.cflag = 1; }
void dpmi(REGS& regs) { regs.x.cflag = 1; }
void mouse_driver(REGS& regs) { regs.x.cflag = 1; }
void reflect(unsigned, REGS&) {}

} // namespace platform::service
