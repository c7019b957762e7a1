#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "platform/files.h"

#include <cstring>

char source_drive = 0;
uint8_t current_disk = 1;
uint64_t total_bytes = 0;

namespace {

// dest_dir must name a directory on a drive: drive letter, colon, backslash.
// A path that lacks only its final backslash gets one (as the destination
// prompt gives it), so that files go into the directory and not beside it.
// Anything else fails the run before the disk is touched: the user sees the
// failure message and can choose another destination.
bool DestinationUsable() {
    char* dest = install_settings.dest_dir;
    size_t length = strnlen(dest, sizeof install_settings.dest_dir);
    int letter = dest[0] | 0x20;
    if (length < 3 || letter < 'a' || letter > 'z' || dest[1] != ':' || dest[2] != '\\') {
        return false;
    }
    if (dest[length - 1] != '\\') {
        if (length + 1 >= sizeof install_settings.dest_dir) {
            return false;
        }
        dest[length] = '\\';
        dest[length + 1] = 0;
    }
    return true;
}

// A destination that is the source directory itself would have every file
// copied over itself: refused before anything on the disk is touched.
bool DestinationIsSource() {
    char source[PATH_SIZE];
    const char* source_dir = install_settings.source_dir ? install_settings.source_dir : "";
    return FormatPath(source, "%c:%s", source_drive, source_dir) &&
           dos_same_file(source, install_settings.dest_dir);
}

} // namespace

// One installation: the free-space test, the directories, the files, the
// marker files. 0 when every file was copied, 1 when one could not be, 2 when
// the user abandoned the run at the low-space question.
uint8_t RunInstallation() {
    if (!DestinationUsable() || DestinationIsSource()) {
        return 1;
    }
    uint64_t free = FreeDiskSpace(install_settings.dest_dir[0]);
    if (free <= total_bytes) {
        warning = 1;
        submenu = &low_space_panel;
        uint16_t answer = RunMenu(&low_space_menu);
        submenu = nullptr;
        warning = 0;
        if (answer == 13) {
            return 2;
        }
    }

    active_menu = nullptr;
    submenu_centred = 1;
    footer_text = 18;
    submenu = &directory_panel;
    CreateDestinationPath();
    for (uint32_t i = 0; i < install_settings.directory_count; ++i) {
        CreateSubdirectory(i);
    }

    submenu = &progress_panel;
    RemoveMarkerFiles();
    uint64_t done = 0;
    uint8_t failed = 0;
    for (uint32_t i = 0; i < install_settings.file_count && failed == 0; ++i) {
        const FileEntry& entry = install_settings.files[i];
        if (entry.disk != current_disk) {
            RequestDisk(entry.disk);
            current_disk = entry.disk;
        }
        failed |= CopyInstallFile(i, done);
        done += entry.size;
    }
    if (failed == 0) {
        WriteMarkerFiles();
    }
    submenu_centred = 0;
    return failed;
}

void ResetEngineState() {
    source_drive = 0;
    current_disk = 1;
    total_bytes = 0;
    readme_loaded = 0;
    ForgetTextRooms();
}
