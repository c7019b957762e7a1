// Directories, drives and free space (int 0x21 AH 0x39, 0x3B, 0x0E, 0x19,
// 0x36).
#include "dos/beneath.h"
#include "dos/critical_error.h"
#include "dos/drive_map.h"
#include "dos/fat_geometry.h"
#include "dos/host_error.h"
#include "platform/files.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

namespace drives = platform::drives;
using platform::critical_error::Access;

// DOS numbers drives from 1 (A:) where 0 stands for the current one.
bool drive_from_number(unsigned number, unsigned& drive) {
    if (number > drives::drive_count) {
        return false;
    }
    drive = number == 0 ? drives::current_drive() : number - 1;
    return drives::is_mapped(drive);
}

int free_space(unsigned number, struct statvfs& info) {
    unsigned drive = 0;
    if (!drive_from_number(number, drive)) {
        return dos_error::invalid_drive;
    }
    return platform::critical_error::run(drive, Access::read, false, [&]() -> int {
        if (!drives::is_ready(drive)) {
            return dos_error::drive_not_ready;
        }
        if (statvfs(drives::root(drive).c_str(), &info) != 0) {
            return platform::host_error::to_dos(errno, false, drive);
        }
        return 0;
    });
}

} // namespace

int dos_getdiskfree(unsigned drive, diskfree_t* result) {
    struct statvfs info {};
    if (const int error = free_space(drive, info); error != 0) {
        return error;
    }
    *result = platform::fat_geometry(static_cast<uint64_t>(info.f_blocks) * info.f_frsize,
                                     static_cast<uint64_t>(info.f_bavail) * info.f_frsize);
    return 0;
}

int dos_getdiskfree_bytes(unsigned drive, uint64_t* free_bytes) {
    struct statvfs info {};
    if (const int error = free_space(drive, info); error != 0) {
        return error;
    }
    *free_bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    return 0;
}

int dos_mkdir(const char* path) {
    if (path == nullptr) {
        return dos_error::path_not_found;
    }
    return platform::critical_error::run(
        drives::drive_of(path), Access::write, false, [&]() -> int {
            // Created below the drive's root through no link.
            drives::Resolved resolved;
            int parent = -1;
            std::string leaf;
            if (const int error = platform::beneath::open_parent_of(path, resolved, parent, leaf)) {
                return error;
            }
            const int made = mkdirat(parent, leaf.c_str(), 0777);
            const int err = errno;
            close(parent);
            errno = err;
            if (made != 0) {
                // DOS answers a name that exists already, and a missing parent,
                // in its own way.
                if (errno == EEXIST) {
                    return dos_error::access_denied;
                }
                if (errno == ENOENT) {
                    return dos_error::path_not_found;
                }
                return platform::host_error::to_dos(errno, true, resolved.drive);
            }
            return 0;
        });
}

// A path with a drive changes that drive's current directory; the current
// drive stays.
int dos_chdir(const char* path) {
    if (path == nullptr) {
        return dos_error::path_not_found;
    }
    return platform::critical_error::run(drives::drive_of(path), Access::read, false, [&]() -> int {
        drives::Resolved resolved;
        if (const int error = drives::resolve(path, resolved); error != 0) {
            return error;
        }
        struct stat info {};
        if (stat(resolved.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return dos_error::path_not_found;
        }
        drives::set_current_directory(resolved);
        return 0;
    });
}

// A drive that is not mapped leaves the current drive as it was, as DOS
// does; the count is always 26, as with LASTDRIVE=Z.
void dos_setdrive(unsigned drive, unsigned* number_of_drives) {
    if (drive >= 1) {
        drives::set_current_drive(drive - 1);
    }
    if (number_of_drives != nullptr) {
        *number_of_drives = drives::drive_count;
    }
}

void dos_getdrive(unsigned* drive) {
    if (drive != nullptr) {
        *drive = drives::current_drive() + 1;
    }
}
