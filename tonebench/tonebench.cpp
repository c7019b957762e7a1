// tonebench: a sample and music player for auditioning the sound drivers.
// The user picks one of six cards; the player sets up that card's driver,
// lists the samples and the card's tunes in a grid written straight into the
// colour text memory, and plays and stops what the file highlight points at
// until Esc.
#include "tonebench/tonebench.h"

#include "platform/console.h"
#include "platform/data_files.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "platform/regs.h"
#include "tonebench/driver.h"
#include "tonebench/sound.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

unsigned char* screen = linear(0xB8000);
int scrw = 80;
int scry0 = 2;
int scrh = 25 - 2;

char fnames[fnames_size][13];
int filemax = 0;
int filemax1 = 0;
int linemax = 0;

int curx = 0;
int cury = 0;
int curos = 0;
int mcurx = 0;
int mcury = 0;

int mousex = 0;
int mousey = 0;
int mouseb = 0;
int mousein = 1;

int channels = 1;
int Pan = 64;
int ch = 0;
int chan = 0;
int l = 0;
int mhit = 0;
char head[81] = "Keyboard space = play, cr = stop, Mouse "
                "left = play, right = stop,              ";
char head1[81] = "SAMPLE + MUSIC PLAYER   Select the Drive"
                 "r you wish to audition and press Enter  ";
char head2[81] = "+ = pan right, - = pan left             "
                 "                                        ";

// The cards: menu line and tune pattern by driver index.
static const char* const cardmenu[6] = {
    "1. Soundblaster",
    "2. Soundblaster AWE32",
    "3. Gravis Ultrasound / Max",
    "4. Roland Sound Canvas (SCC1) / Soundblaster",
    "5. Roland LAPC-1 / Soundblaster",
    "6. General MIDI / Soundblaster",
};
static const char* const tunefiles[6] = {"sb*.snd", "aw*.snd", "gr*.snd",
                                         "sc*.snd", "la*.snd", "gm*.snd"};

// Pitch values of the keys 1 to 9.
static const int pitches[9] = {524, 440, 370, 312, 262, 220, 185, 156, 131};

static unsigned char* cell(int w, int h) {
    return screen + ptrdiff_t{h * scrw + w} * 2;
}

// Screen rows from the video BIOS font information: DL is the last row.
void getscrh() {
    REGS r{};
    r.w.ax = 0x1130;
    r.h.bh = 2;
    int386(0x10, &r, &r);
    scrh = r.h.dl + 1 - scry0;
}

void setscr(int w, int h, int ch, int col) {
    unsigned char* c = cell(w, h);
    c[0] = static_cast<unsigned char>(ch);
    c[1] = static_cast<unsigned char>(col);
}

void print(int w, int h, const char* text, int col) {
    unsigned char* c = cell(w, h);
    for (; *text != 0; ++text) {
        *c++ = static_cast<unsigned char>(*text);
        *c++ = static_cast<unsigned char>(col);
    }
}

static void clearrows(int first, int rows, int col) {
    unsigned char* c = cell(0, first);
    for (int i = 0; i < rows * scrw; i++) {
        *c++ = ' ';
        *c++ = static_cast<unsigned char>(col);
    }
}

void clrscreena(int col) {
    clearrows(0, scry0 + scrh, col);
}

void clrscreen(int col) {
    clearrows(scry0, scrh, col);
}

// Appends the ordinary files that match selection from entry n on. The table
// holds fnames_size names: further matches are left out of the list, so a
// directory with more files shows the first fnames_size the search delivers.
int getdir(const char* selection, int n) {
    find_t found{};
    int r = dos_findfirst(selection, 0, &found);
    if (r != 0) {
        return n;
    }
    for (; r == 0 && n < fnames_size; r = dos_findnext(&found)) {
        // The search gives upper-case 8.3 names, or an 8.3 alias for a host
        // name that is not one; the alias opens the file again.
        size_t length = strnlen(found.name, sizeof fnames[n] - 1);
        memcpy(fnames[n], found.name, length);
        fnames[n][length] = 0;
        n++;
    }
    // A search cut short by a full table is still open.
    dos_findclose(&found);
    return n;
}

static int foldchar(const char* c) {
    int b = static_cast<unsigned char>(*c);
    return b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b;
}

// Compares two names byte by byte with only A to Z folded to lower case.
static int namecmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        int ca = foldchar(a);
        int cb = foldchar(b);
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

void sortdir(int first, int n) {
    char temp[13];
    for (int j = first; j < first + n - 1; j++) {
        for (int k = j + 1; k < first + n; k++) {
            if (namecmp(fnames[k], fnames[j]) < 0) {
                memcpy(temp, fnames[j], sizeof temp);
                memcpy(fnames[j], fnames[k], sizeof temp);
                memcpy(fnames[k], temp, sizeof temp);
            }
        }
    }
}

