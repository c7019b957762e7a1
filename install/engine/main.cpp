/*
 * Runs the platform start-up, then the installer, returning its status.
 */
#include "install/engine/engine.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    dos_startup(argc, argv);
    return InstallerMain(argc, argv);
}
