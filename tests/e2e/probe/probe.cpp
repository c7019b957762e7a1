// A small DOS-style program that exercises the terminal layer, for the e2e
// tests. "probe" draws a test card (every colour, box characters, a few
// PC glyphs) and then reports what it reads:
//   row 20  "keys:" and the codes getch() returned
//   row 21  "mouse" position in pixels and buttons (function 3)
//   row 22  "mickeys" summed motion (function 0x0B) since the last 'z'
//   row 23  "buttons:" each change of the buttons function 3 reported
//   row 24  the mouse reset's answer (function 0)
// Keys: 'q' ends (status 0), 'r' sets the saved video mode back and ends,
// 'f' prints a fatal message and exits with -1, 'p' prints a line through
// printf, 'l' reads a number with scanf, 'c' shows the cursor at (5, 5),
// 'b' beeps, 's' crashes, 'z' zeroes the mickeys, 'x' runs the program
// CHILD of the current directory and shows its status on row 19, 'g' grows
// a bar of full blocks (yellow on blue) on row 18 by six cells and counts
// the steps on row 17.
// "probe plain" prints and reads a line without touching the screen.
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/regs.h"
#include "platform/startup.h"

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

uint8_t* const screen = linear(platform::memory::text_page);
uint8_t saved_mode = 0;

void put(int column, int row, uint8_t character, uint8_t attribute) {
    screen[std::ptrdiff_t{row * 80 + column} * 2] = character;
    screen[std::ptrdiff_t{row * 80 + column} * 2 + 1] = attribute;
}

void text(int column, int row, const std::string& s, uint8_t attribute = 0x07) {
    for (size_t i = 0; i < s.size(); ++i) {
        put(column + static_cast<int>(i), row, static_cast<uint8_t>(s[i]), attribute);
    }
}

void line(int row, const std::string& s) {
    text(0, row, s + std::string(80 - s.size(), ' '));
}

REGS call(int no, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    REGS r{};
    r.w.ax = ax;
    r.w.bx = bx;
    r.w.cx = cx;
    r.w.dx = dx;
    int386(no, &r, &r);
    return r;
}

void wait_retrace() {
    while (inp(0x3DA) & 8) {
    }
    while (!(inp(0x3DA) & 8)) {
    }
}

void beep() {
    outp(0x43, 0xB6);
    outp(0x42, 1590 & 0xFF);
    outp(0x42, 1590 >> 8);
    outp(0x61, inp(0x61) | 3);
    for (int i = 0; i < 6; ++i) {
        wait_retrace();
    }
    outp(0x61, inp(0x61) & ~3u);
}

void draw_card() {
    text(0, 0, "probe", 0x1F);
    for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
            put(fg, 2 + bg, static_cast<uint8_t>('A' + fg), static_cast<uint8_t>(bg << 4 | fg));
        }
    }
    put(20, 2, 0x41, 0x8F); // bit 7: blink
    const uint8_t box[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xB1, 0x01, 0x7F, 0xE1, 0x00};
    for (size_t i = 0; i < sizeof box; ++i) {
        put(static_cast<int>(i), 12, box[i], 0x07);
    }
    text(0, 14, "ready");
}

int plain() {
    std::printf("plain line\n");
    std::printf("Number: ");
    int n = 0;
    if (std::scanf("%d", &n) != 1) {
        n = -1;
    }
    std::printf("got %d\n", n);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    dos_startup(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "plain") == 0) {
        return plain();
    }

    saved_mode = call(0x10, 0x0F00).h.al;
    call(0x10, 0x0003);
    call(0x10, 0x0100, 0, 0x2020);
    const REGS reset = call(0x33, 0x0000);
    const REGS font = call(0x10, 0x1130, 0x0200);
    draw_card();
    char answer[80];
    std::snprintf(answer, sizeof answer, "reset %04X rows %d mode %02X", reset.w.ax, font.h.dl + 1,
                  saved_mode);
    line(24, answer);

    std::string keys = "keys:";
    std::string buttons = "buttons:";
    int mickey_x = 0;
    int mickey_y = 0;
    unsigned last_buttons = 0;
    int bar_steps = 0;
    for (;;) {
        const REGS motion = call(0x33, 0x000B);
        mickey_x += static_cast<int16_t>(motion.w.cx);
        mickey_y += static_cast<int16_t>(motion.w.dx);
        const REGS where = call(0x33, 0x0003);
        if (where.w.bx != last_buttons) {
            last_buttons = where.w.bx;
            buttons += " " + std::to_string(last_buttons);
        }
        std::snprintf(answer, sizeof answer, "mouse %d %d %d", where.w.cx, where.w.dx, where.w.bx);
        line(21, answer);
        std::snprintf(answer, sizeof answer, "mickeys %d %d", mickey_x, mickey_y);
        line(22, answer);
        line(23, buttons.substr(0, 79));
        if (!kbhit()) {
            continue;
        }
        const int key = getch();
        keys += " " + std::to_string(key);
        if (keys.size() > 70) {
            keys = "keys: ..." + keys.substr(keys.size() - 60);
        }
        line(20, keys);
        switch (key) {
        case 'q':
            return 0;
        case 'r':
            call(0x10, saved_mode);
            return 0;
        case 'f':
            std::printf("\n\nERROR : probe failure\n\n");
            // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
            std::exit(-1);
        case 'p':
            call(0x10, 0x0200, 0, 0, 0x1000);
            std::printf("printed line\n");
            break;
        case 'l': {
            call(0x10, 0x0200, 0, 0, 0x1100);
            std::printf("Number: ");
            int n = 0;
            if (std::scanf("%d", &n) != 1) {
                n = -1;
            }
            std::printf("got %d\n", n);
            break;
        }
        case 'c':
            call(0x10, 0x0100, 0, 0x0E10);
            call(0x10, 0x0200, 0, 0, 0x0505);
            break;
        case 'b':
            beep();
            break;
        case 's':
            std::raise(SIGSEGV);
            break;
        case 'x':
            std::snprintf(answer, sizeof answer, "spawned %d", dos_spawn_wait("CHILD", "CHILD"));
            line(19, answer);
            break;
        case 'g':
            if (10 + 6 * (bar_steps + 1) > 80) {
                break;
            }
            bar_steps++;
            for (int i = 0; i < 6; ++i) {
                put(10 + 6 * (bar_steps - 1) + i, 18, 0xDB, 0x1E);
            }
            text(0, 17, "step " + std::to_string(bar_steps));
            break;
        case 'z':
            mickey_x = 0;
            mickey_y = 0;
            break;
        default:
            break;
        }
    }
}
