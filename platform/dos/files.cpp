// DOS handle I/O on host files. Handles 0 to 4 belong to the standard
// devices; files get 5 and up, at most max_open_files at a time.
#include "platform/files.h"
#include "dos/critical_error.h"
#include "dos/drive_map.h"
#include "dos/host_error.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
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
};

struct HandleTable {
    std::mutex lock;
    std::map<uint16_t, OpenFile> files;
};

HandleTable& table() {
    static HandleTable instance;
    return instance;
}

bool find_handle(uint16_t handle, OpenFile& out) {
    HandleTable& t = table();
    std::lock_guard held(t.lock);
    const auto found = t.files.find(handle);
    if (found == t.files.end()) {
        return false;
    }
    out = found->second;
    return true;
}

int add_handle(int fd, unsigned drive, uint16_t* handle) {
    HandleTable& t = table();
    std::lock_guard held(t.lock);
    if (t.files.size() >= max_open_files) {
        close(fd);
        return dos_error::too_many_open_files;
    }
    uint16_t next = first_file_handle;
    while (t.files.count(next) != 0) {
        ++next;
    }
    t.files.emplace(next, OpenFile{fd, drive});
    *handle = next;
    return 0;
}

int open_host(const char* path, int flags, bool writing, int& fd, unsigned& drive) {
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
            fd = open(resolved.host.c_str(), flags | O_CLOEXEC, 0666);
            if (fd < 0) {
                return platform::host_error::to_dos(errno, writing, drive);
            }
            struct stat info {};
            if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
                close(fd);
                return dos_error::access_denied;
            }
            return 0;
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

int dos_close(uint16_t handle) {
    HandleTable& t = table();
    std::unique_lock held(t.lock);
    const auto found = t.files.find(handle);
    if (found == t.files.end()) {
        return dos_error::invalid_handle;
    }
    const int fd = found->second.fd;
    t.files.erase(found);
    held.unlock();
    return close(fd) == 0 ? 0 : dos_error::invalid_handle;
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
