/*
 * Finds files in a host folder by DOS name regardless of case. FindEntry and FindPath step through
 * folders one name at a time. MediaIndex scans a folder tree once into a map keyed by MediaKey, so
 * later lookups need no disk access.
 */
#include "tools/installset/media.h"

#include "tools/installset/dos_name.h"

namespace fs = std::filesystem;

namespace installset {

fs::path FindEntry(const fs::path& folder, std::string_view name) {
    std::error_code error;
    // The exact name is tried first; failing that, the scan returns the first match that ignores
    // case, in directory order.
    const fs::path exact = folder / name;
    if (fs::exists(exact, error)) {
        return exact;
    }
    const std::string wanted = UpperCase(name);
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (UpperCase(it->path().filename().string()) == wanted) {
            return it->path();
        }
    }
    return {};
}

fs::path FindPath(const fs::path& root, const std::vector<std::string>& parts) {
    fs::path path = root;
    for (const std::string& part : parts) {
        // Empty parts, from a leading or doubled separator, are skipped.
        if (part.empty()) {
            continue;
        }
        path = FindEntry(path, part);
        if (path.empty()) {
            return {};
        }
    }
    return path;
}

std::string MediaKey(std::string_view dos_path) {
    // "sub/a.txt" becomes "SUB\A.TXT", the form Scan stores.
    std::string key = UpperCase(dos_path);
    for (char& c : key) {
        if (c == '/') {
            c = '\\';
        }
    }
    return key;
}

MediaIndex MediaIndex::Scan(const fs::path& folder) {
    MediaIndex index;
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        return index;
    }
    index.folder = folder;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        // shown keeps the host's case but uses backslashes.
        std::string shown = it->path().lexically_relative(folder).generic_string();
        for (char& c : shown) {
            if (c == '/') {
                c = '\\';
            }
        }
        const uint64_t size = it->file_size(error);
        // A size that cannot be read is stored as 0 and the error cleared so the loop goes on. Two
        // paths that differ only in case share one key, and the first one found is kept.
        index.files.emplace(MediaKey(shown), MediaFile{shown, error ? 0 : size});
        error.clear();
    }
    return index;
}

const MediaFile* MediaIndex::Find(std::string_view dos_path) const {
    const auto found = files.find(MediaKey(dos_path));
    return found == files.end() ? nullptr : &found->second;
}

} // namespace installset
