// A fresh directory for one test under the system's temporary directory
// (TMPDIR when set, else /tmp).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace test_helpers {

// A new, empty directory whose name is `prefix` and six random characters;
// its canonical path. Throws when none can be made.
inline std::filesystem::path make_temp_dir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    return std::filesystem::canonical(pattern);
}

} // namespace test_helpers
