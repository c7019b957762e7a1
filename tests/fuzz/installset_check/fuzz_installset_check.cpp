// Feeds arbitrary bytes to installset-check as INSTALL.SET, on a CD of two
// files and on two disks, and checks that each problem names a line of the
// script and says something.
#include "tools/installset/check.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace fs = std::filesystem;

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A CD and a set of two disks, made once and removed at the end.
struct Media {
    fs::path root;
    Media() {
        char pattern[] = "/tmp/fuzz_installset_XXXXXX";
        Require(mkdtemp(pattern) != nullptr);
        root = pattern;
        Write(root / "cd/TONEBNCH/README.TXT", "r");
        Write(root / "cd/TONEBNCH/DATA/A.DAT", "aaaa");
        Write(root / "disks/DISK1/TONEBNCH/DISK1", "");
        Write(root / "disks/DISK1/TONEBNCH/README.TXT", "r");
        Write(root / "disks/DISK2/TONEBNCH/DISK2", "");
        Write(root / "disks/DISK2/TONEBNCH/DATA/A.DAT", "aaaa");
    }
    ~Media() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Media media;
    const std::string script(reinterpret_cast<const char*>(data), size);
    unsigned long lines = 1;
    for (char c : script) {
        lines += c == '\r';
    }
    for (const char* medium : {"cd", "disks"}) {
        Write(media.root / medium / "INSTALL.SET", script);
        const installset::CheckReport report = installset::CheckInstallSet(media.root / medium);
        for (const installset::Problem& problem : report.problems) {
            Require(problem.line <= lines);
            Require(!problem.message.empty());
        }
        std::ostringstream out;
        installset::WriteJson(report, out);
        installset::WriteCompilerForm(report, out);
    }
    return 0;
}
