#include "install/engine/engine.h"
#include "platform/files.h"

#include <cstdint>

// The free space of a drive in whole 64 KiB units; 0 when it cannot be told.
//
// DOS gives four 16-bit figures, and the old formula (available clusters x
// bytes per sector / 64 KiB, capped at 65534, x sectors per cluster x 64 KiB)
// is a 32-bit product: on a host file system the figures are saturated and
// anything above 4 GiB wraps. We take the platform's exact 64-bit figure
// instead and keep the old rule of counting only whole 64 KiB units, so the
// test against the total never gives a wrong answer on a large disk.
uint64_t FreeDiskSpace(char letter) {
    int lower = letter | 0x20;
    if (lower < 'a' || lower > 'z') {
        return 0;
    }
    uint64_t free_bytes = 0;
    if (dos_getdiskfree_bytes(static_cast<unsigned>(lower - 'a' + 1), &free_bytes) != 0) {
        return 0;
    }
    return free_bytes & ~static_cast<uint64_t>(0xFFFF);
}
