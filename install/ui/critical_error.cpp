// The DOS critical-error prompt. It runs inside the DOS call that failed, so
// it uses only DOS console input and status, and leaves the UI state as it
// found it.
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "install/ui/screen.h"

#include "platform/files.h"

static constexpr unsigned not_a_disk = 0x8000;
static constexpr unsigned write_failed = 0x0100;

int CriticalErrorHandler(unsigned device_error, unsigned, unsigned*) {
    if (device_error & not_a_disk) {
        return HARDERR_FAIL;
    }

    const PanelSave saved =
        ShowPanelAlone((device_error & write_failed) ? &write_error_panel : &read_error_panel, 1);

    uint8_t key = 0;
    while (key != 'r' && key != 'i') {
        key = DosGetKey();
        if (key == 0) {
            DosGetKey(); // the scan code of an extended key
        } else if (key >= 'A' && key <= 'Z') {
            key = static_cast<uint8_t>(key - 'A' + 'a');
        }
    }

    TakePanelDown(saved, 1);
    return key == 'r' ? HARDERR_RETRY : HARDERR_IGNORE;
}
