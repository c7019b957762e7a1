#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/escaped.h"
#include "install/script/script_line.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t readme_loaded = 0;

namespace {

constexpr int PAGE_LINES = 22;

namespace scan = platform::keys::scan;

// Keeps one line: an allocated copy, cut where it would leave the 80
// columns of its row (DrawText does not clip, and a long line on the last
// rows would run on into the footer and beyond the screen).
bool KeepLine(const char* line) {
    size_t length = FitColumns(line, 80);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy == nullptr) {
        return false;
    }
    memcpy(copy, line, length);
    copy[length] = 0;
    readme_lines[readme_count++] = copy;
    return true;
}

} // namespace

// Reads the read-me file of the current language from the source drive into
// readme_lines, the first time only. A file with more than 4096 lines shows
// its first 4096; when memory runs out the lines read so far are kept.
void LoadReadme() {
    if (readme_loaded) {
        return;
    }
    const char* source_dir = install_settings.source_dir ? install_settings.source_dir : "";
    const char* name = current_language < PRODUCT_LANGUAGE_COUNT
                           ? install_settings.readme_file[current_language]
                           : "";
    char path[PATH_SIZE];
    FILE* file = nullptr;
    if (FormatPath(path, "%c:%s%s", source_drive, source_dir, name)) {
        file = dos_fopen(path, "rb");
    }
    if (file == nullptr) {
        char full[SCRIPT_LINE_SIZE * 2];
        char shown[sizeof full * 4];
        snprintf(full, sizeof full, "%c:%s%s", source_drive, source_dir, name);
        printf("\n\nERROR : Couldn't open %s\n\n", EscapeControls(full, shown, sizeof shown));
        // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
        exit(-1);
    }
    char line[SCRIPT_LINE_SIZE];
    while (!feof(file) && readme_count < README_LINE_SLOTS) {
        ReadScriptLine(line, file);
        if (!KeepLine(line)) {
            break;
        }
    }
    fclose(file);
    if (readme_count == 0) {
        static char empty_line[1] = "";
        readme_lines[readme_count++] = empty_line;
    }
    readme_loaded = 1;
}

// Pages through the read-me file until Esc. readme_top stays between views.
void ViewReadme() {
    readme_mode = 1;
    footer_text = 44;
    int32_t last = static_cast<int32_t>(readme_count) - 1;
    for (;;) {
        DrawScreen();
        PresentScreen();
        int key = getch();
        if (key == 27) {
            break;
        }
        if (key != 0) {
            continue;
        }
        switch (getch()) {
        case scan::up:
            if (readme_top > 0) {
                --readme_top;
            }
            break;
        case scan::down:
            if (readme_top < last) {
                ++readme_top;
            }
            break;
        case scan::page_up:
            readme_top = readme_top - PAGE_LINES < 0 ? 0 : readme_top - PAGE_LINES;
            break;
        case scan::page_down:
            readme_top = readme_top + PAGE_LINES > last ? last : readme_top + PAGE_LINES;
            break;
        case scan::home:
            readme_top = 0;
            break;
        case scan::end:
            readme_top = last;
            break;
        default:
            break;
        }
    }
    readme_mode = 0;
}
