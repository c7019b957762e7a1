// DOS handle I/O on host files. Handles 0 to 4 belong to the standard
// devices; files get 5 and up, at most max_open_files at a time.
#include "platform/files.h"

#include "dos/beneath.h"
#include "dos/critical_error.h"
#include "dos/drive_map.h"
#include "dos/host_error.h"
#include "dos/staged.h"
#include "machine/activity.h"
#include "machine/parts.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::critical_error::Access;
namespace drives = platform::drives;

constexpr uint16_t first_file_handle = 5;
constexpr size_t max_open_files = 250;

struct OpenFile {
    int fd;
    unsigned drive;
    int staged; // the staged-write record (dos_creat_staged), else -1
};

} // namespace

// The open files. A machine that stops with files still open closes them,
// and removes the temporary file of a staged write that was never closed.
struct platform::files::State {
    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        for (const auto& [handle, file] : files) {
            close(file.fd);
            if (file.staged >= 0) {
                platform::staged::finish(file.staged, false);
            }
        }
    }

    std::mutex lock;
    std::map<uint16_t, OpenFile> files;
};

namespace platform {

Part<files::State> files::power_on() {
    return Part<State>(new State);
}

template <> void Discard<files::State>::operator()(files::State* state) const {
    delete state;
}

} // namespace platform

namespace {

using HandleTable = platform::files::State;

HandleTable& table() {
    return *platform::machine().parts().files;
}

bool find_handle(uint16_t handle, OpenFile& out) {
    platform::activity::note();
    HandleTable& t = table();
    std::lock_guard held(t.lock);
    const auto found = t.files.find(handle);
    if (found == t.files.end()) {
        return false;
    }
    out = found->second;
    return true;
}

// Takes the handle out of the table, or gives false.
bool take_handle(uint16_t handle, OpenFile& out) {
    HandleTable& t = table();
    std::lock_guard held(t.lock);
    const auto found = t.files.find(handle);
    if (found == t.files.end()) {
        return false;
    }
    out = found->second;
    t.files.erase(found);
    return true;
}

int add_handle(int fd, unsigned drive, uint16_t* handle, int staged = -1) {
    HandleTable& t = table();
    std::lock_guard held(t.lock);
    if (t.files.size() >= max_open_files) {
        close(fd);
        if (staged >= 0) {
            platform::staged::finish(staged, false);
        }
        return dos_error::too_many_open_files;
    }
    uint16_t next = first_file_handle;
    while (t.files.count(next) != 0) {
        ++next;
    }
    t.files.emplace(next, OpenFile{fd, drive, staged});
    *handle = next;
    return 0;
}

// Only regular files are files: a FIFO, a device or a directory is refused at
// once. The open does not block (a FIFO without a writer would wait for
// ever); blocking is put back once the type is known. `flags` are those of
// the open (F_SETFL takes only the status flags of them).
int check_regular(int fd, int flags) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return dos_error::access_denied;
    }
    if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return dos_error::access_denied;
    }
    return 0;
}

int open_host(const char* path, int flags, bool writing, int& fd, unsigned& drive) {
    platform::activity::note();
    if (path == nullptr) {
        return dos_error::path_not_found;
    }
    drive = drives::drive_of(path);
    return platform::critical_error::run(
        drive, writing ? Access::write : Access::read, false, [&]() -> int {
            drives::Resolved resolved;
            if (const int error = drives::resolve(path, resolved); error != 0) {
                return error;
            }
            drive = resolved.drive;
            if (resolved.is_root) {
                return dos_error::access_denied;
            }
            // A file written follows no link; one read follows those that
            // stay inside its drive.
            const auto links =
                writing ? platform::beneath::Links::none : platform::beneath::Links::inside_drive;
            if (const int error = platform::beneath::open(resolved, flags | O_NONBLOCK | O_NOCTTY,
                                                          0666, links, fd)) {
                return error;
            }
            return check_regular(fd, flags);
        });
}

} // namespace

