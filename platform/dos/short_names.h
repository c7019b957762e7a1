// Inside the platform: DOS 8.3 names for host directory entries.
//
// A host name that is a valid 8.3 name (in any case) is listed as its upper
// case. Any other name gets an alias BASE~N.EXT: up to six characters of the
// name (five from N = 10 on), upper case, characters DOS does not allow
// turned into '_', and the first three characters of its last extension.
// The names of one directory that share a BASE and EXT are numbered 1, 2, ...
// in the byte order of their host names, skipping numbers whose alias a real
// 8.3 name already holds, so an alias stays the same as long as that group of
// names does.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace platform::short_names {

bool is_valid(std::string_view name);

std::string upper(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);

struct Entry {
    std::string host_name;
    std::string short_name;
};

// The short names of a directory's entries (given in any order), returned in
// the byte order of the host names.
std::vector<Entry> assign(std::vector<std::string> host_names);

// Every entry name of a host directory but "." and "..", in any order.
std::vector<std::string> list(const std::string& host_directory);

// The short names of a host directory's entries, as assign(list(...)) gives
// them, from the listing cache where the directory allows.
std::vector<Entry> entries(const std::string& host_directory);

// The host entry of `host_directory` that a DOS name component stands for:
// the exact name, else a name equal to it without regard to case, else the
// entry whose short name it is. `directory` is the directory's stat(2), taken
// just before by the caller.
std::optional<std::string> find(const std::string& host_directory, const struct stat& directory,
                                std::string_view component);

} // namespace platform::short_names
