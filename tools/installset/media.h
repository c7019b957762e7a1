// The files on one medium of a product, looked up the way the installer's
// DOS drive finds them: by name, without regard to case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace installset {

// The entry of `folder` whose name equals `name` ignoring case; an empty
// path when there is none (or `folder` cannot be read).
std::filesystem::path FindEntry(const std::filesystem::path& folder, std::string_view name);

// `parts` followed from `root` one entry at a time, each found ignoring case;
// an empty path when one is missing.
std::filesystem::path FindPath(const std::filesystem::path& root,
                               const std::vector<std::string>& parts);

struct MediaFile {
    std::string shown; // the DOS path as found on the medium, "\" separated
    uint64_t size;
};

// Every file under one folder of a medium (the product's source folder),
// keyed by its DOS path relative to that folder in upper case.
struct MediaIndex {
    std::filesystem::path folder; // empty when the folder does not exist
    std::unordered_map<std::string, MediaFile> files;

    // Reads the whole folder once.
    static MediaIndex Scan(const std::filesystem::path& folder);
    // The file at `dos_path` ("\" or "/" separated, any case), or nullptr.
    const MediaFile* Find(std::string_view dos_path) const;
};

// The key MediaIndex uses for a DOS path: upper case, "\" separated.
std::string MediaKey(std::string_view dos_path);

} // namespace installset
