#include "platform/startup.h"

#include "console/console_stream.h"
#include "platform/drives.h"
#include "console/terminal_session.h"
#include "console/terminal_writer.h"

#include <string>

void dos_startup(int argc, char** argv) {
    platform::drives::configure_from_environment();
    if (argc > 0 && argv[0] != nullptr) {
        // Lives as long as the program: argv[0] points at it from now on.
        static std::string program;
        program = platform::drives::program_path(argv[0]);
        argv[0] = program.data();
    }
    platform::console_stream::route();
    // Keys wait in the keyboard buffer unechoed until the program reads
    // them, as on the PC; typed-ahead keys are not echoed by the terminal.
    platform::terminal_writer::keys_unbuffered(true);
    platform::terminal::attach_hooks();
    platform::terminal::install_restore_handlers();
}
