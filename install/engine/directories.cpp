#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/files.h"

#include <cstring>

namespace {

void ShowScreen() {
    DrawScreen();
    PresentScreen();
}

} // namespace

// Creates each level of dest_dir in turn: C:\GAMES\PROD\ makes C:\GAMES and
// then C:\GAMES\PROD; C:\ makes nothing. Failures are not looked at (a level
// that exists is normal). RunInstallation makes sure dest_dir has the form
// drive, colon, backslash, ..., backslash before it comes here; a last level
// without its backslash would still be created, and nothing is read past the
// string's end.
void CreateDestinationPath() {
    char* dest = install_settings.dest_dir;
    size_t length = strnlen(dest, sizeof install_settings.dest_dir);
    if (length < 3) {
        return;
    }
    size_t at = 3;
    while (at < length) {
        while (at < length && dest[at] != '\\') {
            ++at;
        }
        char kept = dest[at];
        dest[at] = 0;
        RewriteText(19, "Creating directory '%s'", dest);
        ShowScreen();
        dos_mkdir(dest);
        dest[at] = kept;
        ++at;
    }
}

void CreateSubdirectory(uint32_t index) {
    const char* entry = install_settings.directories[index];
    RewriteText(19, "Creating directory '%s%s'", install_settings.dest_dir, entry);
    ShowScreen();
    char path[PATH_SIZE];
    if (FormatPath(path, "%s%s", install_settings.dest_dir, entry)) {
        dos_mkdir(path);
    }
}
