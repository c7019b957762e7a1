#include "dos/short_names.h"

#include "machine/parts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <unordered_map>

namespace platform::short_names {
namespace {

bool allowed_char(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return true;
    }
    if (c >= 'a' && c <= 'z') {
        return true;
    }
    if (c >= '0' && c <= '9') {
        return true;
    }
    static constexpr std::string_view punctuation = "!#$%&'()-@^_`{}~";
    return punctuation.find(static_cast<char>(c)) != std::string_view::npos;
}

char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The characters of `part` as an alias uses them: spaces and dots dropped,
// anything else DOS does not allow turned into '_'.
std::string alias_chars(std::string_view part, size_t limit) {
    std::string out;
    for (const char c : part) {
        if (out.size() == limit) {
            break;
        }
        if (c == ' ' || c == '.') {
            continue;
        }
        out += allowed_char(static_cast<unsigned char>(c)) ? to_upper(c) : '_';
    }
    return out;
}

struct AliasParts {
    std::string base;
    std::string ext;
};

AliasParts alias_parts(std::string_view name) {
    // Leading dots (hidden files) belong to no extension.
    const size_t first = name.find_first_not_of('.');
    const std::string_view body = first == std::string_view::npos ? name : name.substr(first);
    const size_t dot = body.rfind('.');
    AliasParts parts;
    if (dot == std::string_view::npos) {
        parts.base = alias_chars(body, 6);
    } else {
        parts.base = alias_chars(body.substr(0, dot), 6);
        parts.ext = alias_chars(body.substr(dot + 1), 3);
    }
    if (parts.base.empty()) {
        parts.base.assign(1, '_');
    }
    return parts;
}

std::string alias(const AliasParts& parts, unsigned number) {
    const std::string tail = '~' + std::to_string(number);
    std::string base = parts.base.substr(0, std::min(parts.base.size(), 8 - tail.size()));
    std::string name = base + tail;
    if (!parts.ext.empty()) {
        name += "." + parts.ext;
    }
    return name;
}

// The names of one directory: by their upper case, each group of case twins
// in byte order. Short names are worked out when first asked for.
struct Listing {
    int watch = -1;
    uint64_t last_use = 0;
    std::map<std::string, std::set<std::string>> by_upper;
    std::optional<std::vector<Entry>> entries;
    std::unordered_map<std::string, std::string> host_by_short; // upper short name -> host name

