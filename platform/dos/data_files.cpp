#include "platform/data_files.h"

#include "dos/drive_map.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

// TB_DATA_FROM_BIN: the data root relative to the program's own directory
// ("../share" in the usual layout), given by the build.
#ifndef TB_DATA_FROM_BIN
#error "TB_DATA_FROM_BIN must name the data root relative to the bin directory"
#endif

std::string installed_data_directory(const char* program) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    const std::filesystem::path directory =
        (self.parent_path() / TB_DATA_FROM_BIN / program).lexically_normal();
    if (!std::filesystem::is_directory(directory, error)) {
        return {};
    }
    return directory.string();
}

// A regular file only, opened without waiting: a FIFO put in its place
// would block the program for ever.
FILE* open_data_file(const std::string& directory, const char* name) {
    const std::filesystem::path path = std::filesystem::path(directory) / name;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    const int flags = fcntl(fd, F_GETFL);
    FILE* stream = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 &&
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
        stream = fdopen(fd, "rb");
    }
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

std::string current_directory_on_host() {
    return platform::drives::current_host_directory();
}
