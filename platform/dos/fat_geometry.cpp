/*
 * Turns a host disk's total and free byte counts into the cluster geometry that DOS's free-space
 * answer carries, with no state kept between calls.
 */
#include "dos/fat_geometry.h"

#include <algorithm>

namespace platform {

diskfree_t fat_geometry(uint64_t total_bytes, uint64_t free_bytes) {
    constexpr uint64_t sector_bytes = 512;
    constexpr uint64_t most_clusters = 65535;
    constexpr uint64_t largest_cluster = 64;
    uint64_t sectors_per_cluster = 1;
    // Doubles the cluster until the disk fits in 65535 clusters or clusters reach 64 sectors:
    // 100,000,000 bytes gives 195312, then 97656, then 48828 clusters, so 4 sectors.
    while (sectors_per_cluster < largest_cluster &&
           total_bytes / (sector_bytes * sectors_per_cluster) > most_clusters) {
        sectors_per_cluster *= 2;
    }
    const uint64_t cluster_bytes = sector_bytes * sectors_per_cluster;
    diskfree_t result{};
    // Past 64-sector clusters the count is capped: 4 GiB makes 131072 clusters, reported as 65535.
    result.total_clusters =
        static_cast<uint16_t>(std::min(total_bytes / cluster_bytes, most_clusters));
    result.avail_clusters =
        static_cast<uint16_t>(std::min(free_bytes / cluster_bytes, most_clusters));
    result.sectors_per_cluster = static_cast<uint16_t>(sectors_per_cluster);
    result.bytes_per_sector = static_cast<uint16_t>(sector_bytes);
    return result;
}

} // namespace platform
