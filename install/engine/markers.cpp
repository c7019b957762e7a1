#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "platform/files.h"

namespace {

// Creates `name` in dest_dir holding the one byte `value`; false when it
// cannot be created or written.
bool WriteMarker(const char* name, char value) {
    char path[PATH_SIZE];
    if (!FormatPath(path, "%s%s", install_settings.dest_dir, name))
        return false;
    uint16_t handle = 0;
    if (dos_creat(path, &handle) != 0)
        return false;
    unsigned written = 0;
    int result = dos_write(handle, &value, 1, &written);
    int closed = dos_close(handle);
    return result == 0 && written == 1 && closed == 0;
}

} // namespace

// CD_DRIVE.TXT (the source drive letter, only for a product that runs from
// its CD) and LANGUAGE.TXT (the language digit), one byte each, no line
// break. 1 when a file could not be created; LANGUAGE.TXT is then not tried.
int WriteMarkerFiles() {
    if (install_settings.product_from_cd && !WriteMarker("CD_DRIVE.TXT", source_drive))
        return 1;
    if (!WriteMarker("LANGUAGE.TXT", static_cast<char>('0' + current_language)))
        return 1;
    return 0;
}
