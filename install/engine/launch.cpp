#include "install/engine/engine.h"
#include "install/script/settings.h"
#include "platform/files.h"

#include <cstring>

// Starts every RUNPROGRAM entry in script order, with the destination as the
// current drive and directory, and waits for each. The entry is the
// program's path and its first argument; its exit status, and a failure to
// start it, are not looked at. A .BAT entry runs through the command
// interpreter that COMSPEC names (a POSIX shell when it is unset).
void LaunchProduct() {
    char* dest = install_settings.dest_dir;
    size_t length = strnlen(dest, sizeof install_settings.dest_dir);
    // The trailing backslash goes, except for a drive's root (C:\ stays C:\,
    // which is where C:\ installed). A dest_dir without the drive form names
    // no directory to enter: the programs then run where the installer is.
    bool drive_form = length >= 3 && dest[1] == ':' && dest[2] == '\\';
    if (length > 3 && dest[length - 1] == '\\') {
        dest[length - 1] = 0;
    }
    if (drive_form) {
        dos_chdir(dest);
        unsigned drives = 0;
        dos_setdrive(static_cast<unsigned>((dest[0] | 0x20) - 'a' + 1), &drives);
    }
    for (int i = 0; i < install_settings.run_program_count; ++i) {
        const char* program = install_settings.run_programs[i];
        dos_spawn_wait(program, program);
    }
}
