// installset-check: every problem of an INSTALL.SET and the media beside it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace installset {

enum class Severity { error, warning };

// One problem: the script line it belongs to (0 when it belongs to none, such
// as a text that no line gives) and its message, in the script's own bytes.
struct Problem {
    unsigned long line;
    Severity severity;
    std::string message;
};

struct CheckReport {
    std::string script;            // the script as the report names it, e.g. "cd/INSTALL.SET"
    std::vector<Problem> problems; // by line; those of no line last

    size_t Count(Severity severity) const;
};

// Reads `dir`/INSTALL.SET (any case) with the installer's own reader and
// checks it against the menus and panels it feeds and the media in `dir`:
// `dir` is disk 1, or, when it holds a folder DISK1, each DISKn folder is
// disk n.
CheckReport CheckInstallSet(const std::filesystem::path& dir);

// "INSTALL.SET:12: error: ..." lines, one per problem, in UTF-8.
void WriteCompilerForm(const CheckReport& report, std::ostream& out);
// One JSON object: script, errors, warnings and problems (line, severity,
// message), in UTF-8.
void WriteJson(const CheckReport& report, std::ostream& out);

// The script's bytes (code page 437) as UTF-8.
std::string Utf8FromCp437(std::string_view text);

} // namespace installset
