/*
 * Sets up console routing, terminal hooks and restore handlers before main's code.
 */
#include "startup.h"

#include "console_stream.h"
#include "terminal_session.h"

void dos_startup(int, char**) {
    platform::console_stream::route();
    platform::terminal::attach_hooks();
    platform::terminal::install_restore_handlers();
}
