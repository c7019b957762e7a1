// The script against the media: every file on its disk with its size, each
// disk recognised by its tag file, the read-me files in place.
#include "install/script/script_line.h"
#include "install/script/settings.h"
#include "install/ui/menus.h"
#include "tools/installset/check_context.h"
#include "tools/installset/dos_name.h"

#include <cstdio>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace installset {

namespace {

// The installer's source folder on `disk`, or an empty path with the reason
// reported at `line`.
fs::path SourceFolder(CheckContext& context, int disk, unsigned long line) {
    // In the DISKn layout, each disk's root is its own folder; otherwise dir is disk 1 and no
    // other disk can be found. Either way, the source folder is then followed part by part from
    // that root. The empty path returned on failure marks the disk unusable for the later checks.
    fs::path root = context.dir;
    if (context.multi_disk_layout) {
        root = FindEntry(context.dir, Format("DISK%d", disk));
        if (root.empty()) {
            context.Error(line, Format("disk %d is not among the media: there is no folder DISK%d",
                                       disk, disk));
            return {};
        }
    } else if (disk != 1) {
        context.Error(
            line, Format("disk %d is not among the media: there is no folder DISK%d", disk, disk));
        return {};
    }
    std::vector<std::string> parts;
    if (install_settings.source_dir != nullptr) {
        parts = PathParts(install_settings.source_dir);
    }
    const fs::path folder = FindPath(root, parts);
    if (folder.empty()) {
        context.Error(line, Format("disk %d has no source folder (looked for %s)", disk,
                                   context.SourceShown(disk).c_str()));
    }
    return folder;
}

// A disk is recognised by the lowest numbered tag file it carries.
void CheckTags(CheckContext& context, int disk, const MediaIndex& media, unsigned long line) {
    // Tries the stem with each lower number first, starting from 0. If disk 3 carries the tag
    // files for disk 1 and disk 3, it is reported as taken for disk 1 and the search stops, so
    // each disk gets at most one tag error.
    const char* stem = install_settings.disk_identify;
    for (int lower = 0; lower < disk; ++lower) {
        if (media.Find(Format("%s%d", stem, lower)) != nullptr) {
            context.Error(line, Format("disk %d also carries the tag file '%s%d' and is taken for "
                                       "disk %d",
                                       disk, stem, lower, lower));
            return;
        }
    }
    if (media.Find(Format("%s%d", stem, disk)) == nullptr) {
        context.Error(line, Format("disk %d has no tag file (looked for %s%s%d)", disk,
                                   context.SourceShown(disk).c_str(), stem, disk));
    }
}

// The viewer shows the first 4,096 lines, each on one row of 80 columns, a
// tab moving to the next multiple of 8; it cuts what goes beyond.
void CheckReadmeText(CheckContext& context, const fs::path& path, int language,
                     unsigned long script_line) {
    // A file that cannot be opened is passed over silently; the caller has already found it as a
    // regular file.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return;
    }
    const char* name = install_settings.readme_file[language];
    char line[SCRIPT_LINE_SIZE];
    unsigned long number = 0;
    bool wide_reported = false;
    while (!std::feof(file) && !std::ferror(file)) {
        ReadScriptLine(line, file);
        ++number;
        unsigned columns = 0;
        for (const char* c = line; *c != '\0'; ++c) {
            // A tab moves to the next multiple of 8: from column 5 it goes to 8, and from column 8
            // to 16.
            columns = *c == '\t' ? (columns / 8 + 1) * 8 : columns + 1;
        }
        // Only the first line wider than 80 columns is reported, so a wide file gives a single
        // warning; counting lines still goes on to the end of the file.
        if (columns > 80 && !wide_reported) {
            context.Warning(script_line, Format("read-me file '%s' of language %d: line %lu is %u "
                                                "columns wide; the viewer shows 80",
                                                name, language, number, columns));
            wide_reported = true;
        }
    }
    std::fclose(file);
    // number counts every line read, and is compared with the viewer's line slots once the whole
    // file has been read.
    if (number > static_cast<unsigned long>(README_LINE_SLOTS)) {
        context.Warning(script_line, Format("read-me file '%s' of language %d has %lu lines; the "
                                            "viewer shows %d",
                                            name, language, number, README_LINE_SLOTS));
    }
}

// Turns a DOS path into the slash form the report uses: DATA\SOUND.BIN becomes DATA/SOUND.BIN.
std::string HostShown(const std::string& dos_name) {
    std::string shown = dos_name;
    for (char& c : shown) {
        if (c == '\\') {
            c = '/';
        }
    }
    return shown;
}

} // namespace

