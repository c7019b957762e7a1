// DOS paths and search patterns from outside (a script's paths, a typed
// destination) resolved against two drives: a path either resolves inside
// its drive's root or is refused, and a search lists only 8.3 names.
#include "platform/drives.h"
#include "platform/files.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path scratch;

void remove_scratch() {
    std::filesystem::remove_all(scratch);
}

void lay_out_drives() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dosfuzz.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    scratch = std::filesystem::canonical(pattern);
    std::atexit(remove_scratch);
    std::filesystem::create_directories(scratch / "c" / "Games" / "Prod");
    std::filesystem::create_directories(scratch / "d" / "sub dir");
    for (const char* name : {"d/Readme.txt", "d/longfilename.text", "d/sub dir/a.u8",
                             "c/Games/Prod/x.exe", "d/SB1.SND"}) {
        std::ofstream(scratch / name) << name;
    }
    platform::drives::clear();
    platform::drives::map('C', (scratch / "c").string());
    platform::drives::map('D', (scratch / "d").string());
    unsigned count = 0;
    dos_setdrive(4, &count);
}

bool inside(const std::string& host, const std::filesystem::path& root) {
    const std::string r = root.string();
    return host.compare(0, r.size(), r) == 0 && (host.size() == r.size() || host[r.size()] == '/');
}

bool valid_listing(const char* name) {
    const size_t length = strnlen(name, 13);
    if (length == 0 || length > 12) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (name[i] >= 'a' && name[i] <= 'z') {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (scratch.empty()) {
        lay_out_drives();
    }
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    if (const auto host = platform::drives::host_path(text)) {
        if (!inside(*host, scratch / "c") && !inside(*host, scratch / "d")) {
            std::abort();
        }
    }
    find_t found{};
    for (int e = dos_findfirst(text.c_str(), 0, &found); e == 0; e = dos_findnext(&found)) {
        if (!valid_listing(found.name)) {
            std::abort();
        }
    }
    dos_findclose(&found);
    return 0;
}
