#include "install/engine/engine.h"
#include "install/engine/engine_text.h"
#include "install/script/escaped.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "install/ui/screen.h"
#include "platform/files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

uint8_t copy_buffer[COPY_PIECE];

namespace {

const char* SourceDir() {
    return install_settings.source_dir ? install_settings.source_dir : "";
}

// Cells of a bar of BAR_CELLS for `part` of `whole`, in 64 bits so that no
// product with 30 wraps; a bar never shows more than full.
unsigned BarCells(uint64_t part, uint64_t whole) {
    if (part == 0 || whole == 0) {
        return 0;
    }
    uint64_t cells = part * BAR_CELLS / whole;
    return cells > BAR_CELLS ? BAR_CELLS : static_cast<unsigned>(cells);
}

} // namespace

// The fatal size message: its first line as it always was, then the file
// and both sizes.
[[noreturn]] static void SizeMismatch(const char* source, uint64_t expected, uint64_t found) {
    char shown[PATH_SIZE * 4];
    printf("\nERROR : File size mismatch\n'%s': %llu bytes expected, %llu found\n\n",
           EscapeControls(source, shown, sizeof shown), static_cast<unsigned long long>(expected),
           static_cast<unsigned long long>(found));
    // NOLINTNEXTLINE(concurrency-mt-unsafe): only the main line ends the program; no other thread calls exit
    exit(-1);
}

// Copies file `index` in pieces of 64 KiB, exactly `size` bytes, showing the
// progress after every piece. A piece is read and written as one platform
// call: the host moves the bytes itself where it can, else through
// copy_buffer; the installer never looks at them. The copy is written under a
// temporary name beside the destination and takes the final name only when
// whole, with the source's modification time; on any failure nothing of it
// stays and an earlier file of that name is untouched. 0 on success, 1 when
// the source cannot be opened or read, is the destination itself, or the
// destination cannot be created or written. A source whose size is not the
// size the run counts on (given, or measured at start-up), before or after
// the copy, ends the program.
uint8_t CopyInstallFile(uint32_t index, uint64_t done) {
    const FileEntry& entry = install_settings.files[index];
    uint64_t left = entry.size;
    uint64_t copied = 0;

    char source[PATH_SIZE];
    char destination[PATH_SIZE];
    if (!FormatPath(source, "%c:%s%s", source_drive, SourceDir(), entry.name)) {
        return 1;
    }
    if (!FormatPath(destination, "%s%s", install_settings.dest_dir, entry.name)) {
        return 1;
    }

    uint16_t in = 0;
    if (dos_open(source, DOS_O_RDONLY, &in) != 0) {
        return 1;
    }
    uint64_t length = 0;
    if (dos_filelength(in, &length) != 0) {
        dos_close(in);
        return 1;
    }
    if (length != entry.size) {
        dos_close(in);
        SizeMismatch(source, entry.size, length);
    }
    if (dos_same_file(source, destination)) {
        dos_close(in);
        return 1;
    }
    uint16_t out = 0;
    if (dos_creat_staged(destination, &out) != 0) {
        dos_close(in);
        return 1;
    }
    ShowCopyProgress(index, 0, done);
    while (left != 0) {
        unsigned piece = left < COPY_PIECE ? static_cast<unsigned>(left) : COPY_PIECE;
        unsigned got = 0;
        unsigned put = 0;
        if (dos_copy(in, out, copy_buffer, piece, &got, &put) != 0 || got != piece ||
            put != piece) {
            dos_close(in);
            dos_close(out);
            return 1;
        }
        copied += piece;
        left -= piece;
        ShowCopyProgress(index, copied, done + copied);
    }
    if (dos_filelength(in, &length) != 0 || length != entry.size) {
        dos_close(in);
        dos_close(out);
        SizeMismatch(source, entry.size, length);
    }
    // The times and execute bits are a courtesy: a file that cannot take them
    // is still installed.
    dos_keep_attributes(in, out);
    dos_close(in);
    return dos_commit(out) == 0 ? 0 : 1;
}

// Rewrites texts 15, 16 and 17 (the file, its bar, the bar of the whole run),
// shows the screen and throws away the keys pressed meanwhile. A screen the
// display would not take (it takes about 70 a second, and a piece takes far
// less) is not composed at all: the next one it takes shows the progress as
// it then stands.
void ShowCopyProgress(uint32_t index, uint64_t copied, uint64_t overall) {
    if (!ScreenWanted()) {
        FlushKeyboard();
        return;
    }
    const FileEntry& entry = install_settings.files[index];
    char bar[BAR_CELLS + 1];
    RewriteText(15, "%s '%s'", TextOf(41), entry.name);
    BuildProgressBar(bar, BarCells(copied, entry.size), BAR_CELLS);
    RewriteText(16, "%s %s", TextOf(42), bar);
    BuildProgressBar(bar, BarCells(overall, total_bytes), BAR_CELLS);
    RewriteText(17, "%s %s", TextOf(43), bar);
    DrawScreen();
    PresentScreen();
    FlushKeyboard();
}

// `width` cells, the first `cells` full blocks (0xDB), the rest medium shade
// (0xB1), then the terminating zero byte.
void BuildProgressBar(char* out, unsigned cells, unsigned width) {
    if (cells > width) {
        cells = width;
    }
    memset(out, 0xDB, cells);
    memset(out + cells, 0xB1, width - cells);
    out[width] = 0;
}
