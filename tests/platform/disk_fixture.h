// A scratch host directory per test with drives mapped into it, and helpers
// to lay out files there.
#pragma once

#include "platform/drives.h"
#include "platform/files.h"
#include "platform/machine.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

class DiskTest : public ::testing::Test {
  protected:
    platform::Machine machine{platform::Backends::for_tests()};

    void SetUp() override {
        // mkdtemp rewrites the X's in place, so it needs the string's writable buffer. Each test
        // gets a fresh directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "dosdisk.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        scratch = pattern;
        // A handler left by an earlier test is cleared so that it cannot answer this test's
        // errors.
        dos_harderr(nullptr);
    }
    void TearDown() override {
        // The handler is cleared before the directory is removed.
        dos_harderr(nullptr);
        std::filesystem::remove_all(scratch);
    }

    // Maps `letter` to scratch/`name` (created unless `create` is false).
    std::filesystem::path drive(char letter, const std::string& name, bool create = true) {
        const auto dir = scratch / name;
        // With `create` false the mapping points at a path that does not exist, which acts as a
        // drive with no disk in it.
        if (create) {
            std::filesystem::create_directories(dir);
        }
        platform::drives::map(letter, dir.string());
        return dir;
    }
    static void write_file(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        // Parent directories are made first, so nested paths can be written in a single call.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read_file(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as binary; a missing file gives an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path scratch;
};
