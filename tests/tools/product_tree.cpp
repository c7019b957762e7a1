/*
 * Builds and reads scratch file trees for the installset tests. ScratchDir owns a temporary folder
 * for one test, WriteTree lays a Tree map out as files under a root, and ReadTree turns those
 * files back into a map. TemplateWithoutPrograms and MadeUpProduct supply the script and product
 * folder that a maker run takes as input.
 */
#include "product_tree.h"

#include "temp_dir.h"
#include "tools/installset/make.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace installset_test {

ScratchDir::ScratchDir() {
    path_ = test_helpers::make_temp_dir("installset_");
}

ScratchDir::~ScratchDir() {
    // The error_code overload makes remove_all report failure instead of throwing, so a cleanup
    // that fails never throws from the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // Parent folders are made first, so a nested name such as "DATA/SOUNDS/F002.DAT" can be
    // written under an empty root.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteTree(const fs::path& root, const Tree& tree) {
    for (const auto& [name, bytes] : tree) {
        WriteFile(root / name, bytes);
    }
}

Tree ReadTree(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // Keys are relative and "/"-separated, the same form WriteTree takes. Folders
            // themselves get no entry.
            tree[entry.path().lexically_relative(root).generic_string()] = ReadFile(entry.path());
        }
    }
    return tree;
}

std::string TemplateWithoutPrograms() {
    std::string text;
    std::istringstream lines{std::string(installset::default_template)};
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 matches only lines that begin with RUNPROGRAM. getline drops each
        // line end, and every kept line gets "\n" back.
        if (line.rfind("RUNPROGRAM", 0) != 0) {
            text += line + "\n";
        }
    }
    return text;
}

Tree MadeUpProduct(int count) {
    const char* const folders[] = {"",        "DATA/",        "DATA/SOUNDS/", "DOCS/",
                                   "LEVELS/", "LEVELS/MAPS/", "MUSIC/",       "TOOLS/"};
    Tree tree;
    tree["README.TXT"] = "Read me.\r\n";
    tree["LIESMICH.TXT"] = "Lies mich.\r\n";
    // The two read-me files count toward `count`, so count - 2 data files follow. A count of 2 or
    // less gives only the read-me files.
    for (int i = 0; i < count - 2; ++i) {
        // Sizes from 3,000 to 11,999 bytes, scattered: about 2.2 MB for 300.
        const size_t size = 3000 + static_cast<size_t>(i) * 7919 % 9000;
        std::string bytes(size, '\0');
        for (size_t b = 0; b < size; ++b) {
            // Byte b of file i is (31·b + 17·i) mod 256.
            bytes[b] = static_cast<char>((b * 31 + static_cast<size_t>(i) * 17) & 0xFF);
        }
        char name[16];
        std::snprintf(name, sizeof name, "F%03d.DAT", i);
        // Files go round the eight folders: F000 at the root, F001 in DATA/, F007 in TOOLS/, then
        // F008 at the root again.
        tree[std::string(folders[i % 8]) + name] = bytes;
    }
    return tree;
}

} // namespace installset_test
