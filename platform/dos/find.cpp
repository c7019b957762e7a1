// Directory search (int 0x21 AH 0x4E / 0x4F). A search lists its directory
// once, at find first, and find next hands out the matches one by one in the
// order of their 8.3 names. Names are matched in the DOS way: the pattern and
// the 8.3 name are laid out as eight name and three extension characters,
// '*' fills the rest of its field with '?', and '?' matches any character,
// the padding included.
#include "dos/critical_error.h"
#include "dos/drive_map.h"
#include "dos/short_names.h"
#include "machine/parts.h"
#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace {

namespace drives = platform::drives;
namespace short_names = platform::short_names;

constexpr uint8_t attr_read_only = 0x01;
constexpr uint8_t attr_hidden = 0x02;
constexpr uint8_t attr_directory = 0x10;
constexpr uint8_t attr_archive = 0x20;

// Searches that a program starts and never finishes are dropped oldest
// first beyond this many, as DOS reuses a search's buffer.
constexpr size_t max_searches = 64;

using Template = std::array<char, 11>;

Template layout(std::string_view name, bool is_pattern) {
    Template t;
    t.fill(' ');
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    // Characters beyond the field's width are dropped; '*' acts only in a pattern, where it ends
    // the field.
    const auto fill = [&t, is_pattern](std::string_view part, size_t at, size_t width) {
        for (size_t i = 0; i < width && i < part.size(); ++i) {
            if (is_pattern && part[i] == '*') {
                std::fill(t.begin() + static_cast<std::ptrdiff_t>(at + i),
                          t.begin() + static_cast<std::ptrdiff_t>(at + width), '?');
                return;
            }
            t[at + i] = short_names::upper(part.substr(i, 1))[0];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return t;
}

// Only the pattern's '?' is a wildcard and padding must meet padding, so "*.*" matches "README"
// but "*" does not match "README.TXT".
bool matches(const Template& pattern, const Template& name) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '?' && pattern[i] != name[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

// The searches under way (find first, then find next).
struct platform::find::State {
    std::mutex lock;
    uint32_t next_id = 1;
    // A search whose matches are used up stays here until the next call finds it empty and erases
    // it.
    std::map<uint32_t, std::deque<find_t>> pending;
    // Ids in the order their searches began, kept in step with pending, so the oldest can be
    // dropped first.
    std::deque<uint32_t> order;
};

namespace platform {

Part<find::State> find::power_on() {
    return Part<State>(new State);
}

template <> void Discard<find::State>::operator()(find::State* state) const {
    delete state;
}

} // namespace platform

namespace {

using Searches = platform::find::State;

Searches& searches() {
    return *platform::machine().parts().find;
}

// The DOS time and date words of a modification time; before 1980 reads as
// 1 January 1980.
void set_time(find_t& entry, time_t modified) {
    std::tm local{};
    localtime_r(&modified, &local);
    // tm_year counts from 1900, so 80 is 1980; the date word then holds month 1, day 1 and year
    // field 0.
    if (local.tm_year < 80) {
        entry.wr_time = 0;
        entry.wr_date = (1 << 5) | 1;
        return;
    }
    // The year field has seven bits, so later years stop at 127. A time of 14:37:09 gives (14 <<
    // 11) | (37 << 5) | 4 = 29860, the seconds halved.
    const unsigned year = std::min(local.tm_year - 80, 127);
    entry.wr_time =
        static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    entry.wr_date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

// The entries of `directory` that the pattern and attributes select.
std::deque<find_t> collect(const std::string& directory, const Template& pattern,
                           unsigned attributes) {
    std::deque<find_t> result;
    for (const auto& entry : short_names::entries(directory)) {
        // Matching the short name first spares a stat for every entry the pattern rejects.
        if (!matches(pattern, layout(entry.short_name, false))) {
            continue;
        }
        struct stat info {};
        const std::string host = directory + "/" + entry.host_name;
        // stat follows links, so a link counts as what it points to, and a dangling one is
        // skipped.
        if (stat(host.c_str(), &info) != 0) {
            continue;
        }
        uint8_t attrib = 0;
        if (S_ISDIR(info.st_mode)) {
            attrib = attr_directory;
        } else if (S_ISREG(info.st_mode)) {
            attrib = attr_archive;
        } else {
            continue;
        }
        if (entry.host_name[0] == '.') {
            attrib |= attr_hidden;
        }
        if ((info.st_mode & 0222) == 0) {
            attrib |= attr_read_only;
        }
        // Hidden files and directories only when asked for.
        if ((attrib & (attr_hidden | attr_directory) & ~attributes) != 0) {
            // With attributes 0, a hidden file (0x22) leaves 0x22 & 0x12 = 0x02 and is skipped;
            // the read-only and archive bits never exclude an entry.
            continue;
        }
        find_t found{};
        found.attrib = attrib;
        set_time(found, info.st_mtime);
        found.size = info.st_size > static_cast<off_t>(UINT32_MAX)
                         ? UINT32_MAX
                         : static_cast<uint32_t>(info.st_size);
        // Copying one byte short of the field keeps the zero that found{} put at its end, so the
        // name is always terminated.
        std::strncpy(found.name, entry.short_name.c_str(), sizeof found.name - 1);
        result.push_back(found);
    }
    // Sorted by short name in byte order, whatever order the directory listing gave.
    std::sort(result.begin(), result.end(),
              [](const find_t& a, const find_t& b) { return std::strcmp(a.name, b.name) < 0; });
    return result;
}

// Copies the next match of result's search into result; an unknown or dropped id, or a used-up
// search, gives no_more_files, and a used-up search is erased then.
int hand_out(find_t* result) {
    Searches& s = searches();
    std::lock_guard held(s.lock);
    const auto found = s.pending.find(result->search_id);
    if (found == s.pending.end()) {
        return dos_error::no_more_files;
    }
    if (found->second.empty()) {
        s.pending.erase(found);
        s.order.erase(std::find(s.order.begin(), s.order.end(), result->search_id));
        return dos_error::no_more_files;
    }
    const uint32_t id = result->search_id;
    *result = found->second.front();
    result->search_id = id;
    found->second.pop_front();
    return 0;
}

} // namespace

int dos_findfirst(const char* pattern, unsigned attributes, find_t* result) {
    if (pattern == nullptr || result == nullptr) {
        return dos_error::path_not_found;
    }
    const std::string_view text = pattern;
    // Splits after the last '\', '/' or ':': "C:*.TXT" searches "C:." for "*.TXT", and a bare
    // pattern searches ".".
    const size_t split = text.find_last_of("\\/:");
    const std::string directory_part =
        split == std::string_view::npos ? "." : std::string(text.substr(0, split + 1)) + ".";
    const std::string_view name_part =
        split == std::string_view::npos ? text : text.substr(split + 1);
    // A name longer than eight characters, a dot and three cannot be an 8.3 pattern and is
    // reported as no match.
    if (name_part.empty() || name_part.size() > 12) {
        return dos_error::no_more_files;
    }
    std::deque<find_t> found;
    const unsigned drive = drives::drive_of(text);
    const int error = platform::critical_error::run(
        drive, platform::critical_error::Access::read, false, [&]() -> int {
            drives::Resolved resolved;
            if (const int e = drives::resolve(directory_part, resolved); e != 0) {
                return e;
            }
            struct stat info {};
            if (stat(resolved.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                return dos_error::path_not_found;
            }
            // found is set only on success, so an error leaves no search behind.
            found = collect(resolved.host, layout(name_part, true), attributes);
            return 0;
        });
    if (error != 0) {
        return error;
    }
    Searches& s = searches();
    {
        std::lock_guard held(s.lock);
        // Oldest searches are dropped before the new one is added, so no more than max_searches
        // are ever held.
        while (s.order.size() >= max_searches) {
            s.pending.erase(s.order.front());
            s.order.pop_front();
        }
        // The id goes into result before hand_out, which looks it up there.
        result->search_id = s.next_id++;
        s.pending.emplace(result->search_id, std::move(found));
        s.order.push_back(result->search_id);
    }
    // A search with no matches is stored and at once erased by hand_out, which returns
    // no_more_files.
    return hand_out(result);
}

int dos_findnext(find_t* result) {
    if (result == nullptr) {
        return dos_error::no_more_files;
    }
    return hand_out(result);
}

int dos_findclose(find_t* result) {
    // A null result, or an id unknown or already finished, still returns 0.
    if (result == nullptr) {
        return 0;
    }
    Searches& s = searches();
    std::lock_guard held(s.lock);
    if (s.pending.erase(result->search_id) != 0) {
        s.order.erase(std::find(s.order.begin(), s.order.end(), result->search_id));
    }
    return 0;
}