    void add(const std::string& name) {
        by_upper[upper(name)].insert(name);
        forget_assigned();
    }
    void remove(const std::string& name) {
        const auto group = by_upper.find(upper(name));
        if (group != by_upper.end() && group->second.erase(name) != 0) {
            if (group->second.empty()) {
                by_upper.erase(group);
            }
            forget_assigned();
        }
    }
    void forget_assigned() {
        entries.reset();
        host_by_short.clear();
    }
    const std::vector<Entry>& assigned() {
        if (!entries) {
            std::vector<std::string> names;
            for (const auto& group : by_upper) {
                names.insert(names.end(), group.second.begin(), group.second.end());
            }
            entries = assign(std::move(names));
            for (const Entry& entry : *entries) {
                host_by_short.emplace(entry.short_name, entry.host_name);
            }
        }
        return *entries;
    }
};

// Listings of the directories searched last, so that looking up a name that
// is not there (every file the installer creates) or that is there in another
// case reads no directory. A listing follows its directory through inotify:
// the kernel queues the event of a create, delete or rename before the call
// that made it returns, so reading the queue before each use brings in every
// change made so far, by this program or any other. (A directory's
// modification time cannot tell: it is stamped from a coarse clock, and two
// changes within one tick leave the same time.) Listings are keyed by device
// and inode, so a directory renamed or replaced on the way is listed anew.
// Only local file systems take part, as a network share's other clients send
// no events; any other directory is read at each search.
class ListingCache {
  public:
    ListingCache() {
        // The fork count is the process's, as forks are: one count for
        // every machine the process makes.
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, [] { ++forks_; }); });
    }
    ~ListingCache() { close_queue(); }

    std::mutex lock;

    // The listing of `directory`, kept up to date; nullptr when it cannot be
    // kept (then the caller reads the directory itself).
    Listing* get(const std::string& directory) {
        struct stat info {};
        if (stat(directory.c_str(), &info) != 0) {
            return nullptr;
        }
        return get(directory, info);
    }

    // The same, with the directory's stat(2) taken just before. Without
    // `create`, only a listing kept already: none is read for the purpose.
    Listing* get(const std::string& directory, const struct stat& info, bool create = true) {
        if (!S_ISDIR(info.st_mode)) {
            return nullptr;
        }
        // Reading the queue only updates or ends listings, never adds one.
        if (!create && (queue_ < 0 || owner_ != forks_.load() ||
                        listings_.count({info.st_dev, info.st_ino}) == 0)) {
            return nullptr;
        }
        // A child forked from this process shares the queue: it starts its
        // own rather than take the parent's events.
        if (queue_ >= 0 && owner_ != forks_.load()) {
            close_queue();
        }
        if (queue_ == -1) {
            queue_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            owner_ = forks_.load();
            if (queue_ == -1) {
                queue_ = -2;
            }
        }
        if (queue_ < 0) {
            return nullptr;
        }
        // After the stat: a replaced directory's inode is only used again
        // once its watch has ended, and that event is read here.
        drain();
        const auto found = listings_.find({info.st_dev, info.st_ino});
        if (found != listings_.end()) {
            found->second.last_use = ++uses_;
            return &found->second;
        }
        return create ? add(directory, info) : nullptr;
    }

  private:
    static constexpr size_t capacity = 8;
    static constexpr uint32_t events =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
    using Key = std::pair<dev_t, ino_t>;

    static bool is_local(int directory) {
        struct statfs info {};
        if (fstatfs(directory, &info) != 0) {
            return false;
        }
        switch (static_cast<unsigned long>(info.f_type)) {
        case EXT4_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case RAMFS_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
            return true;
        default:
            return false;
        }
    }

    Listing* add(const std::string& directory, const struct stat& expected) {
        const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd == -1) {
            return nullptr;
        }
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
        if (!dir) {
            close(fd);
            return nullptr;
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || info.st_dev != expected.st_dev ||
            info.st_ino != expected.st_ino || !is_local(fd)) {
            return nullptr;
        }
        // Watched through the open directory, so the watch and the listing
        // are of the same one; watched before it is read, so no change falls
        // between the two (an event for a name already read changes nothing).
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const int watch = inotify_add_watch(queue_, self.c_str(), events);
        if (watch == -1 || by_watch_.count(watch) != 0) {
            return nullptr;
        }
        Listing listing;
        listing.watch = watch;
        listing.last_use = ++uses_;
        while (const dirent* entry = readdir(dir.get())) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                listing.add(std::string(name));
            }
        }
        if (listings_.size() == capacity) {
            const auto oldest = std::min_element(
                listings_.begin(), listings_.end(),
                [](const auto& a, const auto& b) { return a.second.last_use < b.second.last_use; });
            inotify_rm_watch(queue_, oldest->second.watch);
            by_watch_.erase(oldest->second.watch);
            listings_.erase(oldest);
        }
        const Key key{info.st_dev, info.st_ino};
        by_watch_[watch] = key;
        return &(listings_[key] = std::move(listing));
    }

    void drain() {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t length = read(queue_, buffer, sizeof buffer);
            if (length == -1 && errno == EINTR) {
                continue;
            }
            if (length <= 0) {
                if (errno != EAGAIN) {
                    close_queue(); // the queue failed: every listing is read anew
                }
                return;
            }
            for (ssize_t at = 0; at < length;) {
                inotify_event event{};
                std::copy_n(buffer + at, sizeof event, reinterpret_cast<char*>(&event));
                const char* name = buffer + at + sizeof event;
                at += static_cast<ssize_t>(sizeof event + event.len);
                if ((event.mask & IN_Q_OVERFLOW) != 0) {
                    close_queue(); // events lost: every listing is read anew
                    return;
                }
                apply(event, event.len == 0 ? std::string() : std::string(name));
            }
            // A read hands over every queued event that fits: room left for
            // the largest one means the queue was empty.
            if (static_cast<size_t>(length) + sizeof(inotify_event) + NAME_MAX + 1 <=
                sizeof buffer) {
                return;
            }
        }
    }

    void apply(const inotify_event& event, const std::string& name) {
        const auto watched = by_watch_.find(event.wd);
        if (watched == by_watch_.end()) {
            return;
        }
        if ((event.mask & IN_IGNORED) != 0) {
            listings_.erase(watched->second);
            by_watch_.erase(watched);
            return;
        }
        Listing& listing = listings_.at(watched->second);
        if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
            listing.add(name);
        } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            listing.remove(name);
        }
    }

    void close_queue() {
        if (queue_ >= 0) {
            close(queue_);
        }
        queue_ = -1;
        listings_.clear();
        by_watch_.clear();
    }

    int queue_ = -1; // -1: not opened yet, -2: not available
    // Forks counted in each child (a child's count differs from its
    // parent's), so that a process knows a queue it did not open itself
    // without asking the kernel for its id at every look-up.
    static inline std::atomic<unsigned> forks_{0};
    unsigned owner_ = 0;
    uint64_t uses_ = 0;
    std::map<Key, Listing> listings_;
    std::unordered_map<int, Key> by_watch_;
};

} // namespace

