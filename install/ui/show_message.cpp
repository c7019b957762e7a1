// A panel shown alone until a key is pressed.
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/console.h"

// Shows a panel alone until a key is pressed. ShowPanelAlone overrides five UI-state values and
// returns their old values; TakePanelDown must get that saved value back to restore them.
// ShowMessage pairs the two around one getch.
static constexpr int settle_retraces = 25;

PanelSave ShowPanelAlone(MenuDef* panel, uint8_t warning_style) {
    const PanelSave saved{warning, submenu, active_menu, submenu_centred, footer_text};
    warning = warning_style;
    submenu = panel;
    active_menu = nullptr;
    submenu_centred = 1;
    // -1 leaves footer rows 23 and 24 blank.
    footer_text = -1;
    DrawScreen();
    PresentScreen();
    FlushKeyboard();
    Beep();
    return saved;
}

void TakePanelDown(const PanelSave& saved, uint8_t settle) {
    if (settle) {
        // active_menu is still nullptr here, so this redraw shows neither the panel nor any menu.
        submenu = nullptr;
        DrawScreen();
        PresentScreen();
        FlushKeyboard();
        for (int i = 0; i < settle_retraces; ++i) {
            WaitRetrace();
        }
    }
    warning = saved.warning;
    submenu = saved.submenu;
    active_menu = saved.active_menu;
    submenu_centred = saved.submenu_centred;
    footer_text = saved.footer_text;
}

void ShowMessage(MenuDef* panel, uint8_t warning_style, uint8_t settle) {
    const PanelSave saved = ShowPanelAlone(panel, warning_style);
    getch();
    TakePanelDown(saved, settle);
}
