#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "platform/files.h"

namespace {

const char* const marker_names[] = {"CD_DRIVE.TXT", "LANGUAGE.TXT"};

// Creates `name` in dest_dir holding the one byte `value`; false only when it
// cannot be created. The file takes its name only once its byte is written
// and closed: a failed write or close leaves no marker, and the next one is
// still written.
bool WriteMarker(const char* name, char value) {
    char path[PATH_SIZE];
    if (!FormatPath(path, "%s%s", install_settings.dest_dir, name)) {
        return false;
    }
    uint16_t handle = 0;
    if (dos_creat_staged(path, &handle) != 0) {
        return false;
    }
    unsigned written = 0;
    if (dos_write(handle, &value, 1, &written) != 0 || written != 1) {
        dos_close(handle);
    } else {
        dos_commit(handle);
    }
    return true;
}

} // namespace

// The markers of an earlier installation go before a run copies anything, so
// that a run that fails never looks complete.
void RemoveMarkerFiles() {
    for (const char* name : marker_names) {
        char path[PATH_SIZE];
        if (FormatPath(path, "%s%s", install_settings.dest_dir, name)) {
            dos_unlink(path);
        }
    }
}

// CD_DRIVE.TXT (the source drive letter, only for a product that runs from
// its CD) and LANGUAGE.TXT (the language digit), one byte each, no line
// break. 1 when a file could not be created; LANGUAGE.TXT is then not tried.
int WriteMarkerFiles() {
    if (install_settings.product_from_cd && !WriteMarker(marker_names[0], source_drive)) {
        return 1;
    }
    if (!WriteMarker(marker_names[1], static_cast<char>('0' + current_language))) {
        return 1;
    }
    return 0;
}
