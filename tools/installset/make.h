// installset-make: an INSTALL.SET and its media from a product folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

namespace installset {

struct MakeOptions {
    std::filesystem::path source; // the product folder
    std::filesystem::path out;    // must not exist, or be empty
    uint64_t disk_bytes = 0;      // 0: one medium, no limit
    std::string tag;              // DISKIDENTIFY; empty: the template's, else "DISK"
    std::string template_name;    // as reports name it
    std::string template_text;    // INSTALL.SET with CR LF or LF line ends
};

// Writes OUT/INSTALL.SET: the template with its DIRECTORY and FILENAME lines
// replaced by the product's, and the files under SOURCEDIR, with each disk's
// tag file. With a disk size the files are spread over OUT/DISK1, OUT/DISK2
// ..., each a disk's root, and disk 1 also carries INSTALL.SET. Every problem
// goes to `errors` as a line and makes the result false; problems with the
// product, the template or OUT are found before anything is written.
bool MakeInstallSet(const MakeOptions& options, std::ostream& errors);

// The example CD's script, built in.
extern const std::string_view default_template;

} // namespace installset
