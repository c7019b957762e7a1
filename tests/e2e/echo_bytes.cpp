// A minimal full-screen program for the harness's own tests: enters the
// alternate screen, turns on SGR mouse reporting, draws a red "R" on blue at
// (2, 1), then prints each byte it reads in hex until it reads 'q', and ends
// with status 3 after putting the terminal back.
#include <cstdio>
#include <termios.h>
#include <unistd.h>

int main() {
    termios saved{};
    tcgetattr(0, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    std::printf(
        "\x1b[?1049h\x1b[?25l\x1b[?1003h\x1b[?1006h\x1b[2;3H\x1b[31;44mR\x1b[0m\x1b[4;1Hready ");
    std::fflush(stdout);
    unsigned char byte = 0;
    while (read(0, &byte, 1) == 1 && byte != 'q') {
        std::printf("%02x ", byte);
        std::fflush(stdout);
    }
    std::printf("\x1b[?1003l\x1b[?1006l\x1b[?25h\x1b[?1049lbye\r\n");
    std::fflush(stdout);
    tcsetattr(0, TCSANOW, &saved);
    return 3;
}
