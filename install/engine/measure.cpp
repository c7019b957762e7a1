#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/escaped.h"
#include "install/script/settings.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>

// Adds up the sizes of all files into total_bytes, measuring the files whose
// size the script leaves open ("?"). A measured file on another disk is asked
// for first; that disk then stays in the drive.
void MeasureInstallSize() {
    const char* source_dir = install_settings.source_dir ? install_settings.source_dir : "";
    for (uint32_t i = 0; i < install_settings.file_count; ++i) {
        FileEntry& entry = install_settings.files[i];
        if (entry.measure_size) {
            if (entry.disk != current_disk) {
                RequestDisk(entry.disk);
                current_disk = entry.disk;
            }
            char path[PATH_SIZE];
            uint16_t handle = 0;
            bool fits = FormatPath(path, "%c:%s%s", source_drive, source_dir, entry.name);
            if (!fits || dos_open(path, DOS_O_RDONLY, &handle) != 0) {
                // A path too long to build is shown as far as it goes.
                if (!fits) {
                    snprintf(path, sizeof path, "%c:%s%s", source_drive, source_dir, entry.name);
                }
                char shown[PATH_SIZE * 4];
                printf("\n\nERROR : Could not locate file '%s'.\n\n",
                       EscapeControls(path, shown, sizeof shown));
                // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
                exit(-1);
            }
            uint64_t length = 0;
            dos_filelength(handle, &length);
            dos_close(handle);
            entry.size = length;
        }
        total_bytes += entry.size;
    }
}