int dos_open(const char* path, unsigned mode, uint16_t* handle) {
    if (handle == nullptr) {
        return dos_error::invalid_function;
    }
    int flags = 0;
    switch (mode & 3) {
    case DOS_O_RDONLY:
        flags = O_RDONLY;
        break;
    case DOS_O_WRONLY:
        flags = O_WRONLY;
        break;
    case DOS_O_RDWR:
        flags = O_RDWR;
        break;
    default:
        return dos_error::access_denied;
    }
    int fd = -1;
    unsigned drive = 0;
    if (const int error = open_host(path, flags, (mode & 3) != DOS_O_RDONLY, fd, drive)) {
        return error;
    }
    return add_handle(fd, drive, handle);
}

int dos_creat(const char* path, uint16_t* handle) {
    if (handle == nullptr) {
        return dos_error::invalid_function;
    }
    int fd = -1;
    unsigned drive = 0;
    if (const int error = open_host(path, O_RDWR | O_CREAT | O_TRUNC, true, fd, drive)) {
        return error;
    }
    return add_handle(fd, drive, handle);
}

int dos_read(uint16_t handle, void* buffer, unsigned count, unsigned* bytes_read) {
    OpenFile file{};
    if (!find_handle(handle, file)) {
        return dos_error::invalid_handle;
    }
    unsigned done = 0;
    const int error = platform::critical_error::run(file.drive, Access::read, true, [&]() -> int {
        while (done < count) {
            const ssize_t got = read(file.fd, static_cast<char*>(buffer) + done, count - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return platform::host_error::to_dos(errno, false, file.drive);
            }
            if (got == 0) {
                break;
            }
            done += static_cast<unsigned>(got);
        }
        return 0;
    });
    if (bytes_read != nullptr) {
        *bytes_read = done;
    }
    return error;
}

// A full disk is no error for DOS: the count written tells it.
int dos_write(uint16_t handle, const void* buffer, unsigned count, unsigned* bytes_written) {
    OpenFile file{};
    if (!find_handle(handle, file)) {
        return dos_error::invalid_handle;
    }
    unsigned done = 0;
    const int error = platform::critical_error::run(file.drive, Access::write, true, [&]() -> int {
        while (done < count) {
            const ssize_t put =
                write(file.fd, static_cast<const char*>(buffer) + done, count - done);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put < 0 && errno == ENOSPC) {
                break;
            }
            if (put < 0) {
                return platform::host_error::to_dos(errno, true, file.drive);
            }
            done += static_cast<unsigned>(put);
        }
        return 0;
    });
    if (bytes_written != nullptr) {
        *bytes_written = done;
    }
    return error;
}

// copy_file_range moves the bytes inside the kernel (a reflink or a page
// copy) at the files' own positions. Whatever it does not move (another file
// system, a file the kernel cannot copy, an error) goes through `buffer` with
// dos_read and dos_write, which report its errors and consult the
// critical-error handler as ever; at the source's end they confirm it.
int dos_copy(uint16_t from, uint16_t to, void* buffer, unsigned count, unsigned* bytes_read,
             unsigned* bytes_written) {
    if (bytes_read != nullptr) {
        *bytes_read = 0;
    }
    if (bytes_written != nullptr) {
        *bytes_written = 0;
    }
    OpenFile source{};
    OpenFile target{};
    if (!find_handle(from, source) || !find_handle(to, target)) {
        return dos_error::invalid_handle;
    }
    unsigned moved = 0;
    while (moved < count) {
        const ssize_t done =
            copy_file_range(source.fd, nullptr, target.fd, nullptr, count - moved, 0);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        moved += static_cast<unsigned>(done);
    }
    unsigned got = 0;
    unsigned put = 0;
    int error = 0;
    if (moved < count) {
        error = dos_read(from, buffer, count - moved, &got);
        if (error == 0) {
            error = dos_write(to, buffer, got, &put);
        }
    }
    if (bytes_read != nullptr) {
        *bytes_read = moved + got;
    }
    if (bytes_written != nullptr) {
        *bytes_written = moved + put;
    }
    return error;
}

