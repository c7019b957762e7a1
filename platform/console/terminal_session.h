// Inside the platform: the terminal over a program's whole run.
#pragma once

namespace platform::terminal {

// Connects the retrace and speaker hooks to the screen and the bell.
void attach_hooks();

// Puts the terminal back on SIGINT, SIGTERM, SIGHUP and the crash signals,
// and follows terminal resizes.
void install_restore_handlers();

// Puts the terminal back at the end of the program (exit or a return from
// main). A program that ends with a non-zero status while the text screen
// is up (after a fatal message) has its console output shown again on the
// normal screen.
void restore_at_exit(int status);

} // namespace platform::terminal
