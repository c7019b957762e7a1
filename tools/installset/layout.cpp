/*
 * Reads a product folder into an ordered list of DOS folders and files, then gives each file a
 * disk by tallying the FAT space each disk would use. ReadFolder walks depth first and sorts each
 * folder's entries by upper-case name, so folders come parents first and files follow the same
 * order. SpreadOverDisks keeps a DiskFolders tally for the current disk and tries each file on a
 * copy of it. When the copy overflows, it opens a new disk, seeded by StartDisk with the source
 * folders, the tag file and, on disk 1, the script.
 */
#include "tools/installset/layout.h"

#include "tools/installset/dos_name.h"

#include <algorithm>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace installset {

namespace {

constexpr uint64_t cluster_bytes = 512;

// Rounds up to whole clusters: 1 byte takes 512, 512 takes 512, 513 takes 1024 and 0 takes 0.
uint64_t ClusterBytes(uint64_t size) {
    return (size + cluster_bytes - 1) / cluster_bytes * cluster_bytes;
}

struct Entry {
    std::string upper;
    fs::directory_entry host;
};

void ReadFolder(const fs::path& folder, const std::string& prefix, ProductLayout* layout,
                std::vector<std::string>* errors) {
    std::vector<Entry> files;
    std::vector<Entry> folders;
    std::map<std::string, fs::path> seen;
    std::error_code error;
    // The error_code overloads keep an unreadable folder from throwing; the loop stops at the
    // first error, which is reported after the loop.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string upper = UpperCase(name);
        if (!IsShortName(name)) {
            errors->push_back(it->path().string() + ": not an 8.3 name");
            continue;
        }
        // Keyed by the upper-case name, so README.TXT and readme.txt collide; whichever one the
        // iteration meets second is reported and skipped.
        const auto [other, inserted] = seen.emplace(upper, it->path());
        if (!inserted) {
            errors->push_back(it->path().string() + ": the same DOS name as " +
                              other->second.string());
            continue;
        }
        // An entry that fails the 8.3 test or the duplicate test is in neither list, so it is
        // neither laid out nor recursed into.
        if (it->is_directory(error)) {
            folders.push_back({upper, *it});
        } else if (it->is_regular_file(error)) {
            files.push_back({upper, *it});
        } else {
            errors->push_back(it->path().string() + ": neither a file nor a folder");
        }
    }
    if (error) {
        errors->push_back(folder.string() + ": " + error.message());
    }
    // Sorting by the upper-case name makes the order independent of the host's directory order and
    // of case.
    const auto by_name = [](const Entry& a, const Entry& b) { return a.upper < b.upper; };
    std::sort(files.begin(), files.end(), by_name);
    std::sort(folders.begin(), folders.end(), by_name);
    for (const Entry& file : files) {
        layout->files.push_back(
            {prefix + file.upper, file.host.path(), file.host.file_size(error), 1});
    }
    // Each subfolder is listed before its own recursion adds deeper ones, which keeps parents
    // before children; its files land right after it.
    for (const Entry& sub : folders) {
        layout->directories.push_back(prefix + sub.upper);
        ReadFolder(sub.host.path(), prefix + sub.upper + "\\", layout, errors);
    }
}

// The folders of one disk, each with its number of entries.
struct DiskFolders {
    std::map<std::string, uint64_t> entries; // by path from the root; the root is ""
    uint64_t file_bytes = 0;

    // Makes `path`'s folders, each an entry in its parent.
    void Make(const std::vector<std::string>& path) {
        std::string folder;
        for (const std::string& part : path) {
            const std::string child = folder.empty() ? part : folder + "\\" + part;
            // Only a newly made folder adds an entry to its parent: Make({"A","B"}) on a map
            // holding only the root counts "A" in "" and "A\B" in "A", and a second call changes
            // nothing.
            if (entries.emplace(child, 0).second) {
                ++entries[folder];
            }
            folder = child;
        }
    }
    // The file becomes one more entry in its folder, and its size, rounded up to clusters, joins
    // file_bytes.
    void AddFile(const std::vector<std::string>& folder_path, uint64_t size) {
        Make(folder_path);
        std::string folder;
        for (const std::string& part : folder_path) {
            folder = folder.empty() ? part : folder + "\\" + part;
        }
        ++entries[folder];
        file_bytes += ClusterBytes(size);
    }
    uint64_t Bytes() const {
        uint64_t bytes = file_bytes;
        for (const auto& [folder, count] : entries) {
            if (!folder.empty()) {
                // The root's entries cost nothing; each other folder takes one cluster per 16
                // entries with "." and ".." counted, so 14 entries give (14+2+15)/16 = 1 cluster
                // and 15 give 2.
                bytes += (count + 2 + 15) / 16 * cluster_bytes;
            }
        }
        return bytes;
    }
};

DiskFolders StartDisk(int disk, const DiskExtras& extras) {
    DiskFolders folders;
    // The root is entered first so that Make can count the first source folder in it.
    folders.entries.emplace("", 0);
    folders.Make(extras.source_parts);
    folders.AddFile(extras.source_parts, extras.tag_bytes);
    if (disk == 1) {
        folders.AddFile({}, extras.script_bytes);
    }
    return folders;
}

// Where a product file lies on the disk: the source folder, then its own.
std::vector<std::string> FolderOf(const ProductFile& file, const DiskExtras& extras) {
    std::vector<std::string> path = extras.source_parts;
    std::vector<std::string> parts = PathParts(file.name);
    // The last part is the file's own name; only its folders remain.
    parts.pop_back();
    path.insert(path.end(), parts.begin(), parts.end());
    return path;
}

} // namespace

ProductLayout ReadProduct(const fs::path& source, std::vector<std::string>* errors) {
    ProductLayout layout;
    std::error_code error;
    if (!fs::is_directory(source, error)) {
        errors->push_back(source.string() + ": not a folder");
        return layout;
    }
    ReadFolder(source, "", &layout, errors);
    return layout;
}

int SpreadOverDisks(ProductLayout* layout, uint64_t disk_bytes, const DiskExtras& extras,
                    std::vector<std::string>* errors) {
    int disk = 1;
    DiskFolders current = StartDisk(disk, extras);
    bool disk_has_files = false;
    for (ProductFile& file : layout->files) {
        // The file is tried on a copy, so an attempt that overflows leaves current untouched.
        DiskFolders tried = current;
        tried.AddFile(FolderOf(file, extras), file.size);
        // A disk with no product file yet is not abandoned; the file just gets the single check
        // below on it.
        if (tried.Bytes() > disk_bytes && disk_has_files) {
            ++disk;
            current = StartDisk(disk, extras);
            tried = current;
            tried.AddFile(FolderOf(file, extras), file.size);
        }
        // This is also reached on a fresh disk: a file too large even beside the fixed content
        // returns 0, and the disk numbers already given stay in place.
        if (tried.Bytes() > disk_bytes) {
            errors->push_back(file.host.string() + ": " + std::to_string(file.size) +
                              " bytes do not fit on a disk of " + std::to_string(disk_bytes));
            return 0;
        }
        current = std::move(tried);
        disk_has_files = true;
        file.disk = disk;
    }
    return disk;
}

} // namespace installset