// Positions beyond 4 GiB cannot be told in 32 bits and are refused.
int dos_seek(uint16_t handle, int32_t offset, int whence, uint32_t* new_position) {
    OpenFile file{};
    if (!find_handle(handle, file)) {
        return dos_error::invalid_handle;
    }
    int host_whence = SEEK_SET;
    switch (whence) {
    case DOS_SEEK_SET:
        host_whence = SEEK_SET;
        break;
    case DOS_SEEK_CUR:
        host_whence = SEEK_CUR;
        break;
    case DOS_SEEK_END:
        host_whence = SEEK_END;
        break;
    default:
        return dos_error::invalid_function;
    }
    const off_t at = lseek(file.fd, offset, host_whence);
    if (at < 0 || at > static_cast<off_t>(UINT32_MAX)) {
        return dos_error::invalid_function;
    }
    if (new_position != nullptr) {
        *new_position = static_cast<uint32_t>(at);
    }
    return 0;
}

// A staged file that is closed without dos_commit is removed.
int dos_close(uint16_t handle) {
    OpenFile file{};
    if (!take_handle(handle, file)) {
        return dos_error::invalid_handle;
    }
    const int closed = close(file.fd);
    if (file.staged >= 0) {
        platform::staged::finish(file.staged, false);
    }
    return closed == 0 ? 0 : dos_error::invalid_handle;
}

