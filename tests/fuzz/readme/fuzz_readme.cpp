// Feeds arbitrary bytes to the read-me viewer as the read-me file: it is
// loaded from a drive, paged through and drawn, and every line it keeps fits
// its row of the screen.
#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/machine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string& Directory() {
    static std::string directory = [] {
        char pattern[] = "/tmp/fuzz_readme_XXXXXX";
        Require(mkdtemp(pattern) != nullptr);
        return std::string(pattern);
    }();
    return directory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& directory = Directory();
    const platform::Machine machine{platform::Backends::for_tests()};
    FILE* file = fopen((directory + "/README.TXT").c_str(), "wb");
    Require(file != nullptr);
    fwrite(data, 1, size, file);
    fclose(file);

    platform::drives::map('D', directory);
    ResetInstallSettings();
    ResetUserInterface();
    ResetEngineState();
    source_drive = 'D';
    install_settings.source_dir = strdup("\\");
    strcpy(install_settings.readme_file[0], "README.TXT");

    LoadReadme();
    Require(readme_count >= 1 && readme_count <= README_LINE_SLOTS);
    for (uint32_t i = 0; i < readme_count; ++i) {
        Require(FitColumns(readme_lines[i], 80) == strlen(readme_lines[i]));
    }

    // Page down, down, end, page up, up, a plain key, escape.
    constexpr char keys[] = "\0\x51\0\x50\0\x4F\0\x49\0\x48x\x1b";
    platform::console::push_keys(std::string(keys, sizeof keys - 1));
    ViewReadme();
    Require(readme_top >= 0 && static_cast<uint32_t>(readme_top) < readme_count);

    for (uint32_t i = 0; i < readme_count; ++i) {
        free(readme_lines[i]);
    }
    readme_count = 0;
    return 0;
}
