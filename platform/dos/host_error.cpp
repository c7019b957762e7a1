/*
 * Maps the errno of a failed host call to a DOS error code, telling a write-protected medium from
 * a refused permission by asking whether the drive's root is mounted read-only.
 */
#include "dos/host_error.h"

#include "dos/drive_map.h"
#include "platform/files.h"

#include <cerrno>
#include <sys/statvfs.h>

namespace platform::host_error {
namespace {

// False when statvfs fails, so an unreadable root counts as writable and the caller reports access
// denied.
bool medium_read_only(unsigned drive) {
    struct statvfs info {};
    return statvfs(drives::root(drive).c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

} // namespace

int to_dos(int err, bool writing, unsigned drive) {
    switch (err) {
    case ENOENT:
    case ENAMETOOLONG:
        return dos_error::file_not_found;
    case ENOTDIR:
    case ELOOP:
        return dos_error::path_not_found;
    case EMFILE:
    case ENFILE:
        return dos_error::too_many_open_files;
    case EROFS:
        return dos_error::write_protected;
    case EACCES:
    case EPERM:
        return writing && medium_read_only(drive) ? dos_error::write_protected
                                                  : dos_error::access_denied;
    case EIO:
        return writing ? dos_error::write_fault : dos_error::read_fault;
    // Any errno not listed above reads as access denied.
    default:
        return dos_error::access_denied;
    }
}

} // namespace platform::host_error
