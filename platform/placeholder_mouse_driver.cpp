// Interim answer while this service is being built: registers unchanged,
// carry set (unsupported).
#include "services.h"

void platform::service::mouse_driver(REGS& regs) { regs.x.cflag = 1; }
