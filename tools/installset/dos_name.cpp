/*
 * Splits a relative DOS path at backslashes and slashes and tests each part against the 8.3 rules.
 * FirstBadPart runs PathParts, then IsShortName on each part in order and stops at the first
 * failure. IsShortName checks the base and the extension separately with the same character test.
 * UpperCase stands apart and touches only ASCII letters.
 */
#include "tools/installset/dos_name.h"

#include <cstring>

namespace installset {

namespace {

bool IsNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // The '\0' test is needed because strchr also finds the terminator, which would otherwise
    // count the null byte as a name character.
    return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool AllNameCharacters(std::string_view text) {
    for (char c : text) {
        if (!IsNameCharacter(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool IsShortName(std::string_view name) {
    // Only the first full stop splits the name, so in "A.B.C" the extension is "B.C", and the dot
    // in it fails the character test.
    const size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    if (base.empty() || base.size() > 8 || !AllNameCharacters(base)) {
        return false;
    }
    if (dot == std::string_view::npos) {
        return true;
    }
    const std::string_view extension = name.substr(dot + 1);
    return !extension.empty() && extension.size() <= 3 && AllNameCharacters(extension);
}

std::vector<std::string> PathParts(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find_first_of("\\/", start);
        // When no separator is left, end is npos and substr clamps to the rest of the path. A
        // leading, doubled or trailing separator yields an empty part, which IsShortName refuses.
        parts.emplace_back(path.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string FirstBadPart(std::string_view path, bool* valid) {
    for (const std::string& part : PathParts(path)) {
        if (!IsShortName(part)) {
            *valid = false;
            return part;
        }
    }
    *valid = true;
    return {};
}

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

} // namespace installset
