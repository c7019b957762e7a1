#include "platform/startup.h"

#include "console/console_stream.h"
#include "console/terminal_session.h"
#include "console/terminal_writer.h"
#include "platform/drives.h"
#include "platform/exit_notes.h"
#include "platform/machine.h"

#include <cstdlib>
#include <string>

namespace {

// The program's machine ends with the program, however it ends (a return
// from main or exit() from anywhere), in this order: its threads stop, since
// a handler may draw or use the program's data; the terminal is put back;
// the notes kept for the end are told on the normal screen; then the
// services go (files still open are closed, unfinished staged writes
// removed).
void end_program(int status, void* program_machine) {
    auto* machine = static_cast<platform::Machine*>(program_machine);
    machine->stop();
    platform::terminal::restore_at_exit(status);
    platform::exit_notes::tell();
    delete machine;
}

} // namespace

void dos_startup(int argc, char** argv) {
    auto* machine = new platform::Machine(platform::Backends{});
    on_exit(end_program, machine);
    platform::drives::configure_from_environment();
    if (argc > 0 && argv[0] != nullptr) {
        // Lives as long as the process, not the machine: argv[0] points at
        // it from now on.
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
