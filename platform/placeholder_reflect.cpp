// Interim answer while reflection is being built: registers unchanged.
#include "services.h"

void platform::service::reflect(unsigned, REGS&) {}
