#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/escaped.h"
#include "install/script/install_script.h"
#include "install/script/script_line.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "install/ui/screen.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What follows " INSTALL" on the title line.
constexpr char MAKERS_NOTICE[] = "  Copyright (C) the product's makers";
constexpr unsigned VERSION_COLUMN = 68;

} // namespace

// Ends the program on the first argument that looks like a switch; the
// installer takes none. Other arguments are ignored.
void CheckSwitches(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '/' || argv[i][0] == '-') {
            char shown[SCRIPT_LINE_SIZE * 4];
            printf("Invalid Switch : %s\n", EscapeControls(argv[i], shown, sizeof shown));
            // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
            exit(-1);
        }
    }
}

// Row 0: the product name of the chosen language, " INSTALL" and the
// maker's notice, then "VERSION 1.09" from column 68 to column 79 over
// whatever of the title reaches that far. Drawn once.
void DrawTitleLine() {
    uint8_t colour = install_settings.colours.header_colour;
    DrawText(0, 0, colour, blank_line);
    const char* product = current_language < PRODUCT_LANGUAGE_COUNT
                              ? install_settings.product_name[current_language]
                              : "";
    char title[SETTING_SIZE + sizeof " INSTALL" + sizeof MAKERS_NOTICE];
    snprintf(title, sizeof title, "%s INSTALL%s", product, MAKERS_NOTICE);
    title[FitColumns(title, VERSION_COLUMN)] = 0;
    DrawText(0, 0, colour, title);
    DrawText(VERSION_COLUMN, 0, colour, "VERSION 1.09");
}

// The installer from start to end. Fatal errors end the program on the way.
int InstallerMain(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    CheckSwitches(argc, argv);
    source_drive = argv[0][0];
    ReadInstallScript();
    uint8_t video_mode = SetTextMode();
    mouse_present = mouse_present && DetectMouse();
    if (mouse_present) {
        SetMouseRange();
        ReadMouse(&mouse_col, &mouse_row, &mouse_buttons);
    }
    dos_harderr(CriticalErrorHandler);
    DrawText(0, 0, install_settings.colours.center_colour, background_line);
    uint16_t language = RunMenu(&language_menu);
    current_language = language == MENU_ESCAPE ? 0 : language;
    DrawTitleLine();
    MeasureInstallSize();

    bool done = false;
    while (!done) {
        submenu = nullptr;
        uint16_t choice = RunMenu(&main_menu);
        switch (choice) {
        case 7: {
            uint8_t result = RunInstallation();
            if (result == 0) {
                ShowMessage(&complete_panel, 0, 0);
                LaunchProduct();
                done = true;
            } else if (result & 1) {
                ShowMessage(&failed_panel, 1, 0);
            }
            break;
        }
        case 6:
            EditDestination();
            break;
        case 45:
            LoadReadme();
            ViewReadme();
            break;
        case 1:
        case MENU_ESCAPE:
            if (RunMenu(&quit_menu) == 4) {
                done = true;
            }
            break;
        default:
            break;
        }
    }
    RestoreVideoMode(video_mode);
    return 0;
}
