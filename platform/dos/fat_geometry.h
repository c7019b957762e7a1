// Inside the platform: a host disk's size told in the four 16-bit values of
// DOS's free-space call.
#pragma once

#include "platform/files.h"

#include <cstdint>

namespace platform {

// 512-byte sectors, the smallest cluster of 1 to 64 sectors that counts the
// whole disk in 65535 clusters, both counts capped at 65535: a disk beyond
// 2 GiB reports just under 2 GiB, as DOS did.
diskfree_t fat_geometry(uint64_t total_bytes, uint64_t free_bytes);

} // namespace platform
