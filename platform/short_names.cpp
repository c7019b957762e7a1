/*
 * Gives host file names DOS 8.3 short names and maps a name a DOS program uses back to a host
 * name. assign sorts the listing, lets each valid 8.3 name keep its upper-case form, and gives
 * every other name an alias made of a base stem, '~', a number and up to three extension
 * characters, numbered per stem in sorted order. find tries the exact name, then a case-blind
 * match, and builds aliases from the full listing only for a name containing '~'.
 */
#include "short_names.h"

#include <algorithm>
#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace platform::short_names {
namespace {

// ASCII letters, digits and this punctuation only; spaces, dots and bytes from 0x80 up are
// refused.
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

// ASCII only: other bytes, such as those of UTF-8 names, pass unchanged.
char to_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The characters of `part` as an alias uses them: spaces and dots dropped,
// anything else DOS does not allow turned into '_'.
std::string alias_chars(std::string_view part, size_t limit) {
    // Stops once `limit` characters are kept: "sample number 4" with limit 6 gives "SAMPLE".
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

// "sample number 4.u8" gives SAMPLE and U8, ".bashrc" gives BASHRC with no extension, and "..."
// keeps nothing, so its base becomes "_".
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
        parts.base = "_";
    }
    return parts;
}

// The base is cut to leave room for the tail within eight characters: number 1 gives SAMPLE~1.U8,
// number 10 gives SAMPL~10.U8.
std::string alias(const AliasParts& parts, unsigned number) {
    const std::string tail = "~" + std::to_string(number);
    std::string base = parts.base.substr(0, std::min(parts.base.size(), 8 - tail.size()));
    std::string name = base + tail;
    if (!parts.ext.empty()) {
        name += "." + parts.ext;
    }
    return name;
}

} // namespace

// Splits at the first dot, so "a.b.c" fails (its extension holds a dot) and "readme." fails as an
// empty extension.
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
    // Sorting makes the result depend only on the set of names, not on the order readdir gives.
    std::sort(host_names.begin(), host_names.end());
    std::vector<Entry> entries;
    entries.reserve(host_names.size());
    std::set<std::string> taken;
    // First every valid 8.3 name keeps its own; of names that differ only in
    // case, the first in byte order does.
    std::vector<bool> needs_alias(host_names.size(), true);
    for (size_t i = 0; i < host_names.size(); ++i) {
        entries.push_back({host_names[i], {}});
        // insert fails when the upper-case form is taken already, so "readme.txt", sorted after
        // "README.TXT", goes on to get an alias.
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
        // Numbers go on per stem and extension; the loop also skips any alias a valid host name
        // already holds, such as a file really named SAMPLE~1.U8.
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

// Host order, without . and ..; a missing or unreadable directory gives an empty list.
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

std::optional<std::string> find(const std::string& host_directory, std::string_view component) {
    struct stat info {};
    const std::string exact = host_directory + "/" + std::string(component);
    // lstat, so a symbolic link counts as present even when it points nowhere.
    if (lstat(exact.c_str(), &info) == 0) {
        return std::string(component);
    }
    std::vector<std::string> names = list(host_directory);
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
    // Only a name with '~' can be an alias, so other names skip building aliases for the whole
    // directory.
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

} // namespace platform::short_names
