// DOS (int 0x21): the functions whose arguments all fit in registers.
// Those that pass pointers (open, read, write, find, get and set vector...)
// are the functions of files.h and interrupts.h. An unknown function sets
// the carry flag with AX = 1 (invalid function).
#include "machine/services.h"
#include "platform/console.h"
#include "platform/files.h"

namespace platform::service {
namespace {

void fail(REGS& regs, int dos_error) {
    regs.w.ax = static_cast<uint16_t>(dos_error);
    regs.x.cflag = 1;
}

// AH 0x36: DL drive (0 current, 1 A:) -> AX sectors per cluster, BX free
// clusters, CX bytes per sector, DX total clusters; AX 0xFFFF for a drive
// that is not there.
void free_space(REGS& regs) {
    diskfree_t free{};
    if (dos_getdiskfree(regs.h.dl, &free) != 0) {
        regs.w.ax = 0xFFFF;
        return;
    }
    regs.w.ax = free.sectors_per_cluster;
    regs.w.bx = free.avail_clusters;
    regs.w.cx = free.bytes_per_sector;
    regs.w.dx = free.total_clusters;
}

// AH 0x42: BX handle, AL whence, CX:DX offset -> DX:AX position.
void seek(REGS& regs) {
    const auto offset = static_cast<int32_t>((uint32_t{regs.w.cx} << 16) | regs.w.dx);
    uint32_t position = 0;
    if (const int error = dos_seek(regs.w.bx, offset, regs.h.al, &position); error != 0) {
        fail(regs, error);
        return;
    }
    regs.w.ax = static_cast<uint16_t>(position & 0xFFFF);
    regs.w.dx = static_cast<uint16_t>(position >> 16);
}

} // namespace

void dos(REGS& regs) {
    switch (regs.h.ah) {
    case 0x07: // console input without echo
    case 0x08:
        regs.h.al = static_cast<uint8_t>(getch());
        break;
    case 0x0B:
        regs.h.al = kbhit() ? 0xFF : 0x00;
        break;
    case 0x0E: { // select drive: DL (0 = A:) -> AL number of drives
        unsigned count = 0;
        dos_setdrive(regs.h.dl + 1u, &count);
        regs.h.al = static_cast<uint8_t>(count);
        break;
    }
    case 0x19: { // current drive -> AL (0 = A:)
        unsigned drive = 0;
        dos_getdrive(&drive);
        regs.h.al = static_cast<uint8_t>(drive - 1);
        break;
    }
    case 0x36:
        free_space(regs);
        break;
    case 0x3E:
        if (const int error = dos_close(regs.w.bx); error != 0) {
            fail(regs, error);
        }
        break;
    case 0x42:
        seek(regs);
        break;
    default:
        fail(regs, dos_error::invalid_function);
        break;
    }
}

} // namespace platform::service
