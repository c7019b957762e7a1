#include "platform/data_files.h"

#include "dos/drive_map.h"

#include <filesystem>
#include <system_error>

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

FILE* open_data_file(const std::string& directory, const char* name) {
    return std::fopen((std::filesystem::path(directory) / name).c_str(), "rb");
}

std::string current_directory_on_host() {
    return platform::drives::current_host_directory();
}