// The machine's listing cache: made empty at power-on, its queue closed
// with the machine.
struct State {
    ListingCache cache;
};

Part<State> power_on() {
    return Part<State>(new State);
}

namespace {

ListingCache& listing_cache() {
    return machine().parts().short_names->cache;
}

} // namespace

bool is_valid(std::string_view name) {
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) {
        return false;
    }
    if (dot != std::string_view::npos && ext.empty()) {
        return false;
    }
    const auto all_allowed = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(),
                           [](char c) { return allowed_char(static_cast<unsigned char>(c)); });
    };
    return all_allowed(base) && all_allowed(ext);
}

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), to_upper);
    return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return to_upper(x) == to_upper(y);
           });
}

std::vector<Entry> assign(std::vector<std::string> host_names) {
    std::sort(host_names.begin(), host_names.end());
    std::vector<Entry> entries;
    entries.reserve(host_names.size());
    std::set<std::string> taken;
    // First every valid 8.3 name keeps its own; of names that differ only in
    // case, the first in byte order does.
    std::vector<bool> needs_alias(host_names.size(), true);
    for (size_t i = 0; i < host_names.size(); ++i) {
        entries.push_back({host_names[i], {}});
        if (is_valid(host_names[i]) && taken.insert(upper(host_names[i])).second) {
            entries[i].short_name = upper(host_names[i]);
            needs_alias[i] = false;
        }
    }
    std::map<std::string, unsigned> last_number;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!needs_alias[i]) {
            continue;
        }
        const AliasParts parts = alias_parts(host_names[i]);
        unsigned& number = last_number[parts.base + "." + parts.ext];
        std::string name;
        do {
            name = alias(parts, ++number);
        } while (taken.count(name) != 0);
        taken.insert(name);
        entries[i].short_name = name;
    }
    return entries;
}

std::vector<std::string> list(const std::string& host_directory) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_directory.c_str()), closedir);
    if (!dir) {
        return names;
    }
    while (const dirent* entry = readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    return names;
}

namespace {

// find() over a listing read for this search alone.
std::optional<std::string> find_in(std::vector<std::string> names, std::string_view component) {
    // Of names that differ only in case, the first in byte order, as listed.
    const std::string* first_match = nullptr;
    for (const std::string& name : names) {
        if (equal_ignoring_case(name, component) && (!first_match || name < *first_match)) {
            first_match = &name;
        }
    }
    if (first_match != nullptr) {
        return *first_match;
    }
    if (component.find('~') == std::string_view::npos) {
        return std::nullopt;
    }
    for (const Entry& entry : assign(std::move(names))) {
        if (equal_ignoring_case(entry.short_name, component)) {
            return entry.host_name;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<Entry> entries(const std::string& host_directory) {
    ListingCache& cache = listing_cache();
    const std::lock_guard held(cache.lock);
    if (Listing* listing = cache.get(host_directory)) {
        return listing->assigned();
    }
    return assign(list(host_directory));
}

// A directory whose listing is kept answers from it alone, also for a name
// that is not there (every file the installer creates), which the file
// system is slow to tell. Any other looks for the exact name first and is
// listed only when that is not there.
std::optional<std::string> find(const std::string& host_directory, const struct stat& directory,
                                std::string_view component) {
    ListingCache& cache = listing_cache();
    std::unique_lock held(cache.lock);
    Listing* listing = cache.get(host_directory, directory, false);
    if (listing == nullptr) {
        held.unlock();
        struct stat info {};
        const std::string exact = host_directory + "/" + std::string(component);
        if (lstat(exact.c_str(), &info) == 0) {
            return std::string(component);
        }
        held.lock();
        listing = cache.get(host_directory, directory);
    }
    if (listing == nullptr) {
        return find_in(list(host_directory), component);
    }
    const auto twins = listing->by_upper.find(upper(component));
    if (twins != listing->by_upper.end()) {
        const std::set<std::string>& names = twins->second;
        const auto exact = std::find(names.begin(), names.end(), component);
        return exact != names.end() ? *exact : *names.begin();
    }
    if (component.find('~') == std::string_view::npos) {
        return std::nullopt;
    }
    listing->assigned();
    const auto aliased = listing->host_by_short.find(upper(component));
    if (aliased != listing->host_by_short.end()) {
        return aliased->second;
    }
    return std::nullopt;
}

} // namespace platform::short_names

namespace platform {
template <> void Discard<short_names::State>::operator()(short_names::State* state) const {
    delete state;
}
} // namespace platform
