// Inside the platform: opening host files so that a path stays inside its
// drive on the file system, not only in its text. Symbolic links are the
// way out: reading follows only those that stay below the drive's root;
// writing follows none.
#pragma once

#include "dos/drive_map.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::beneath {

enum class Links { inside_drive, none };

// Opens `resolved` (a path of its drive, not the root itself) relative to the
// drive's root with the open(2) `flags` and `mode`. Returns 0 and sets `fd`,
// or a DOS error: path_not_found for a path that leaves the drive through a
// link, access_denied for a link in the way of a write (Links::none).
int open(const drives::Resolved& resolved, int flags, mode_t mode, Links links, int& fd);

// Opens the directory holding `resolved` (O_PATH, no link followed) and gives
// the last component's name, for calls that work on a name in a directory
// (mkdirat, renameat, unlinkat).
int open_parent(const drives::Resolved& resolved, int& dir_fd, std::string& leaf);

// Resolves `dos_path`, a name to be made or removed, into `resolved` and
// opens its directory as open_parent does. A drive's root is no such name:
// access_denied.
int open_parent_of(std::string_view dos_path, drives::Resolved& resolved, int& dir_fd,
                   std::string& leaf);

} // namespace platform::beneath
