// The fourteen menu and panel definitions. Every item's detail index equals
// its text index; the slot after the last item is the end mark.
#include "install/ui/menus.h"

static constexpr MenuItem end_mark = {0xFFFF, 0xFFFF, 0xFFFF};

// An item whose code is its own text index.
static constexpr MenuItem Item(uint16_t text) {
    return {text, text, text};
}
// An item that returns a code of its own.
static constexpr MenuItem Item(uint16_t text, uint16_t code) {
    return {text, text, code};
}

MenuDef main_menu = {3, 0, 4, {Item(7), Item(6), Item(45), Item(1), end_mark}};
MenuDef quit_menu = {2, 0, 2, {Item(4), Item(5), end_mark}};
MenuDef low_space_menu = {11, 0, 2, {Item(12), Item(13), end_mark}};
MenuDef low_space_panel = {8, 0, 2, {Item(9), Item(10), end_mark}};
MenuDef progress_panel = {14, 0, 3, {Item(15), Item(16), Item(17), end_mark}};
MenuDef directory_panel = {14, 0, 1, {Item(19), end_mark}};
MenuDef failed_panel = {20, 0, 3, {Item(21), Item(22), Item(51), end_mark}};
MenuDef complete_panel = {
    23,
    0,
    8,
    {Item(24), Item(25), Item(26), Item(27), Item(28), Item(29), Item(30), Item(31), end_mark}};
MenuDef read_error_panel = {32, 0, 2, {Item(33), Item(35), end_mark}};
MenuDef write_error_panel = {32, 0, 2, {Item(34), Item(35), end_mark}};
MenuDef destination_menu = {36, 0, 1, {Item(37), end_mark}};
MenuDef bad_path_panel = {38, 0, 2, {Item(39), Item(40), end_mark}};
MenuDef language_menu = {46, 0, 2, {Item(48, 0), Item(49, 3), end_mark}};
MenuDef disk_panel = {54, 0, 3, {Item(55), Item(52), Item(55), end_mark}};
