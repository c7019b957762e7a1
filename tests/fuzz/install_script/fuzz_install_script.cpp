// Feeds arbitrary bytes to the INSTALL.SET reader as the script and checks
// that what it stores stays within the record's limits, and that a refusal's
// message holds no control character but its line breaks.
#include "install/script/install_script.h"
#include "install/script/macros.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A name that starts at a root or names a drive.
bool Rooted(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] != '\0' && name[1] == ':');
}

bool Climbs(const char* name) {
    if (Rooted(name)) {
        return true;
    }
    for (const char* part = name; *part != '\0';) {
        const size_t length = std::strcspn(part, "\\/");
        if (length == 2 && std::strncmp(part, "..", 2) == 0) {
            return true;
        }
        part += length + (part[length] != '\0');
    }
    return false;
}

void CheckSettings() {
    const InstallSettings& s = install_settings;
    for (const auto& texts : {s.menu_text, s.menu_detail}) {
        for (int language = 0; language < LANGUAGE_COUNT; ++language) {
            for (const char* text : texts[language]) {
                Require(text == nullptr || std::strlen(text) < EXPANSION_SIZE);
            }
        }
    }
    Require(s.file_count <= MAX_FILES);
    Require(s.directory_count <= MAX_DIRECTORIES);
    for (uint32_t i = 0; i < s.file_count; ++i) {
        Require(s.files[i].name != nullptr && !Climbs(s.files[i].name));
    }
    for (uint32_t i = 0; i < s.directory_count; ++i) {
        Require(s.directories[i] != nullptr && !Climbs(s.directories[i]));
    }
    for (int i = 0; i < s.run_program_count; ++i) {
        Require(s.run_programs[i] != nullptr);
    }
    for (int language = 0; language < PRODUCT_LANGUAGE_COUNT; ++language) {
        Require(std::memchr(s.product_name[language], '\0', SETTING_SIZE) != nullptr);
        Require(std::memchr(s.readme_file[language], '\0', SETTING_SIZE) != nullptr);
        // The read-me is only read: it may climb, the drive stops it.
        Require(!Rooted(s.readme_file[language]));
    }
    for (const char* field : {s.dest_dir, s.disk_identify, s.product_start}) {
        Require(std::memchr(field, '\0', SETTING_SIZE) != nullptr);
    }
}

} // namespace

// Under libFuzzer the reader's progress output is of no interest.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Require(std::freopen("/dev/null", "w", stdout) != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* script = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::tmpfile();
    Require(script != nullptr);
    char message[SCRIPT_MESSAGE_SIZE];
    const int result = ReadInstallScriptFrom(script, message);
    std::fclose(script);
    Require(result == 0 || result == -1);
    if (result == -1) {
        Require(std::strncmp(message, "\n\nERROR : ", 10) == 0 &&
                std::memchr(message, '\0', sizeof message) != nullptr);
        for (const char* p = message; *p != '\0'; ++p) {
            Require(*p == '\n' || (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7F));
        }
    }
    CheckSettings();
    return 0;
}
