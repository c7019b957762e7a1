/*
 * Opens host files for the DOS file services relative to their drive's root, so that resolution on
 * the host cannot leave the drive. Each call turns the resolved host path into one relative to the
 * root and opens the root as an O_PATH descriptor. It then asks openat2 to resolve beneath that
 * root, refusing magic links and, for Links::none, every symbolic link. Kernels without openat2
 * get a walk of one component at a time instead. Host errors become DOS codes, and open_parent
 * gives a directory descriptor and leaf name for the *at calls.
 */
#include "dos/beneath.h"

#include "dos/host_error.h"
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::beneath {
namespace {

// `host` below the drive's `root`, without a leading slash; "." for the root.
std::string relative(const std::string& root, const std::string& host) {
    // `host` must begin with `root`. For root "/srv/c" and host "/srv/c/GAMES/X", skip is 7 and
    // the result is "GAMES/X". A host equal to the root gives ".", and a root of "/" skips only
    // the slash.
    const size_t skip = root == "/" ? 1 : root.size() + 1;
    return host.size() > skip ? host.substr(skip) : ".";
}

// Kernels before 5.6 lack openat2: the path is then walked one component at
// a time with O_NOFOLLOW, which refuses every link, also those that stay
// inside the drive.
int open_walking(int root_fd, const std::string& path, int flags, mode_t mode) {
    // The root is duplicated because each step closes the directory it came from, while the caller
    // still owns and closes root_fd. A failed openat makes `dir` negative and ends the loop.
    int dir = dup(root_fd);
    size_t start = 0;
    while (dir >= 0) {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash - start);
        if (slash == std::string::npos) {
            const int fd = openat(dir, part.c_str(), flags | O_NOFOLLOW, mode);
            // errno is kept across close so that the caller maps the failure of openat, not of
            // close.
            const int saved = errno;
            close(dir);
            errno = saved;
            return fd;
        }
        // Components on the way are opened as O_PATH directories with O_NOFOLLOW, so a link in
        // their place makes this openat fail.
        const int next = openat(dir, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        close(dir);
        errno = saved;
        dir = next;
        start = slash + 1;
    }
    // Reached only after an intermediate openat failed; its errno is still set.
    return -1;
}

int open_at_root(const std::string& root, const std::string& path, int flags, mode_t mode,
                 Links links) {
    const int root_fd = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) {
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    // openat2 rejects a nonzero mode unless O_CREAT or O_TMPFILE is given, so the mode is passed
    // only then.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
    // RESOLVE_BENEATH fails with EXDEV on ".." above the root or on an absolute link. A refused
    // link, under RESOLVE_NO_SYMLINKS or RESOLVE_NO_MAGICLINKS, fails with ELOOP.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    if (links == Links::none) {
        how.resolve |= RESOLVE_NO_SYMLINKS;
    }
    int fd = static_cast<int>(syscall(SYS_openat2, root_fd, path.c_str(), &how, sizeof how));
    // Only a kernel lacking the call falls back; any other failure of openat2 is final.
    if (fd < 0 && errno == ENOSYS) {
        fd = open_walking(root_fd, path, flags | O_CLOEXEC, mode);
    }
    const int saved = errno;
    close(root_fd);
    errno = saved;
    return fd;
}

// ELOOP is a refused link: access_denied when no link may be followed, and path_not_found
// otherwise.
int error_of(int err, Links links, bool writing, unsigned drive) {
    if (err == EXDEV) {
        return dos_error::path_not_found; // out of the drive, like ".." above its root
    }
    if (err == ELOOP) {
        return links == Links::none ? dos_error::access_denied : dos_error::path_not_found;
    }
    return host_error::to_dos(err, writing, drive);
}

} // namespace

int open(const drives::Resolved& resolved, int flags, mode_t mode, Links links, int& fd) {
    const std::string root = drives::root(resolved.drive);
    fd = open_at_root(root, relative(root, resolved.host), flags, mode, links);
    if (fd < 0) {
        // O_WRONLY and O_RDWR both count as writing for the error mapping.
        return error_of(errno, links, (flags & O_ACCMODE) != O_RDONLY, resolved.drive);
    }
    return 0;
}

int open_parent(const drives::Resolved& resolved, int& dir_fd, std::string& leaf) {
    const std::string root = drives::root(resolved.drive);
    const std::string path = relative(root, resolved.host);
    const size_t slash = path.rfind('/');
    // For "GAMES/SAVE.DAT" the leaf is "SAVE.DAT" and the parent "GAMES"; for "SAVE.DAT" the
    // parent is ".".
    leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash);
    dir_fd = open_at_root(root, parent, O_PATH | O_DIRECTORY, 0, Links::none);
    if (dir_fd < 0) {
        return error_of(errno, Links::none, true, resolved.drive);
    }
    return 0;
}

int open_parent_of(std::string_view dos_path, drives::Resolved& resolved, int& dir_fd,
                   std::string& leaf) {
    if (const int error = drives::resolve(dos_path, resolved); error != 0) {
        return error;
    }
    // A root would give "." both as the parent and as the leaf, so it is refused before any open.
    if (resolved.is_root) {
        return dos_error::access_denied;
    }
    return open_parent(resolved, dir_fd, leaf);
}

} // namespace platform::beneath
