// A test-only program for the end-to-end tests of the installer's screen.
// It reads install.set from the current directory, takes over the screen
// and the mouse as the installer does, then, by its argument:
//   (none)       runs the main menu and ends with the chosen code as status;
//   low-space    runs the low-space question over its warning panel, the
//                same way;
//   destination PATH
//                runs the destination prompt; after giving back the video
//                mode prints dest_dir and ends with status 0 when it is PATH,
//                else 1.
#include "install/script/install_script.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/prompts.h"
#include "install/ui/screen.h"
#include "platform/startup.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    dos_startup(argc, argv);
    ReadInstallScript();

    const uint8_t mode = SetTextMode();
    mouse_present = DetectMouse();
    SetMouseRange();
    const uint8_t header = install_settings.colours.header_colour;
    DrawText(0, 0, header, blank_line);
    DrawCentred(0, "MENU DRIVER", header);

    const char* const what = argc > 1 ? argv[1] : "";
    int status = 0;
    if (std::strcmp(what, "destination") == 0) {
        EditDestination();
        RestoreVideoMode(mode);
        std::printf("dest_dir=%s\n", install_settings.dest_dir);
        status = argc > 2 && std::strcmp(install_settings.dest_dir, argv[2]) == 0 ? 0 : 1;
    } else if (std::strcmp(what, "low-space") == 0) {
        submenu = &low_space_panel;
        warning = 1;
        status = RunMenu(&low_space_menu);
        RestoreVideoMode(mode);
    } else {
        status = RunMenu(&main_menu);
        RestoreVideoMode(mode);
    }
    return status;
}
