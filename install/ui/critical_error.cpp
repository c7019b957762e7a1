// The DOS critical-error prompt. It runs inside the DOS call that failed, so
// it uses only DOS console input and status, and leaves the UI state as it
// found it.
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "install/ui/screen.h"
#include "platform/files.h"

static constexpr unsigned not_a_disk = 0x8000;
static constexpr unsigned write_failed = 0x0100;

static constexpr unsigned drive_bits = 0x00FF;

// The destination is read as well as written (its free space, its
// directories): an error on the destination's drive shows the destination's
// panel whichever way it failed, so the message names the drive the user
// has to see to, never the source.
static bool OnDestinationDrive(unsigned device_error) {
    const char letter = install_settings.dest_dir[0];
    const char upper =
        (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (upper < 'A' || upper > 'Z' || install_settings.dest_dir[1] != ':') {
        return false;
    }
    return (device_error & drive_bits) == static_cast<unsigned>(upper - 'A');
}

int CriticalErrorHandler(unsigned device_error, unsigned, unsigned*) {
    if (device_error & not_a_disk) {
        return HARDERR_FAIL;
    }

    const bool destination = (device_error & write_failed) || OnDestinationDrive(device_error);
    const PanelSave saved = ShowPanelAlone(destination ? &write_error_panel : &read_error_panel, 1);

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
