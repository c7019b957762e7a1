/*
 * Keeps the drive map: for each of 26 letters a canonical host root, with that drive's current
 * directory as host components below it, and the current drive. All of it lives in a per-machine
 * State guarded by one mutex. configure_from_environment fills the map from the DOS_DRIVE_
 * variables, HOME and the start directory. resolve turns a DOS path into a host path, matching
 * each component through short_names, while dos_path and program_path go the other way. resolve
 * and dos_path copy what they need under the lock and release it before touching the file system.
 */
#include "platform/drives.h"

#include "dos/drive_map.h"
#include "dos/short_names.h"
#include "machine/parts.h"
#include "platform/files.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::drives {
namespace {

struct Drive {
    std::string root;                      // absolute host directory, "" when unmapped
    // These are host names as matched, so joining them to the root gives the current host
    // directory; empty means the root.
    std::vector<std::string> current_path; // host names below the root
};

} // namespace

// Power-on: no drive mapped, C: current.
struct State {
    // Guards both `drives` and `current`.
    std::mutex lock;
    std::array<Drive, drive_count> drives;
    unsigned current = 2;
};

// The State is owned by the Part and freed by the Discard specialisation at the end.
Part<State> power_on() {
    return Part<State>(new State);
}

namespace {

using DriveMap = State;

DriveMap& drive_map() {
    return *machine().parts().drives;
}

// Normalises lexically: "/a/./b/../c" gives {"a","c"}. ".." at the top is dropped, and empty parts
// from doubled or trailing slashes are skipped. `<=` lets the part after the last slash be read.
std::vector<std::string> split_host(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

std::string join_host(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        path += "/" + part;
    }
    // {"a","c"} gives "/a/c"; no parts give "/".
    return path.empty() ? "/" : path;
}

std::string current_working_directory() {
    std::array<char, PATH_MAX> buffer{};
    // Falls back to "/" when getcwd fails.
    return getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data()) : "/";
}

// An absolute, normalised host path; symbolic links resolved when it exists.
std::string canonical(const std::string& path) {
    const std::string absolute =
        path.empty() || path[0] != '/' ? current_working_directory() + "/" + path : path;
    std::array<char, PATH_MAX> buffer{};
    if (realpath(absolute.c_str(), buffer.data()) != nullptr) {
        return buffer.data();
    }
    // realpath fails for a missing path, which is then only normalised lexically and keeps its
    // links.
    return join_host(split_host(absolute));
}

// The components of `path` below `root`, when `root` holds it.
std::optional<std::vector<std::string>> below(const std::string& root, const std::string& path) {
    const std::vector<std::string> root_parts = split_host(root);
    std::vector<std::string> parts = split_host(path);
    // Compared component by component, so "/srv/cd" is not below "/srv/c" even though the text
    // begins the same.
    if (parts.size() < root_parts.size() ||
        !std::equal(root_parts.begin(), root_parts.end(), parts.begin())) {
        return std::nullopt;
    }
    // A path equal to the root leaves no components, meaning the root itself.
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()));
    return parts;
}

bool is_directory(const std::string& host, struct stat& info) {
    return stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_directory(const std::string& host) {
    struct stat info {};
    return is_directory(host, info);
}

// A component DOS could name: no wildcards, drive colons, quotes, pipes or
// control characters, not all dots, and within the host's name limit.
bool valid_component(std::string_view part) {
    if (part.empty() || part.size() > NAME_MAX) {
        return false;
    }
    // Rejects ".", ".." and "...". resolve deals with "." and ".." before calling this.
    if (part.find_first_not_of('.') == std::string_view::npos) {
        return false;
    }
    for (const char c : part) {
        switch (c) {
        case '*':
        case '?':
        case ':':
        case '"':
        case '<':
        case '>':
        case '|':
            return false;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
        }
    }
    return true;
}

// The drive whose root is the longest one holding `host` (already canonical).
std::optional<unsigned> drive_holding(const DriveMap& map, const std::string& host) {
    // With C: at "/srv" and D: at "/srv/d", the host "/srv/d/x" goes to D: at depth 2 rather than
    // C: at depth 1. On equal depth the earlier letter stays, since only a greater depth replaces
    // it.
    std::optional<unsigned> best;
    size_t best_depth = 0;
    for (unsigned d = 0; d < drive_count; ++d) {
        const std::string& root = map.drives[d].root;
        if (root.empty() || !below(root, host)) {
            continue;
        }
        const size_t depth = split_host(root).size();
        if (!best || depth > best_depth) {
            best = d;
            best_depth = depth;
        }
    }
    return best;
}

// The DOS names of host components below a root: each as a directory
// search lists it.
std::string dos_components(std::string host, const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& part : parts) {
        // A name without an entry is upper-cased when it is a valid short name and shown as it is
        // otherwise.
        std::string shown = short_names::is_valid(part) ? short_names::upper(part) : part;
        for (const auto& entry : short_names::entries(host)) {
            if (entry.host_name == part) {
                shown = entry.short_name;
                break;
            }
        }
        path += "\\" + shown;
        // `host` follows the walk so that the next component is looked up in its own directory.
        host += "/" + part;
    }
    return path;
}

} // namespace

