// Menus and pop-up panels: the fixed definitions, the UI state from which
// every installer screen is composed, the menu runner, the modal message and
// the mouse.
#pragma once

#include <cstdint>

// One line of a panel. `text` and `detail` index menu_text and menu_detail
// of the current language; `code` is what RunMenu returns for it.
struct MenuItem {
    uint16_t text;
    uint16_t detail;
    uint16_t code;
};

constexpr int MENU_ITEM_SLOTS = 16;

// One menu or panel. Items 0 to count - 1 are in use; the slot after the last
// holds 0xFFFF in all three fields as an end mark. `current` is the item
// highlighted, kept between runs.
struct MenuDef {
    uint16_t title;
    int16_t current;
    uint16_t count;
    MenuItem items[MENU_ITEM_SLOTS];
};

// RunMenu's result when Esc ends a menu; no item has it as its code.
constexpr uint16_t MENU_ESCAPE = 56;

// The fourteen definitions.
extern MenuDef main_menu;
extern MenuDef quit_menu;
extern MenuDef low_space_menu;
extern MenuDef low_space_panel;
extern MenuDef progress_panel;
extern MenuDef directory_panel;
extern MenuDef failed_panel;
extern MenuDef complete_panel;
extern MenuDef read_error_panel;
extern MenuDef write_error_panel;
extern MenuDef destination_menu;
extern MenuDef bad_path_panel;
extern MenuDef language_menu;
extern MenuDef disk_panel;

// The UI state.
extern MenuDef* active_menu;    // drawn in the middle with a highlight; run by RunMenu
extern MenuDef* submenu;        // a framed panel of lines, drawn under the active menu
extern uint8_t warning;         // the sub-menu panel in the WARN colours
extern uint8_t submenu_centred; // the sub-menu panel centred on row 10, else from row 18
extern int16_t footer_text;     // menu_detail index of rows 23 and 24; -1 blank
extern uint8_t redraw;          // RunMenu composes and presents before reading input
extern uint16_t current_language;
extern uint16_t mouse_present;
extern uint16_t click_latch; // a press was acted on and the buttons are still down
extern uint16_t mouse_col, mouse_row;
extern uint16_t mouse_buttons; // bit 0 left, bit 1 right
extern uint16_t mouse_x_min, mouse_x_max, mouse_y_min, mouse_y_max;
extern uint16_t hit_left, hit_top, hit_width, hit_count; // item area as last drawn
extern uint8_t readme_mode;                              // rows 1 to 22 show the read-me page

constexpr int README_LINE_SLOTS = 4096;
extern char* readme_lines[README_LINE_SLOTS];
extern uint32_t readme_count;
extern int32_t readme_top; // the line shown on row 1

// Panel texts longer than this are cut to it, so that a frame fits the row.
constexpr int PANEL_TEXT_MAX = 74;

// menu_text and menu_detail of the current language; "" for a text the
// script never gave.
const char* MenuText(int index);
const char* MenuDetail(int index);

// Composes rows 1 to 24 of the ScreenBuffer from the UI state; row 0 is left
// alone and nothing is presented.
void DrawScreen();
// Rows 1 to 22 from readme_lines, starting with line readme_top.
void DrawReadmePage();
// Runs `menu` as the active menu until an item is chosen (its code) or Esc is
// pressed (MENU_ESCAPE).
uint16_t RunMenu(MenuDef* menu);
// Shows `panel` alone, centred, with a blank footer; beeps and waits for a
// key. With `settle` the panel is then taken down and the screen rests for 25
// retraces. The UI state is put back as it was.
void ShowMessage(MenuDef* panel, uint8_t warning, uint8_t settle);

// A panel shown alone (ShowMessage, the critical-error prompt) changes five
// values of the UI state and gives them back when it is taken down.
struct PanelSave {
    uint8_t warning;
    MenuDef* submenu;
    MenuDef* active_menu;
    uint8_t submenu_centred;
    int16_t footer_text;
};
// Saves the five values, then draws `panel` alone, centred, in the WARN colours
// when `warning_style` is set, empties the keyboard and beeps.
PanelSave ShowPanelAlone(MenuDef* panel, uint8_t warning_style);
// With `settle` the panel is cleared from the screen and the screen rests for
// 25 retraces with the keyboard emptied; then the five values are put back.
void TakePanelDown(const PanelSave& saved, uint8_t settle);

// Resets the mouse driver; 1 when one answered.
uint16_t DetectMouse();
// The driver's coordinate range for the 80 x 25 text mode.
void SetMouseRange();
// The text cell under the mouse and the button bits.
void ReadMouse(uint16_t* column, uint16_t* row, uint16_t* buttons);
// Inverts the mouse cell (attribute XOR 0x7F) in the text page itself.
void ToggleMouseCell();

// Puts the UI state, every definition's highlight and the ScreenBuffer back
// as they are when the program starts. For tests.
void ResetUserInterface();