void prtdir(int startline) {
    clrscreen(7);
    int w = 0;
    int h = scry0;
    for (int i = 0; i < scrh * 5; i++) {
        int entry = startline * 5 + i;
        // Slots past the last entry stay blank. The highlight may reach line
        // linemax, which with a full table lies past its end.
        if (entry < filemax) {
            print(w, h, fnames[entry], 7);
        }
        w += 16;
        if (w >= scrw) {
            w = 0;
            h++;
        }
    }
}

int type_of_file(const char* filename) {
    const char* dot = strchr(filename, '.');
    return dot == nullptr ? 0 : static_cast<int>(strlen(dot));
}

// Without a mouse there is no mouse cell: the grid is used from the keyboard.
void todmcur() {
    if (mousein) {
        cell(mcurx, scry0 + mcury)[1] ^= 0x77;
    }
}

void todfcur() {
    unsigned char* c = cell(curx * 16, scry0 + cury);
    for (int i = 0; i < 12; i++) {
        c[i * 2 + 1] ^= 0x77;
    }
}

void todmfcur() {
    todfcur();
    todmcur();
}

void curup() {
    todmfcur();
    cury--;
    if (cury < 0) {
        cury = 0;
        if (curos > 0) {
            curos--;
            prtdir(curos);
        }
    }
    todmfcur();
}

void curdown() {
    if (cury + curos >= linemax) {
        return;
    }
    todmfcur();
    cury++;
    if (cury >= scrh) {
        cury = scrh - 1;
        curos++;
        prtdir(curos);
    }
    todmfcur();
}

void curleft() {
    if (curx == 0 && cury == 0 && curos == 0) {
        return;
    }
    todmfcur();
    curx--;
    if (curx >= 0) {
        todmfcur();
        return;
    }
    curx = 4;
    todfcur();
    todmcur();
    curup();
}

void curright() {
    if ((cury + curos) * 5 + curx >= filemax - 1) {
        return;
    }
    todmfcur();
    curx++;
    if (curx < 5) {
        todmfcur();
        return;
    }
    curx = 0;
    todmfcur();
    curdown();
}

void scrup() {
    if (curos == 0) {
        return;
    }
    todfcur();
    curos--;
    prtdir(curos);
    cury++;
    if (cury >= scrh) {
        cury = scrh - 1;
    }
    todfcur();
}

void scrdown() {
    if (scrh + curos > linemax) {
        return;
    }
    todfcur();
    curos++;
    prtdir(curos);
    cury--;
    if (cury < 0) {
        cury = 0;
    }
    todfcur();
}

// Tells the mouse driver where the mouse cell stands (function 4, in
// pixels of 8 a cell), so that the next motion brings the cell to the
// terminal's pointer: at the start and after each clamp, which leaves the
// cell short of where the pointer went.
void setmousepos() {
    REGS r{};
    r.w.ax = 4;
    r.w.cx = static_cast<uint16_t>(mcurx * 8);
    r.w.dx = static_cast<uint16_t>((scry0 + mcury) * 8);
    int386(0x33, &r, &r);
}

int getmouse() {
    REGS r{};
    r.w.ax = 0x0B;
    int386(0x33, &r, &r);
    mousex += static_cast<int16_t>(r.w.cx);
    mousey += static_cast<int16_t>(r.w.dx);
    int newmcx = mousex >> 3;
    int newmcy = mousey >> 3;
    if (newmcx != mcurx || newmcy != mcury) {
        todmcur();
        mcurx = newmcx;
        mcury = newmcy;
        if (mcurx < 0) {
            mcurx = 0;
            mousex = 4;
        }
        if (mcurx >= scrw) {
            mcurx = scrw - 1;
            mousex = scrw * 8 - 4;
        }
        if (mcury < 0) {
            mcury = 0;
            mousey = 4;
            scrup();
        }
        if (mcury >= scrh) {
            mcury = scrh - 1;
            mousey = scrh * 8 - 4;
            scrdown();
        }
        if (mcurx != newmcx || mcury != newmcy) {
            setmousepos();
        }
        todmcur();
    }
    int oldmb = mouseb;
    r = REGS{};
    r.w.ax = 6;
    int386(0x33, &r, &r);
    mouseb = r.w.ax & 3;
    int press = 0;
    if ((mouseb & 1) != 0 && (oldmb & 1) == 0) {
        press = 1;
    }
    if ((mouseb & 2) != 0 && (oldmb & 2) == 0) {
        press = 2;
    }
    return press;
}

