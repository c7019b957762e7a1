// What the checks share: the script as read, where its values came from,
// the media, and the list of problems found.
#pragma once

#include "install/script/install_script.h"
#include "tools/installset/check.h"
#include "tools/installset/media.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace installset {

struct CheckContext {
    std::filesystem::path dir;
    std::unique_ptr<ScriptTrace> trace;
    bool multi_disk_layout = false;  // dir holds DISK1, DISK2 ... folders
    std::map<int, MediaIndex> disks; // by disk number, those the files name
    std::vector<Problem> problems;

    void Error(unsigned long line, std::string message);
    void Warning(unsigned long line, std::string message);
    // The disks the file list uses, lowest first.
    std::vector<int> DisksUsed() const;
    // True when the installation asks for a disk: some file is not on disk 1,
    // the disk the installer starts from.
    bool AsksForDisks() const;
    // The path, relative to dir, under which the source folder of `disk` lies,
    // as the report shows it ("TONEBNCH/", "DISK2/TONEBNCH/").
    std::string SourceShown(int disk) const;
};

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

void CheckPaths(CheckContext& context);
void CheckTexts(CheckContext& context);
void CheckMedia(CheckContext& context);

} // namespace installset
