// A fresh installer for each test: drives C: and D: on temporary host
// directories, scripted keys, no mouse, a script read from a string.
#pragma once

#include "platform/machine.h"
#include "platform/registration.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    platform::Machine machine{platform::Backends::for_tests()};

    // Keys for the next menu or message: handed to the keyboard at the next
    // retrace the program waits for, after the menu has emptied the keyboard.
    void ArmKeys(const std::string& keys);
    // Reads `script` (lines separated by "\n") as INSTALL.SET; the base
    // texts of language 0 come first.
    void ReadScript(const std::string& script);
    // A file on the source CD under \SRC\ (D:\SRC\<name>).
    void WriteSource(const std::string& name, const std::string& content);
    // A file's bytes under the host directory of C:.
    std::string ReadC(const std::string& name) const;
    bool ExistsC(const std::string& name) const;
    // Runs `run` in a child process with standard output going to a file;
    // expects it to end with `exit_code` and returns what it printed.
    template <class F> std::string ChildOutput(F run, int exit_code) {
        std::string path = (root / "stdout.txt").string();
        EXPECT_EXIT(
            {
                int output = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (output < 0 || dup2(output, STDOUT_FILENO) < 0)
                    _exit(1);
                run();
            },
            ::testing::ExitedWithCode(exit_code), "");
        return ReadHost(path);
    }
    // As ChildOutput, for a call that ends the program with exit code 255 (-1).
    template <class F> std::string FatalOutput(F fatal) { return ChildOutput(fatal, 255); }
    static std::string ReadHost(const std::filesystem::path& path);
    // Texts of language 0 as they stand.
    std::string Text(int index) const;

    std::string armed_keys;
    platform::Registration clock_listener;
    std::filesystem::path root;
    std::filesystem::path c_dir;
    std::filesystem::path d_dir;
};

// The texts every test script needs, language 0; placeholders of 60 (15,
// 19), 40 (16, 17) and 24 (52) blanks.
extern const char* const base_script;
