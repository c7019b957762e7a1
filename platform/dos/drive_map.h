// Inside the platform: the drive map as the DOS file services use it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::drives {

// Longer DOS paths are refused (a host's own limit is far beyond what a DOS
// program builds).
constexpr size_t max_path_length = 260;
constexpr unsigned drive_count = 26;

struct Resolved {
    unsigned drive = 0; // 0 = A:
    std::string host;   // the host path; its last component as matched or as given
    bool is_root = false;
    bool exists = false; // the last component was found in its directory
};

// Resolves a DOS path. Returns 0, or dos_error::invalid_drive (no such
// drive), drive_not_ready (the drive's host directory is missing; `drive`
// tells which) or path_not_found (malformed, too long, climbing above the
// root, or a directory on the way that does not exist).
int resolve(std::string_view dos_path, Resolved& out);

// The drive a path names ("C:..."), else the current one; 0 = A:.
unsigned drive_of(std::string_view dos_path);

unsigned current_drive(); // 0 = A:
bool set_current_drive(unsigned drive);
bool is_mapped(unsigned drive);
std::string root(unsigned drive);
bool is_ready(unsigned drive);

// Makes a resolved existing directory the current directory of its drive.
void set_current_directory(const Resolved& directory);
// The host directory that is current on the current drive.
std::string current_host_directory();

// Every mapped drive with its host directory.
std::vector<std::pair<char, std::string>> mappings();

} // namespace platform::drives
