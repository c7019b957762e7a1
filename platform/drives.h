// The drive map: which host directory each DOS drive letter stands for.
// DOS_DRIVE_<letter>=/path sets a drive. Unset, C: is the user's home
// directory and the start directory is D: (unless D: is set). The program's
// own drive is the one holding the start directory (the most specific
// mapping).
#pragma once

#include <optional>
#include <string>

namespace platform::drives {

// Reads the environment and the start directory; called by dos_startup.
// Resets every drive's current directory and the current drive.
void configure_from_environment();

// Maps a drive by hand (tests, on a machine that starts with none).
void map(char letter, const std::string& host_directory);

// The host path for a DOS path, or nothing when the drive is not mapped, the
// path is malformed or climbs above the drive's root. Existing components are
// matched without regard to case (and through 8.3 aliases); missing ones keep
// the spelling given.
std::optional<std::string> host_path(const std::string& dos_path);

// The DOS form of a host path ("D:\\INSTALL.EXE"), or nothing when no drive
// holds it.
std::optional<std::string> dos_path(const std::string& host_path);

// Argument 0 as a DOS program gets it: the program's own file in the
// current directory of its drive (the start directory), named in 8.3 form
// with .EXE added when it has no extension: "D:\\INSTALL.EXE".
std::string program_path(const std::string& argv0);

} // namespace platform::drives
