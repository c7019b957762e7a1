/*
 * Resets the front end's program-wide variables to their start-up values, fills the name table as
 * main would, and reads characters and attributes back from the colour text page. Each cell there
 * is two bytes, character then attribute, at offset (h * scrw + w) * 2.
 */
#include "player_fixture.h"

#include "platform/memory.h"

#include <cstdio>
#include <cstring>

void reset_player_state() {
    screen = linear(platform::memory::text_page);
    // The whole colour text page, 32 KiB from 0xB8000.
    memset(screen, 0, 0x8000);
    scrw = 80;
    scry0 = 2;
    scrh = 23;
    memset(fnames, 0, sizeof fnames);
    filemax = 0;
    filemax1 = 0;
    linemax = 0;
    curx = 0;
    cury = 0;
    curos = 0;
    mcurx = 0;
    mcury = 0;
    mousex = 0;
    mousey = 0;
    mouseb = 0;
    mousein = 1;
    channels = 1;
    Pan = 64;
    ch = 0;
    chan = 0;
    l = 0;
    mhit = 0;
}

void set_files(std::initializer_list<const char*> samples,
               std::initializer_list<const char*> tunes) {
    int n = 0;
    for (const char* name : samples) {
        snprintf(fnames[n++], sizeof fnames[0], "%s", name);
    }
    filemax1 = n;
    for (const char* name : tunes) {
        snprintf(fnames[n++], sizeof fnames[0], "%s", name);
    }
    filemax = n;
    // Five entries to a line: twelve names give linemax 2, the line holding entries 10 and 11.
    linemax = filemax / 5;
}

void set_numbered_files(int n) {
    for (int i = 0; i < n; i++) {
        // Indexes from 10000 on repeat earlier names, which keeps every number to four digits.
        snprintf(fnames[i], sizeof fnames[0], "F%d.U8", i % 10000);
    }
    filemax1 = n;
    filemax = n;
    linemax = filemax / 5;
}

std::string row_text(int h) {
    std::string text;
    for (int w = 0; w < scrw; w++) {
        text += static_cast<char>(screen[ptrdiff_t{h * scrw + w} * 2]);
    }
    return text;
}

int attribute(int w, int h) {
    return screen[(h * scrw + w) * 2 + 1];
}

void expect_marks_match_state(const std::string& context) {
    for (int h = scry0; h < scry0 + scrh; h++) {
        for (int w = 0; w < scrw; w++) {
            int expected = 7;
            // The highlight covers 12 columns from curx * 16 on row scry0 + cury, so curx 1 marks
            // columns 16 to 27. XOR with 0x77 turns 7 into 0x70, and a cell toggled by both marks
            // goes back to 7.
            if (h == scry0 + cury && w >= curx * 16 && w < curx * 16 + 12) {
                expected ^= 0x77;
            }
            if (h == scry0 + mcury && w == mcurx) {
                expected ^= 0x77;
            }
            // A failing ASSERT_EQ returns from this helper at the first wrong cell, not from the
            // calling test.
            ASSERT_EQ(attribute(w, h), expected)
                << context << ": cell (" << w << ", " << h << ") with curx " << curx << " cury "
                << cury << " curos " << curos << " mcurx " << mcurx << " mcury " << mcury;
        }
    }
}
