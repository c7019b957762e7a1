#include "install/script/settings.h"

#include <cstdlib>

static constexpr ColourScheme default_colours = {
    0x1E, // header: bright yellow on blue
    0x03, // center: cyan on black
    0x1E, // footer
    0x1F, // menu border: bright white on blue
    0x1E, // menu heading
    0x07, // menu text: white on black
    0x3F, // menu highlight: bright white on cyan
    0x1F, // warn border
    0x1E, // warn heading
    0x07, // warn text
    0x3F, // warn highlight
    0x7F, // submenu border: bright white on white
    0x7E, // submenu heading: bright yellow on white
    0x70, // submenu text: black on white
};

// The record as it stands before a script is read.
static constexpr InstallSettings DefaultSettings() {
    InstallSettings s{};
    s.colours = default_colours;
    s.product_from_cd = true;
    return s;
}

InstallSettings install_settings = DefaultSettings();

void ResetInstallSettings() {
    InstallSettings& s = install_settings;
    for (int language = 0; language < LANGUAGE_COUNT; ++language) {
        for (int index = 0; index < TEXT_INDEX_COUNT; ++index) {
            std::free(s.menu_text[language][index]);
            std::free(s.menu_detail[language][index]);
        }
        std::free(s.source_media[language]);
    }
    for (uint32_t i = 0; i < s.file_count; ++i) {
        std::free(s.files[i].name);
    }
    for (uint32_t i = 0; i < s.directory_count; ++i) {
        std::free(s.directories[i]);
    }
    for (int i = 0; i < s.run_program_count; ++i) {
        std::free(s.run_programs[i]);
    }
    std::free(s.source_dir);
    s = DefaultSettings();
}
