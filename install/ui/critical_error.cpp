// The DOS critical-error prompt. It runs inside the DOS call that failed, so
// it uses only DOS console input and status, and leaves the UI state as it
// found it.
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "install/ui/screen.h"

#include "platform/files.h"

static constexpr unsigned not_a_disk = 0x8000;
static constexpr unsigned write_failed = 0x0100;
static constexpr int settle_retraces = 25;

int CriticalErrorHandler(unsigned device_error, unsigned, unsigned*) {
    const uint8_t saved_warning = warning;
    MenuDef* const saved_submenu = submenu;
    MenuDef* const saved_active_menu = active_menu;
    const uint8_t saved_centred = submenu_centred;
    const int16_t saved_footer = footer_text;

    if (device_error & not_a_disk) {
        return HARDERR_FAIL;
    }

    warning = 1;
    submenu = (device_error & write_failed) ? &write_error_panel : &read_error_panel;
    active_menu = nullptr;
    submenu_centred = 1;
    footer_text = -1;
    DrawScreen();
    PresentScreen();
    FlushKeyboard();
    Beep();

    uint8_t key = 0;
    while (key != 'r' && key != 'i') {
        key = DosGetKey();
        if (key == 0) {
            DosGetKey(); // the scan code of an extended key
        } else if (key >= 'A' && key <= 'Z') {
            key = static_cast<uint8_t>(key - 'A' + 'a');
        }
    }

    submenu = nullptr;
    DrawScreen();
    PresentScreen();
    FlushKeyboard();
    for (int i = 0; i < settle_retraces; ++i) {
        WaitRetrace();
    }

    warning = saved_warning;
    submenu = saved_submenu;
    active_menu = saved_active_menu;
    submenu_centred = saved_centred;
    footer_text = saved_footer;
    return key == 'r' ? HARDERR_RETRY : HARDERR_IGNORE;
}
