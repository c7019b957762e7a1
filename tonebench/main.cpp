/*
 * Hands the command line to the DOS start-up, then runs the bench.
 */
#include "platform/startup.h"
#include "tonebench/tonebench.h"

int main(int argc, char** argv) {
    dos_startup(argc, argv);
    return TonebenchMain();
}