void map(char letter, const std::string& host_directory) {
    // Anything but a letter is ignored. Mapping replaces the drive and puts its current directory
    // back at its root.
    const char upper = short_names::upper(std::string(1, letter))[0];
    if (upper < 'A' || upper > 'Z') {
        return;
    }
    DriveMap& m = drive_map();
    std::lock_guard held(m.lock);
    m.drives[static_cast<unsigned>(upper - 'A')] = Drive{canonical(host_directory), {}};
}

// A start directory under no mapped drive (D: set elsewhere, the home
// directory not above it) leaves the current drive at D:, else C:, root.
void configure_from_environment() {
    {
        // Back to the power-on state first, so a second call starts from nothing.
        DriveMap& m = drive_map();
        std::lock_guard held(m.lock);
        for (Drive& d : m.drives) {
            d = Drive{};
        }
        m.current = 2;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char* value = std::getenv((std::string("DOS_DRIVE_") + letter).c_str());
        if (value != nullptr && *value != '\0') {
            map(letter, value);
        }
    }
    const std::string start = canonical(current_working_directory());
    DriveMap& m = drive_map();
    const char* home = std::getenv("HOME");
    // C: defaults to HOME and D: to the start directory, each only when its DOS_DRIVE_ variable
    // left it unmapped.
    if (m.drives[2].root.empty() && home != nullptr && *home != '\0') {
        map('C', home);
    }
    if (m.drives[3].root.empty()) {
        map('D', start);
    }
    std::lock_guard held(m.lock);
    if (const auto own = drive_holding(m, start)) {
        m.current = *own;
        // below cannot fail here, as drive_holding has just checked it.
        m.drives[*own].current_path = *below(m.drives[*own].root, start);
    } else {
        m.current = m.drives[3].root.empty() ? 2 : 3;
    }
}

int resolve(std::string_view dos_path, Resolved& out) {
    // An empty path and one over max_path_length are refused before the lock is taken.
    if (dos_path.empty() || dos_path.size() > max_path_length) {
        return dos_error::path_not_found;
    }
    DriveMap& m = drive_map();
    std::unique_lock held(m.lock);
    unsigned drive = m.current;
    if (dos_path.size() >= 2 && dos_path[1] == ':') {
        const char letter = short_names::upper(dos_path.substr(0, 1))[0];
        if (letter < 'A' || letter > 'Z') {
            return dos_error::invalid_drive;
        }
        drive = static_cast<unsigned>(letter - 'A');
        dos_path.remove_prefix(2);
    }
    const Drive& d = m.drives[drive];
    if (d.root.empty()) {
        return dos_error::invalid_drive;
    }
    std::vector<std::string> parts;
    // A path without a leading separator starts from the drive's current directory; one with it
    // starts from the root.
    if (dos_path.empty() || (dos_path[0] != '\\' && dos_path[0] != '/')) {
        parts = d.current_path;
    }
    const std::string root_dir = d.root;
    // The root is copied so that the walk below touches the file system without holding the lock.
    held.unlock();
    size_t start = 0;
    while (start <= dos_path.size()) {
        const size_t end = std::min(dos_path.find_first_of("\\/", start), dos_path.size());
        std::string_view part = dos_path.substr(start, end - start);
        start = end + 1;
        // "README." is README: a name's trailing dots stand for no extension.
        if (part.find_first_not_of('.') != std::string_view::npos) {
            // Parts made only of dots are left whole, so ".." still climbs and "..." fails in
            // valid_component.
            part = part.substr(0, part.find_last_not_of('.') + 1);
        }
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (parts.empty()) {
                return dos_error::path_not_found; // above the drive's root
            }
            parts.pop_back();
            continue;
        }
        if (!valid_component(part)) {
            return dos_error::path_not_found;
        }
        parts.emplace_back(part);
    }
    out.drive = drive;
    // The directories on the way usually have exactly the names given: one
    // look at the whole directory path then finds what the walk below would,
    // name by name. Otherwise (another case, an alias, a missing directory)
    // the walk finds it or says why not.
    std::string host = root_dir;
    host.reserve(root_dir.size() + dos_path.size() + 1);
    const auto append = [&host](const std::string& name) {
        if (host.back() != '/') {
            host += '/';
        }
        host += name;
    };
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        append(parts[i]);
    }
    // `first` indexes the last component, the only one looked up when the fast path holds.
    size_t first = parts.empty() ? 0 : parts.size() - 1;
    struct stat directory {}; // of `host`, for the look-up of the next name in it
    // For parts {GAMES, SAVE.DAT}, when "<root>/GAMES" is a directory only SAVE.DAT is looked up.
    // Otherwise the walk restarts at the root with every part. A missing root means the drive is
    // not ready.
    if (!is_directory(host, directory)) {
        if (!is_directory(root_dir, directory)) {
            return dos_error::drive_not_ready;
        }
        host = root_dir;
        first = 0;
    }
    // Stays true when there are no parts, since the root always exists here.
    out.exists = true;
    for (size_t i = first; i < parts.size(); ++i) {
        const auto found = short_names::find(host, directory, parts[i]);
        const bool last = i + 1 == parts.size();
        // A missing directory on the way fails; a missing last name is kept as given, with
        // `exists` false, for calls that create it.
        if (!found && !last) {
            return dos_error::path_not_found;
        }
        append(found ? *found : parts[i]);
        // This also refreshes `directory`, which the next look-up needs to describe the directory
        // it searches.
        if (!last && !is_directory(host, directory)) {
            return dos_error::path_not_found;
        }
        out.exists = found.has_value();
    }
    out.host = host;
    out.is_root = parts.empty();
    return 0;
}