void CheckMedia(CheckContext& context) {
    const InstallSettings& s = install_settings;
    const ScriptTrace& trace = *context.trace;
    // Without a source folder, nothing on the media can be looked up.
    if (s.source_dir == nullptr) {
        return;
    }
    // emplace keeps the first entry for a key, so first_line and listed_on hold the line of the
    // first file per disk and per name, while disks_of gathers every disk each name is listed on.
    std::map<int, unsigned long> first_line; // of each disk's first file
    std::map<std::string, std::set<int>> disks_of;
    std::map<std::string, unsigned long> listed_on; // the first line listing a name
    for (uint32_t i = 0; i < s.file_count; ++i) {
        first_line.emplace(s.files[i].disk, trace.file_line[i]);
        disks_of[MediaKey(s.files[i].name)].insert(s.files[i].disk);
        listed_on.emplace(MediaKey(s.files[i].name), trace.file_line[i]);
    }
    // The read-me files are read from the disk in the drive, disk 1 when
    // the installer starts.
    if (first_line.count(1) == 0) {
        first_line.emplace(1, 0);
    }

    std::map<int, bool> usable;
    // Every disk in first_line is scanned, an unusable one from an empty path, so context.disks
    // has an entry for each. usable records whether its source folder was found.
    for (const auto& [disk, line] : first_line) {
        const fs::path folder = SourceFolder(context, disk, line);
        usable[disk] = !folder.empty();
        context.disks[disk] = MediaIndex::Scan(folder);
    }
    const bool asks_for_disks = context.AsksForDisks();
    for (const auto& [disk, line] : first_line) {
        if (usable[disk] && asks_for_disks && (disk != 1 || line != 0)) {
            CheckTags(context, disk, context.disks[disk], line);
        }
    }

    for (uint32_t i = 0; i < s.file_count; ++i) {
        const FileEntry& file = s.files[i];
        // Files on a disk whose folder was not found are skipped; that disk already has its error.
        if (!usable[file.disk]) {
            continue;
        }
        const MediaFile* found = context.disks[file.disk].Find(file.name);
        if (found == nullptr) {
            context.Error(trace.file_line[i],
                          Format("file '%s' is not on disk %d (looked for %s%s)", file.name,
                                 file.disk, context.SourceShown(file.disk).c_str(),
                                 HostShown(file.name).c_str()));
        } else if (!file.measure_size && found->size != file.size) {
            // A size is compared only when the script gives one rather than having it measured.
            context.Error(trace.file_line[i],
                          Format("file '%s' is %llu bytes on disk %d; the script says %lu",
                                 file.name, static_cast<unsigned long long>(found->size), file.disk,
                                 static_cast<unsigned long>(file.size)));
        }
    }

    // Only in the DISKn layout: a file the script lists, but on other disks, draws a warning at
    // the line first listing that name, naming the lowest disk the script gives it. Files the
    // script never lists are ignored.
    if (context.multi_disk_layout) {
        for (const auto& [disk, media] : context.disks) {
            for (const auto& [key, found] : media.files) {
                const auto listed = disks_of.find(key);
                if (listed == disks_of.end() || listed->second.count(disk) != 0) {
                    continue;
                }
                context.Warning(listed_on[key],
                                Format("DISK%d holds '%s', which the script puts on disk %d", disk,
                                       found.shown.c_str(), *listed->second.begin()));
            }
        }
    }

    // Read-me files are looked for only when disk 1's folder was found; languages with an empty
    // read-me name are skipped.
    if (usable[1]) {
        for (int language = 0; language < PRODUCT_LANGUAGE_COUNT; ++language) {
            const char* readme = s.readme_file[language];
            if (readme[0] == '\0') {
                continue;
            }
            // The read-me is only read: its name may climb out of the source
            // folder, so it is followed part by part rather than looked up.
            const fs::path found = FindPath(context.disks[1].folder, PathParts(readme));
            std::error_code error;
            // The error_code keeps a failed status query from throwing. A path that is missing or
            // not a regular file is an error; otherwise the file's text is checked.
            if (found.empty() || !fs::is_regular_file(found, error)) {
                context.Error(trace.readme_line[language],
                              Format("read-me file '%s' of language %d is not on disk 1 (looked "
                                     "for %s%s)",
                                     readme, language, context.SourceShown(1).c_str(),
                                     HostShown(readme).c_str()));
            } else {
                CheckReadmeText(context, found, language, trace.readme_line[language]);
            }
        }
    }
}

} // namespace installset
