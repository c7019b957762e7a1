// The player's front end: the text screen and the file grid, the grid cursor
// and the program's own mouse cell, and the main loop that plays what the
// cursor points at. All its state is program-wide, as the player keeps it.
#pragma once

// Screen: text memory, cells of character and attribute, scrw cells a row.
extern unsigned char* screen;
extern int scrw;
extern int scry0;
extern int scrh;

// File table: the samples (entries 0 to filemax1 - 1), then the tunes.
constexpr int fnames_size = 2000;
extern char fnames[fnames_size][13];
extern int filemax;
extern int filemax1;
extern int linemax;

// File highlight (slot curx, window row cury, window top line curos) and the
// mouse cell (column mcurx, grid row mcury).
extern int curx;
extern int cury;
extern int curos;
extern int mcurx;
extern int mcury;

// Mouse motion in mickeys and the buttons seen on the last read; mousein is
// 0 when no mouse answered at start-up.
extern int mousex;
extern int mousey;
extern int mouseb;
extern int mousein;

// The main loop.
extern int channels;
extern int Pan;
extern int ch;
extern int chan;
extern int l;
extern int mhit;
extern char head[81];
extern char head1[81];
extern char head2[81];

void getscrh();
void setscr(int w, int h, int ch, int col);
void print(int w, int h, const char* text, int col);
void clrscreena(int col);
void clrscreen(int col);
int getdir(const char* selection, int n);
void sortdir(int first, int n);
void prtdir(int startline);
int type_of_file(const char* filename);
void todmcur();
void todfcur();
void todmfcur();

void curup();
void curdown();
void curleft();
void curright();
void scrup();
void scrdown();
void setmousepos();
int getmouse();

void playcur();
void stopcur();
void mousepress();
void dokey();

// The program, after the run-time start-up: the card menu, then the grid
// until Esc. Exit status 0 after Esc, 1 when no driver could be set up.
int TonebenchMain();