int dos_creat_staged(const char* path, uint16_t* handle) {
    if (handle == nullptr) {
        return dos_error::invalid_function;
    }
    if (path == nullptr) {
        return dos_error::path_not_found;
    }
    int fd = -1;
    int record = -1;
    unsigned drive = drives::drive_of(path);
    const int error = platform::critical_error::run(drive, Access::write, false, [&]() -> int {
        drives::Resolved resolved;
        int dir = -1;
        std::string leaf;
        if (const int e = platform::beneath::open_parent_of(path, resolved, dir, leaf); e != 0) {
            return e;
        }
        drive = resolved.drive;
        struct stat info {};
        if (fstatat(dir, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? !S_ISREG(info.st_mode)
                                                                        : errno != ENOENT) {
            close(dir);
            return dos_error::access_denied; // a link, a directory or a device in the way
        }
        // The process id makes the names of two programs writing in one
        // directory differ; O_EXCL alone keeps them apart (a child forked
        // without a new id only tries the next number).
        static const std::string process = std::to_string(getpid());
        static std::atomic<unsigned> serial{0};
        std::string temporary;
        do {
            temporary.assign(1, '.');
            temporary.append(leaf, 0, 200);
            temporary += '.';
            temporary += process;
            temporary += '-';
            temporary += std::to_string(serial++);
            temporary += ".part";
            fd = openat(dir, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
        } while (fd < 0 && errno == EEXIST);
        if (fd < 0) {
            const int e = platform::host_error::to_dos(errno, true, drive);
            close(dir);
            return e;
        }
        record = platform::staged::add(dir, temporary, leaf);
        if (record < 0) {
            unlinkat(dir, temporary.c_str(), 0);
            close(fd);
            return dos_error::too_many_open_files;
        }
        return 0;
    });
    if (error != 0) {
        return error;
    }
    return add_handle(fd, drive, handle, record);
}

int dos_commit(uint16_t handle) {
    OpenFile file{};
    if (!take_handle(handle, file)) {
        return dos_error::invalid_handle;
    }
    if (file.staged < 0) {
        close(file.fd);
        return dos_error::invalid_handle;
    }
    if (close(file.fd) != 0) {
        const int err = errno;
        platform::staged::finish(file.staged, false);
        return platform::host_error::to_dos(err, true, file.drive);
    }
    if (const int err = platform::staged::finish(file.staged, true); err != 0) {
        return platform::host_error::to_dos(err, true, file.drive);
    }
    return 0;
}

int dos_unlink(const char* path) {
    if (path == nullptr) {
        return dos_error::path_not_found;
    }
    return platform::critical_error::run(
        drives::drive_of(path), Access::write, false, [&]() -> int {
            drives::Resolved resolved;
            int dir = -1;
            std::string leaf;
            if (const int e = platform::beneath::open_parent_of(path, resolved, dir, leaf);
                e != 0) {
                return e;
            }
            const int removed = unlinkat(dir, leaf.c_str(), 0);
            const int err = errno;
            close(dir);
            if (removed != 0) {
                return err == EISDIR ? dos_error::access_denied
                                     : platform::host_error::to_dos(err, true, resolved.drive);
            }
            return 0;
        });
}

int dos_filelength(uint16_t handle, uint64_t* size) {
    OpenFile file{};
    if (!find_handle(handle, file)) {
        return dos_error::invalid_handle;
    }
    struct stat info {};
    if (fstat(file.fd, &info) != 0) {
        return platform::host_error::to_dos(errno, false, file.drive);
    }
    if (size != nullptr) {
        *size = static_cast<uint64_t>(info.st_size);
    }
    return 0;
}

// The execute bits are what a DOS program cannot copy itself: a host program
// on the medium stays runnable once installed.
int dos_keep_attributes(uint16_t from, uint16_t to) {
    OpenFile source{};
    OpenFile target{};
    if (!find_handle(from, source) || !find_handle(to, target)) {
        return dos_error::invalid_handle;
    }
    struct stat info {};
    if (fstat(source.fd, &info) != 0) {
        return platform::host_error::to_dos(errno, true, target.drive);
    }
    const mode_t execute = info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH);
    if (execute != 0) {
        struct stat own {};
        if (fstat(target.fd, &own) != 0 ||
            fchmod(target.fd, (own.st_mode & 07777) | execute) != 0) {
            return platform::host_error::to_dos(errno, true, target.drive);
        }
    }
    const timespec times[2] = {info.st_atim, info.st_mtim};
    if (futimens(target.fd, times) != 0) {
        return platform::host_error::to_dos(errno, true, target.drive);
    }
    return 0;
}

// Both paths are opened as a read would open them (links inside the drive
// followed); a path that cannot be opened is the same as nothing. The second
// is looked at first: a copy's destination, which most often does not exist
// yet, so the source need not be looked at at all.
bool dos_same_file(const char* a, const char* b) {
    struct stat found[2]{};
    const char* paths[2] = {b, a};
    for (int i = 0; i < 2; ++i) {
        drives::Resolved resolved;
        if (paths[i] == nullptr || drives::resolve(paths[i], resolved) != 0 || !resolved.exists) {
            return false;
        }
        int fd = -1;
        const auto links = platform::beneath::Links::inside_drive;
        if (resolved.is_root) {
            fd = open(drives::root(resolved.drive).c_str(), O_PATH | O_CLOEXEC);
        } else if (platform::beneath::open(resolved, O_PATH, 0, links, fd) != 0) {
            fd = -1;
        }
        if (fd < 0) {
            return false;
        }
        const int result = fstat(fd, &found[i]);
        close(fd);
        if (result != 0) {
            return false;
        }
    }
    return found[0].st_dev == found[1].st_dev && found[0].st_ino == found[1].st_ino;
}

FILE* dos_fopen(const char* path, const char* mode) {
    if (mode == nullptr) {
        return nullptr;
    }
    const std::string_view m = mode;
    int flags = 0;
    switch (m.empty() ? '\0' : m[0]) {
    case 'r':
        flags = m.find('+') != std::string_view::npos ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (m.find('+') != std::string_view::npos ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (m.find('+') != std::string_view::npos ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        return nullptr;
    }
    int fd = -1;
    unsigned drive = 0;
    if (open_host(path, flags, (flags & O_ACCMODE) != O_RDONLY, fd, drive) != 0) {
        return nullptr;
    }
    FILE* stream = fdopen(fd, mode);
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}
