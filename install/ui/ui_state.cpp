// The program-wide UI state through which every screen is composed.
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"

#include <cstring>

MenuDef* active_menu = nullptr;
MenuDef* submenu = nullptr;
uint8_t warning = 0;
uint8_t submenu_centred = 0;
int16_t footer_text = 0;
uint8_t redraw = 1;
uint16_t current_language = 0;
uint16_t mouse_present = 1;
uint16_t click_latch = 1;
uint16_t mouse_col = 0;
uint16_t mouse_row = 0;
uint16_t mouse_buttons = 0;
// The range is given before any mouse is read, so the conversion never
// divides by zero.
uint16_t mouse_x_min = 0;
uint16_t mouse_x_max = 639;
uint16_t mouse_y_min = 0;
uint16_t mouse_y_max = 199;
uint16_t hit_left = 0;
uint16_t hit_top = 0;
uint16_t hit_width = 0;
uint16_t hit_count = 0;
uint8_t readme_mode = 0;
char* readme_lines[README_LINE_SLOTS];
uint32_t readme_count = 0;
int32_t readme_top = 0;

// A text index the script never filled, or one outside the tables, reads as
// an empty text: the menu keeps its frame and its bars and stays usable.
static const char* LookUp(char* const (&table)[LANGUAGE_COUNT][TEXT_INDEX_COUNT], int index) {
    if (current_language >= LANGUAGE_COUNT || index < 0 || index >= TEXT_INDEX_COUNT) {
        return "";
    }
    const char* text = table[current_language][index];
    return text != nullptr ? text : "";
}

const char* MenuText(int index) {
    return LookUp(install_settings.menu_text, index);
}

const char* MenuDetail(int index) {
    return LookUp(install_settings.menu_detail, index);
}

// The read-me lines themselves belong to the read-me loader, which gives them
// back before it calls this; only the table is cleared here.
void ResetUserInterface() {
    MenuDef* const definitions[] = {
        &main_menu,        &quit_menu,      &low_space_menu, &low_space_panel,  &progress_panel,
        &directory_panel,  &failed_panel,   &complete_panel, &read_error_panel, &write_error_panel,
        &destination_menu, &bad_path_panel, &language_menu,  &disk_panel,
    };
    for (MenuDef* menu : definitions) {
        menu->current = 0;
    }
    active_menu = nullptr;
    submenu = nullptr;
    warning = 0;
    submenu_centred = 0;
    footer_text = 0;
    redraw = 1;
    current_language = 0;
    mouse_present = 1;
    click_latch = 1;
    mouse_col = 0;
    mouse_row = 0;
    mouse_buttons = 0;
    mouse_x_min = 0;
    mouse_x_max = 639;
    mouse_y_min = 0;
    mouse_y_max = 199;
    hit_left = 0;
    hit_top = 0;
    hit_width = 0;
    hit_count = 0;
    readme_mode = 0;
    std::memset(readme_lines, 0, sizeof readme_lines);
    readme_count = 0;
    readme_top = 0;
    std::memset(ScreenBuffer, 0, sizeof ScreenBuffer);
}
