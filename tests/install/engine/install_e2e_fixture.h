// The installer as a person uses it: `install` runs in a pseudo-terminal on a
// CD that the test lays out (D:), installing to a fresh directory (C:).
#pragma once

#include "harness.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class InstallE2eTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // INSTALL.SET: the base script (languages 0 and 3, product under \SRC\,
    // destination C:\PROD\) followed by `extra` ("\n" becomes `line_end`).
    void WriteScript(const std::string& extra, const std::string& line_end = "\r\n");
    // A file on the CD: `name` relative to the CD's root, "/" separated.
    void WriteCd(const std::string& name, const std::string& content);
    // Starts the installer in the CD's root.
    void Start(std::vector<std::string> arguments = {});
    // Waits until the screen shows `text`; false, with a failure that shows
    // the screen, when it does not.
    [[nodiscard]] bool Shows(const std::string& text);
    // Answers the message showing `text` with `key`, sent once after the
    // message's bell (see e2e::Terminal::dismiss); false, with a failure that
    // shows the screen, when the message does not come or does not go.
    [[nodiscard]] bool Dismiss(const std::string& text, const std::string& key = " ");
    // The language menu, then English (Esc) and the main menu.
    [[nodiscard]] bool ChooseEnglish();

    std::string ReadC(const std::string& name) const;
    bool ExistsC(const std::string& name) const;
    // Every path under `directory`, relative to it, sorted.
    static std::vector<std::string> Tree(const std::filesystem::path& directory);
    static std::string ReadHost(const std::filesystem::path& path);

    std::filesystem::path root;
    std::filesystem::path cd_dir;
    std::filesystem::path c_dir;
    std::vector<std::pair<std::string, std::string>> environment;
    std::unique_ptr<e2e::Terminal> term;
};
