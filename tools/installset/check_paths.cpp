// The names and paths of the script: source and destination, directories,
// files and the programs run after the installation.
#include "install/script/settings.h"
#include "install/ui/prompts.h"
#include "tools/installset/check_context.h"
#include "tools/installset/dos_name.h"

#include <cstring>
#include <map>
#include <set>

namespace installset {

namespace {

// Every path the installer builds is cut off at this many characters, and a
// path that does not fit cannot be opened or created.
constexpr size_t path_max = 143;
// The installer looks for disks 0 to 99.
constexpr int highest_disk = 99;

// The folder a DOS path lies in ("" for none), upper case.
std::string ParentOf(std::string_view path) {
    // Everything before the last separator of either kind, keyed by MediaKey just as
    // CheckDirectories and CheckFiles key their maps, so lookups match. For example "A\\B\\C.TXT"
    // gives the key of "A\\B", and "C.TXT" gives "".
    const size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? std::string() : MediaKey(path.substr(0, last));
}

// A missing SOURCEDIR is an error and ends the check. A missing outer backslash is only a warning,
// and the inner parts are still checked.
void CheckSourceDir(CheckContext& context) {
    const ScriptTrace& trace = *context.trace;
    const char* source_dir = install_settings.source_dir;
    if (source_dir == nullptr) {
        context.Error(0, "no SOURCEDIR line: the installer has no source path");
        return;
    }
    const size_t length = std::strlen(source_dir);
    // Testing length == 0 first keeps source_dir[length - 1] from reading before the string.
    if (length == 0 || source_dir[0] != '\\' || source_dir[length - 1] != '\\') {
        context.Warning(trace.source_dir_line,
                        Format("SOURCEDIR '%s' does not begin and end with a backslash; names "
                               "are joined to it as they stand",
                               source_dir));
    }
    bool valid = true;
    // Drops the first and last character, for example "\\DISK1\\" becomes "DISK1". With two
    // characters or fewer nothing is left, FirstBadPart is not called, and valid stays true.
    const std::string inner = length > 2 ? std::string(source_dir + 1, length - 2) : "";
    const std::string bad = inner.empty() ? "" : FirstBadPart(inner, &valid);
    if (!valid) {
        context.Error(trace.source_dir_line,
                      Format("SOURCEDIR '%s': '%s' is not an 8.3 name", source_dir, bad.c_str()));
    }
}

void CheckDestDir(CheckContext& context) {
    const char* dest_dir = install_settings.dest_dir;
    const unsigned long line = context.trace->dest_dir_line;
    // An empty DESTDIR is reported and returns before dest_dir[2] is read below.
    if (dest_dir[0] == '\0') {
        context.Error(line, "no DESTDIR: the destination path is empty");
        return;
    }
    // A ValidatePath result of 0 counts as failure. The short-circuit means dest_dir[2] is read
    // only after ValidatePath accepts the path, and the third character must be the backslash
    // after the drive colon, as in "C:\\GAME\\".
    if (ValidatePath(dest_dir) == 0 || dest_dir[2] != '\\') {
        context.Error(line, Format("DESTDIR '%s' is not a drive, a colon, a backslash and 8.3 "
                                   "names each ended by a backslash",
                                   dest_dir));
        return;
    }
    // Only a warning: the script's DESTDIR may be longer than what the destination prompt holds,
    // which is DEST_PATH_TYPED_MAX + 1 characters.
    if (std::strlen(dest_dir) > static_cast<size_t>(DEST_PATH_TYPED_MAX) + 1) {
        context.Warning(line, Format("DESTDIR '%s' has %zu characters; the destination prompt "
                                     "holds %d",
                                     dest_dir, std::strlen(dest_dir), DEST_PATH_TYPED_MAX + 1));
    }
}

// The destination path `dest_dir` + `name` must fit the installer's paths.
void CheckLength(CheckContext& context, unsigned long line, const char* name) {
    // Checks the destination length first. For example a DESTDIR of 8 characters plus a name of
    // 136 gives 144, which exceeds path_max 143.
    const size_t length = std::strlen(install_settings.dest_dir) + std::strlen(name);
    if (length > path_max) {
        context.Error(line, Format("destination path '%s%s' has %zu characters; the installer's "
                                   "paths hold %zu",
                                   install_settings.dest_dir, name, length, path_max));
    }
    // The source path is the drive letter and colon (2), SOURCEDIR, then the name. Without
    // SOURCEDIR the length is 0 and no source error is raised here, since CheckSourceDir reports
    // that case. Both errors can fire for one name.
    const char* source_dir = install_settings.source_dir;
    const size_t source =
        source_dir == nullptr ? 0 : 2 + std::strlen(source_dir) + std::strlen(name);
    if (source > path_max) {
        context.Error(line, Format("source path 'D:%s%s' has %zu characters; the installer's "
                                   "paths hold %zu",
                                   source_dir, name, source, path_max));
    }
}

// Directories are created in script order: a parent must come first.
void CheckDirectories(CheckContext& context, std::map<std::string, unsigned long>* created) {
    const InstallSettings& s = install_settings;
    // The first pass fills created with every directory before any is checked, so a parent listed
    // later is found and reported as out of order rather than missing. emplace keeps the first
    // line when a key repeats. Names that fail the 8.3 test are entered too.
    for (uint32_t i = 0; i < s.directory_count; ++i) {
        created->emplace(MediaKey(s.directories[i]), context.trace->directory_line[i]);
    }
    for (uint32_t i = 0; i < s.directory_count; ++i) {
        const char* name = s.directories[i];
        const unsigned long line = context.trace->directory_line[i];
        bool valid = true;
        const std::string bad = FirstBadPart(name, &valid);
        if (!valid) {
            context.Error(line,
                          Format("DIRECTORY '%s': '%s' is not an 8.3 name", name, bad.c_str()));
            // A bad name skips the length and parent checks, since its parts cannot be trusted to
            // split correctly.
            continue;
        }
        CheckLength(context, line, name);
        const std::string parent = ParentOf(name);
        if (parent.empty()) {
            continue;
        }
        const auto found = created->find(parent);
        if (found == created->end()) {
            context.Error(line, Format("DIRECTORY '%s' needs its parent '%s', which no DIRECTORY "
                                       "line creates",
                                       name, parent.c_str()));
        } else if (found->second > line) {
            context.Error(line, Format("DIRECTORY '%s' comes before its parent '%s' (line %lu)",
                                       name, parent.c_str(), found->second));
        }
    }
}

// Reads the created map that CheckDirectories fills, so it must run after it.
void CheckFiles(CheckContext& context, const std::map<std::string, unsigned long>& created) {
    const InstallSettings& s = install_settings;
    // Only a warning, and the loop below then simply does nothing.
    if (s.file_count == 0) {
        context.Warning(0, "no FILENAME lines: nothing is installed");
    }
    std::map<std::string, unsigned long> listed;
    for (uint32_t i = 0; i < s.file_count; ++i) {
        const FileEntry& file = s.files[i];
        const unsigned long line = context.trace->file_line[i];
        bool valid = true;
        const std::string bad = FirstBadPart(file.name, &valid);
        if (!valid) {
            context.Error(
                line, Format("file name '%s': '%s' is not an 8.3 name", file.name, bad.c_str()));
        }
        // A file with a bad name still gets the length, disk and duplicate checks. Only the parent
        // check below is skipped, through valid.
        CheckLength(context, line, file.name);
        if (file.disk > highest_disk) {
            context.Error(line, Format("file '%s' is on disk %d; the installer finds disks 0 to %d "
                                       "only",
                                       file.name, file.disk, highest_disk));
        }
        const std::string parent = ParentOf(file.name);
        if (valid && !parent.empty() && created.count(parent) == 0) {
            context.Error(line, Format("file '%s' lies in '%s', which no DIRECTORY line creates",
                                       file.name, parent.c_str()));
        }
        // Names with the same MediaKey count as one file. emplace keeps the first line, and the
        // warning cites that line.
        const auto [first, inserted] = listed.emplace(MediaKey(file.name), line);
        if (!inserted) {
            context.Warning(line, Format("file '%s' is listed again; line %lu lists it first",
                                         file.name, first->second));
        }
    }
}

// A program is started as DOS does: the name as given, then with .COM, .EXE
// and .BAT.
void CheckRunPrograms(CheckContext& context) {
    const InstallSettings& s = install_settings;
    // Keys of every installed file, compared against each RUNPROGRAM's key with the extensions
    // appended.
    std::set<std::string> installed;
    for (uint32_t i = 0; i < s.file_count; ++i) {
        installed.insert(MediaKey(s.files[i].name));
    }
    for (unsigned i = 0; i < s.run_program_count; ++i) {
        const std::string program = MediaKey(s.run_programs[i]);
        bool found = false;
        // For example "SETUP" matches an installed "SETUP.EXE". found || stops the lookups once
        // one matches.
        for (const char* extension : {"", ".COM", ".EXE", ".BAT"}) {
            found = found || installed.count(program + extension) != 0;
        }
        if (!found) {
            context.Warning(
                context.trace->run_program_line[i],
                Format("RUNPROGRAM '%s' is not among the installed files", s.run_programs[i]));
        }
    }
}

// The language menu offers languages 0 and 3; each needs its read-me file.
void CheckReadmeNames(CheckContext& context) {
    for (int language : {0, 3}) {
        // Only languages 0 and 3 are checked, since they are the ones the menu offers.
        if (install_settings.readme_file[language][0] == '\0') {
            context.Error(0, Format("no READMEFILE for language %d: its read-me item ends the "
                                    "installer",
                                    language));
        }
    }
}

} // namespace

void CheckPaths(CheckContext& context) {
    CheckSourceDir(context);
    CheckDestDir(context);
    // created is filled by CheckDirectories and then read by CheckFiles, so these two calls must
    // stay in this order.
    std::map<std::string, unsigned long> created;
    CheckDirectories(context, &created);
    CheckFiles(context, created);
    CheckRunPrograms(context);
    CheckReadmeNames(context);
}

} // namespace installset
