// DOS paths and search patterns from outside (a script's paths, a typed
// destination) resolved against two drives: a path either resolves inside
// its drive's root or is refused, and a search lists only 8.3 names. The
// drives hold symbolic links, inside and out: a file opened for reading is
// always one of the drives' own, and opening for writing, staging a file
// or making a directory never touches anything outside them.
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/machine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::filesystem::path scratch;
// (device, inode) of every regular file on the drives, links not followed.
std::set<std::pair<dev_t, ino_t>> drive_files;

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
    std::filesystem::create_directories(scratch / "outside");
    for (const char* name :
         {"d/Readme.txt", "d/longfilename.text", "d/sub dir/a.u8", "c/Games/Prod/x.exe",
          "d/SB1.SND", "secret.txt", "outside/secret.txt"}) {
        std::ofstream(scratch / name) << name;
    }
    const std::pair<const char*, std::filesystem::path> links[] = {
        {"d/near.lnk", "Readme.txt"},
        {"d/sub dir/up.lnk", "../Readme.txt"},
        {"d/far.lnk", scratch / "secret.txt"},
        {"d/rel.lnk", "../secret.txt"},
        {"d/away", scratch / "outside"},
        {"d/relaway", "../outside"},
        {"d/other", "../c"},
        {"d/self", "."},
        {"d/loop", "loop"},
        {"d/dangling", scratch / "none"},
        {"c/Games/Prod/back", "../../../d"},
        {"c/Games/root", ".."},
        {"c/Games/out", "../../outside"},
    };
    for (const auto& [link, target] : links) {
        std::filesystem::create_symlink(target, scratch / link);
    }
    for (const char* root : {"c", "d"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / root)) {
            struct stat info {};
            if (lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                drive_files.insert({info.st_dev, info.st_ino});
            }
        }
    }
}

// Each input runs on a fresh machine with C: and D: in the scratch tree.
void map_drives() {
    platform::drives::map('C', (scratch / "c").string());
    platform::drives::map('D', (scratch / "d").string());
    unsigned count = 0;
    dos_setdrive(4, &count);
}

bool inside(const std::string& host, const std::filesystem::path& root) {
    const std::string r = root.string();
    return host.compare(0, r.size(), r) == 0 && (host.size() == r.size() || host[r.size()] == '/');
}

// What lies outside the drives, as names and sizes: nothing may change it.
std::string outside_state() {
    std::string state;
    for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
        state += entry.path().filename().string() + ";";
    }
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "outside")) {
        state += entry.path().filename().string() + ";";
    }
    for (const char* name : {"secret.txt", "outside/secret.txt"}) {
        state += std::to_string(std::filesystem::file_size(scratch / name)) + ";";
    }
    return state;
}

// A file opened through the drives must be one of their own.
void check_opened(FILE* stream) {
    if (stream == nullptr) {
        return;
    }
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || !S_ISREG(info.st_mode) ||
        drive_files.count({info.st_dev, info.st_ino}) == 0) {
        std::abort();
    }
    std::fclose(stream);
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
    static std::string outside_before;
    if (scratch.empty()) {
        lay_out_drives();
        outside_before = outside_state();
    }
    const platform::Machine machine{platform::Backends::for_tests()};
    map_drives();
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));
    if (const auto host = platform::drives::host_path(text)) {
        if (!inside(*host, scratch / "c") && !inside(*host, scratch / "d")) {
            std::abort();
        }
    }
    check_opened(dos_fopen(text.c_str(), "rb"));
    check_opened(dos_fopen(text.c_str(), "r+b"));
    uint16_t handle = 0;
    if (dos_creat_staged(text.c_str(), &handle) == 0) {
        dos_close(handle); // removes the temporary file again
    }
    if (dos_mkdir(text.c_str()) == 0) {
        const auto made = platform::drives::host_path(text);
        if (!made || rmdir(made->c_str()) != 0) {
            std::abort();
        }
    }
    if (outside_state() != outside_before) {
        std::abort();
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
