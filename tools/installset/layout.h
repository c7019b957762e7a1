// installset-make's plan: the product's folders and files in the order they
// are installed, and the disk each file goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace installset {

struct ProductFile {
    std::string name; // DOS path relative to the product folder, upper case, "\" separated
    std::filesystem::path host;
    uint64_t size = 0;
    int disk = 1;
};

struct ProductLayout {
    std::vector<std::string> directories; // parents before children
    std::vector<ProductFile> files;       // folder by folder, as directories
};

// Walks `source`: in each folder its files, then its subfolders, each by
// name. Every name must be a valid 8.3 name and unique ignoring case; each
// one that is not adds "PATH: reason" to `errors`.
ProductLayout ReadProduct(const std::filesystem::path& source, std::vector<std::string>* errors);

// The fixed content of one disk besides the product's files.
struct DiskExtras {
    std::vector<std::string> source_parts; // the SOURCEDIR folders from the root
    uint64_t tag_bytes = 0;                // the tag file, in the source folder
    uint64_t script_bytes = 0;             // INSTALL.SET in the root of disk 1
};

// Gives each file a disk, 1 upwards, in order, each disk holding no more than
// `disk_bytes`, counted as a FAT file system counts them: every file takes
// whole 512-byte clusters, every folder below the root one cluster per 16
// entries (its "." and ".." included), the root's entries none; a file that does not fit starts the
// next disk. Returns the number of disks, or 0 with a reason in `errors` when a file cannot fit on
// any disk.
int SpreadOverDisks(ProductLayout* layout, uint64_t disk_bytes, const DiskExtras& extras,
                    std::vector<std::string>* errors);

} // namespace installset
