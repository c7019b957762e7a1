#include "dos/staged.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace platform::staged {
namespace {

struct Record {
    std::atomic<bool> used{false};
    int dir_fd = -1;
    std::array<char, NAME_MAX + 1> temporary{};
    std::array<char, NAME_MAX + 1> final_name{};
};

// As many as files can be open at a time. The records are the process's,
// not a machine's: the handlers of the signals that end the process read
// them, whatever machine is alive or being taken down.
std::array<Record, 250> records;
std::mutex lock;

bool copy_name(std::array<char, NAME_MAX + 1>& out, const std::string& name) {
    if (name.size() >= out.size()) {
        return false;
    }
    name.copy(out.data(), name.size());
    out[name.size()] = 0;
    return true;
}

} // namespace

int add(int dir_fd, const std::string& temporary, const std::string& final_name) {
    std::lock_guard held(lock);
    for (size_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        if (r.used.load()) {
            continue;
        }
        if (!copy_name(r.temporary, temporary) || !copy_name(r.final_name, final_name)) {
            break;
        }
        r.dir_fd = dir_fd;
        r.used.store(true);
        return static_cast<int>(i);
    }
    close(dir_fd);
    return -1;
}

int finish(int record, bool renaming) {
    std::lock_guard held(lock);
    Record& r = records[static_cast<size_t>(record)];
    int result = 0;
    if (renaming && renameat(r.dir_fd, r.temporary.data(), r.dir_fd, r.final_name.data()) != 0) {
        result = errno;
        renaming = false;
    }
    if (!renaming) {
        unlinkat(r.dir_fd, r.temporary.data(), 0);
    }
    r.used.store(false);
    close(r.dir_fd);
    r.dir_fd = -1;
    return result;
}

void remove_all() noexcept {
    for (Record& r : records) {
        if (r.used.load()) {
            unlinkat(r.dir_fd, r.temporary.data(), 0);
        }
    }
}

} // namespace platform::staged