unsigned drive_of(std::string_view dos_path) {
    // The letter is not checked against the map; a character that is not a letter falls back to
    // the current drive.
    if (dos_path.size() >= 2 && dos_path[1] == ':') {
        const char letter = short_names::upper(dos_path.substr(0, 1))[0];
        if (letter >= 'A' && letter <= 'Z') {
            return static_cast<unsigned>(letter - 'A');
        }
    }
    return current_drive();
}

unsigned current_drive() {
    std::lock_guard held(drive_map().lock);
    return drive_map().current;
}

bool set_current_drive(unsigned drive) {
    DriveMap& m = drive_map();
    std::lock_guard held(m.lock);
    if (drive >= drive_count || m.drives[drive].root.empty()) {
        return false;
    }
    m.current = drive;
    return true;
}

bool is_mapped(unsigned drive) {
    return drive < drive_count && !root(drive).empty();
}

std::string root(unsigned drive) {
    if (drive >= drive_count) {
        return {};
    }
    std::lock_guard held(drive_map().lock);
    return drive_map().drives[drive].root;
}

bool is_ready(unsigned drive) {
    // Ready means mapped with a root that is a directory now.
    return is_mapped(drive) && is_directory(root(drive));
}

void set_current_directory(const Resolved& directory) {
    DriveMap& m = drive_map();
    std::lock_guard held(m.lock);
    Drive& d = m.drives[directory.drive];
    // A host path outside the drive's root leaves the current directory as it was.
    if (auto parts = below(d.root, directory.host)) {
        d.current_path = std::move(*parts);
    }
}

std::string current_host_directory() {
    DriveMap& m = drive_map();
    std::lock_guard held(m.lock);
    const Drive& d = m.drives[m.current];
    std::string host = d.root;
    for (const std::string& part : d.current_path) {
        // Avoids a doubled slash when the root is "/": root "/" with {"a"} gives "/a".
        host += (host.back() == '/' ? "" : "/") + part;
    }
    return host;
}

std::vector<std::pair<char, std::string>> mappings() {
    DriveMap& m = drive_map();
    std::lock_guard held(m.lock);
    std::vector<std::pair<char, std::string>> result;
    for (unsigned d = 0; d < drive_count; ++d) {
        if (!m.drives[d].root.empty()) {
            result.emplace_back(static_cast<char>('A' + d), m.drives[d].root);
        }
    }
    return result;
}

std::optional<std::string> host_path(const std::string& dos_path) {
    Resolved resolved;
    // Any error from resolve gives nullopt, so callers cannot tell a bad path from a missing
    // drive.
    if (resolve(dos_path, resolved) != 0) {
        return std::nullopt;
    }
    return resolved.host;
}

std::optional<std::string> dos_path(const std::string& host_path) {
    const std::string host = canonical(host_path);
    DriveMap& m = drive_map();
    std::unique_lock held(m.lock);
    const auto drive = drive_holding(m, host);
    if (!drive) {
        return std::nullopt;
    }
    const std::string root_dir = m.drives[*drive].root;
    held.unlock();
    // below cannot fail, as drive_holding chose a root that holds `host`. A host equal to the root
    // gives an empty tail, shown as "\".
    const std::string tail = dos_components(root_dir, *below(root_dir, host));
    return std::string(1, static_cast<char>('A' + *drive)) + ":" + (tail.empty() ? "\\" : tail);
}

std::string program_path(const std::string& argv0) {
    const size_t slash = argv0.rfind('/');
    std::string name = slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
    // "./tool" becomes "tool.exe" before it gets its short name; "tool.com" keeps its own
    // extension.
    if (name.find('.') == std::string::npos) {
        name += ".exe";
    }
    const std::string shown = short_names::assign({name}).front().short_name;
    // A current directory outside every drive falls back to "C:\".
    const std::string directory = dos_path(current_host_directory()).value_or("C:\\");
    return directory + (directory.back() == '\\' ? "" : "\\") + shown;
}

} // namespace platform::drives

namespace platform {
template <> void Discard<drives::State>::operator()(drives::State* state) const {
    delete state;
}
} // namespace platform
