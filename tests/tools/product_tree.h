// Product folders and laid-out media for the installset tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace installset_test {

// A fresh directory under /tmp, removed with everything in it at the end.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Files by path relative to a root ("/" separated) and their bytes.
using Tree = std::map<std::string, std::string>;

void WriteTree(const std::filesystem::path& root, const Tree& tree);
// Every file under `root`.
Tree ReadTree(const std::filesystem::path& root);
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The example CD's script without its RUNPROGRAM lines, so that a product
// made with it needs no programs of its own.
std::string TemplateWithoutPrograms();

// `count` files of made-up bytes in eight folders (two of them nested) and
// the two read-me files the example CD's script names, all with 8.3 names.
Tree MadeUpProduct(int count);

} // namespace installset_test
