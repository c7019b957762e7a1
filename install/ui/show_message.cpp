// A panel shown alone until a key is pressed.
#include "install/ui/menus.h"
#include "install/ui/screen.h"

#include "platform/console.h"

static constexpr int settle_retraces = 25;

void ShowMessage(MenuDef* panel, uint8_t warning_style, uint8_t settle) {
    const uint8_t saved_warning = warning;
    MenuDef* const saved_submenu = submenu;
    MenuDef* const saved_active_menu = active_menu;
    const uint8_t saved_centred = submenu_centred;
    const int16_t saved_footer = footer_text;

    warning = warning_style;
    submenu = panel;
    active_menu = nullptr;
    submenu_centred = 1;
    footer_text = -1;
    DrawScreen();
    PresentScreen();
    FlushKeyboard();
    Beep();

    getch();

    if (settle) {
        submenu = nullptr;
        DrawScreen();
        PresentScreen();
        FlushKeyboard();
        for (int i = 0; i < settle_retraces; ++i) {
            WaitRetrace();
        }
    }

    warning = saved_warning;
    submenu = saved_submenu;
    active_menu = saved_active_menu;
    submenu_centred = saved_centred;
    footer_text = saved_footer;
}
