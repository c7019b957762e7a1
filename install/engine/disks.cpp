#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "platform/files.h"

// Asks for disk `disk` until it is in the drive. The panel is always shown at
// least once, and the key is not looked at: there is no way to abandon the
// request.
void RequestDisk(int disk) {
    RewriteText(52, "%s%d", TextOf(53), disk);
    int found = -1;
    while (found != disk) {
        ShowMessage(&disk_panel, 1, 1);
        found = IdentifyDisk();
    }
}

// The number of the disk in the source drive: the lowest k for which the tag
// file (source_dir, disk_identify, k) exists; -1 when there is none.
int IdentifyDisk() {
    const char* source_dir = install_settings.source_dir ? install_settings.source_dir : "";
    for (int k = 0; k < 100; ++k) {
        char path[PATH_SIZE];
        if (!FormatPath(path, "%c:%s%s%d", source_drive, source_dir, install_settings.disk_identify,
                        k)) {
            continue;
        }
        uint16_t handle = 0;
        if (dos_open(path, DOS_O_RDONLY, &handle) == 0) {
            dos_close(handle);
            return k;
        }
    }
    return -1;
}