void playcur() {
    l = 0;
    int n = (cury + curos) * 5 + curx;
    if (n >= filemax) {
        return;
    }
    l = type_of_file(fnames[n]);
    if (l == 4) {
        LoadTune(fnames[n]);
    }
    if (l == 3) {
        if (channels == 1) {
            StopAllChannels();
        }
        // Each sample starts at the centre, and so does Pan: the pan keys
        // then always move the sound the way they say.
        Pan = 64;
        chan = LoadAndPlaySample(fnames[n], 127, 64);
        if (chan == -16) {
            chan = PlaySampleFromDisk(fnames[n], 127, 64);
        }
    }
}

void stopcur() {
    l = 0;
    int n = (cury + curos) * 5 + curx;
    if (n >= filemax) {
        return;
    }
    l = type_of_file(fnames[n]);
    if (l == 4) {
        StopTune();
    }
    if (l == 3) {
        StopAllChannels();
    }
}

// A press reported by getmouse: the left button moves the highlight to the
// name under the pointer and plays it, the right one stops the highlighted
// entry.
void mousepress() {
    if (mhit == 1) {
        mhit = 0;
        if (cell(mcurx, scry0 + mcury)[0] != ' ') {
            todfcur();
            cury = mcury;
            curx = mcurx / 16;
            todfcur();
            playcur();
        }
    }
    if (mhit == 2) {
        mhit = 0;
        stopcur();
    }
}

namespace scan = platform::keys::scan;

// Acts on the key in ch (an extended key is 256 + its scan code). The pitch
// and pan keys address chan, the channel of the last sample started; after a
// failed start it holds an error code, and those keys are then ignored rather
// than handed to the driver as a channel.
void dokey() {
    if (ch >= '1' && ch <= '9') {
        if (chan >= 0) {
            SetPitch(chan, pitches[ch - '1']);
        }
        return;
    }
    switch (ch) {
    case ' ':
        playcur();
        break;
    case 13:
        stopcur();
        break;
    case '+':
        if (chan >= 0 && Pan != 124) {
            Pan = Pan + 10;
            SetPan(chan, Pan);
        }
        break;
    case '-':
        if (chan >= 0 && Pan != 4) {
            Pan = Pan - 10;
            SetPan(chan, Pan);
        }
        break;
    case 256 + scan::up:
        curup();
        break;
    case 256 + scan::left:
        curleft();
        break;
    case 256 + scan::right:
        curright();
        break;
    case 256 + scan::down:
        curdown();
        break;
    default:
        break;
    }
}

// The card number, read the way scanf("%d") reads it: blank lines are
// skipped and a decimal number is taken from the front of the next line.
// Nothing numeric, or a number too large for an int, gives 0.
static int readcard() {
    char line[80];
    while (fgets(line, sizeof line, stdin) != nullptr) {
        char* text = line;
        while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') {
            text++;
        }
        if (*text == 0) {
            continue;
        }
        char* end = nullptr;
        long t = strtol(text, &end, 10);
        return end == text || t < INT_MIN || t > INT_MAX ? 0 : static_cast<int>(t);
    }
    return 0;
}

int TonebenchMain() {
    driver_directory = installed_data_directory("tonebench");

    // Setting text mode 3 clears the screen and puts the cursor top left.
    REGS r{};
    r.w.ax = 0x0003;
    int386(0x10, &r, &r);
    print(0, 0, head1, 0x60);
    printf("\n\n");
    for (const char* line : cardmenu) {
        printf("\n%s", line);
    }
    printf("\n\n\nSelect 1 - 6 : ");
    fflush(stdout);

    int t = readcard();
    int driver = t - 1;
    if (t < 1 || t > 6) {
        PrintSndError(-4);
        return 1;
    }
    int error = SetupSoundDriver(driver, channels);
    if (error != 0) {
        PrintSndError(error);
        if (error == -4) {
            PrintDriverSearch(driver);
        }
        return 1;
    }

    // The mouse is asked once whether it is there; the reset also leaves
    // its motion counters at 0, where the mouse cell starts.
    r = REGS{};
    int386(0x33, &r, &r);
    mousein = r.w.ax == 0xFFFF;

    getscrh();
    if (mousein) {
        setmousepos();
    }
    clrscreena(7);
    print(0, 0, head, 0x60);
    print(0, 1, head2, 0x60);
    filemax1 = getdir("*.u8", 0);
    filemax = getdir(tunefiles[driver], filemax1);
    linemax = filemax / 5;
    sortdir(0, filemax1);
    sortdir(filemax1, filemax - filemax1);
    prtdir(0);
    todmfcur();

    do {
        while (!kbhit() && mhit == 0) {
            update_spool();
            if (mousein) {
                mhit = getmouse();
            }
        }
        mousepress();
        if (kbhit()) {
            ch = getch();
            if (ch == 0) {
                ch = 256 + getch();
            }
            dokey();
        }
    } while (ch != 27);

    StopAllChannels();
    RemoveSoundDriver();
    clrscreena(7);
    return 0;
}
