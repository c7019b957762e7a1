#include "install/script/install_script.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>

void ReadInstallScript() {
    FILE* script = dos_fopen("install.set", "rb");
    if (script == nullptr) {
        std::printf("\n\nERROR : Couldn't open INSTALL.SET\n\n");
        // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
        std::exit(-1);
    }
    char message[SCRIPT_MESSAGE_SIZE];
    const int result = ReadInstallScriptFrom(script, message);
    std::fclose(script);
    if (result != 0) {
        std::fputs(message, stdout);
        // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
        std::exit(-1);
    }
}
