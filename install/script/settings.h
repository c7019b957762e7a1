// The install settings: the one record filled from INSTALL.SET and read by
// every other part of the installer.
#pragma once

#include <cstdint>

constexpr int LANGUAGE_COUNT = 8;         // MENUTEXT, MENUDETAIL, SOURCEMEDIA
constexpr int PRODUCT_LANGUAGE_COUNT = 4; // PRODUCTNAME, READMEFILE
constexpr int TEXT_INDEX_COUNT = 128;
constexpr int MAX_FILES = 1024;
constexpr int MAX_DIRECTORIES = 1024;
constexpr int MAX_RUN_PROGRAMS = 255;
constexpr int SETTING_SIZE = 144; // the fixed string fields: 143 characters

// One attribute byte per colour command, in command order.
struct ColourScheme {
    uint8_t header_colour;
    uint8_t center_colour;
    uint8_t footer_colour;
    uint8_t menu_border_colour;
    uint8_t menu_heading_colour;
    uint8_t menu_text_colour;
    uint8_t menu_highlight_colour;
    uint8_t warn_border_colour;
    uint8_t warn_heading_colour;
    uint8_t warn_text_colour;
    uint8_t warn_highlight_colour;
    uint8_t submenu_border_colour;
    uint8_t submenu_heading_colour;
    uint8_t submenu_text_colour;
};

// One FILENAME line. `name` is relative to source_dir and, identically, to
// dest_dir; it may contain subdirectories but never leaves them.
struct FileEntry {
    char* name;
    uint8_t disk;
    uint64_t size;     // a measured file may be 4 GiB or more
    bool measure_size; // the script gave "?": size is measured at start-up
};

// Every text (char*) is allocated separately and owned by the record for the
// whole run; nullptr means absent. Parts of the installer that rewrite a text
// (the placeholders) write into the existing allocation, never past its
// terminating zero byte.
struct InstallSettings {
    char* menu_text[LANGUAGE_COUNT][TEXT_INDEX_COUNT];
    char* menu_detail[LANGUAGE_COUNT][TEXT_INDEX_COUNT];
    ColourScheme colours;
    FileEntry files[MAX_FILES];
    uint32_t file_count;
    char* directories[MAX_DIRECTORIES];
    uint32_t directory_count;
    char* source_media[LANGUAGE_COUNT];
    bool product_from_cd;
    char dest_dir[SETTING_SIZE];
    char disk_identify[SETTING_SIZE];
    char product_name[PRODUCT_LANGUAGE_COUNT][SETTING_SIZE];
    char product_start[SETTING_SIZE];
    char readme_file[PRODUCT_LANGUAGE_COUNT][SETTING_SIZE];
    char* source_dir;
    char* run_programs[MAX_RUN_PROGRAMS];
    uint8_t run_program_count;
};

// The installer's one settings record.
extern InstallSettings install_settings;

// Gives back every text of the record and puts back the values it has before
// a script is read: no texts, the default colours, empty tables and strings,
// product_from_cd true.
void ResetInstallSettings();
