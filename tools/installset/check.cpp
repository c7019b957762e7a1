/*
 * Runs the INSTALL.SET check and holds the helpers its separate checks share. CheckInstallSet
 * opens the script found in the folder, traces it with the installer's reader, and turns each
 * refusal into an error. It then decides whether the folder uses DISKn sub-folders and runs
 * CheckPaths, CheckTexts and CheckMedia in turn on one CheckContext, whose problem list becomes
 * the report. The context's helpers read the file list from the global install_settings, and
 * Format builds the messages.
 */
#include "tools/installset/check.h"

#include "install/script/settings.h"
#include "tools/installset/check_context.h"
#include "tools/installset/dos_name.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace fs = std::filesystem;

namespace installset {

// Measures with a first vsnprintf into no buffer, then prints into a string one byte longer for
// the terminating NUL and drops that byte. The arguments are copied with va_copy first, because a
// va_list cannot be reused once vsnprintf has consumed it. A negative length, which vsnprintf
// returns on failure, becomes an empty string.
std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.pop_back();
    return text;
}

void CheckContext::Error(unsigned long line, std::string message) {
    problems.push_back({line, Severity::error, std::move(message)});
}

void CheckContext::Warning(unsigned long line, std::string message) {
    problems.push_back({line, Severity::warning, std::move(message)});
}

// Sorting and then unique leaves each disk once, lowest first: files on disks 2, 1, 2 give {1, 2}.
std::vector<int> CheckContext::DisksUsed() const {
    std::vector<int> used;
    for (uint32_t i = 0; i < install_settings.file_count; ++i) {
        used.push_back(install_settings.files[i].disk);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    return used;
}

// Disk lists {1} and {} give false; {2} and {1, 2} give true.
bool CheckContext::AsksForDisks() const {
    const std::vector<int> used = DisksUsed();
    return used.size() > 1 || (used.size() == 1 && used[0] != 1);
}

// With source_dir TONEBNCH, this gives TONEBNCH/ in the single-folder layout and DISK2/TONEBNCH/
// for disk 2 in the DISKn layout. Empty parts are dropped.
std::string CheckContext::SourceShown(int disk) const {
    std::string shown = multi_disk_layout ? Format("DISK%d/", disk) : std::string();
    if (install_settings.source_dir != nullptr) {
        for (const std::string& part : PathParts(install_settings.source_dir)) {
            if (!part.empty()) {
                shown += part + "/";
            }
        }
    }
    return shown;
}

size_t CheckReport::Count(Severity severity) const {
    return static_cast<size_t>(
        std::count_if(problems.begin(), problems.end(),
                      [&](const Problem& p) { return p.severity == severity; }));
}

namespace {

// The installer's message without its line breaks and "ERROR : ".
std::string RefusalText(const std::string& message) {
    // Leading line breaks go first so the prefix test sees the start of the text. Example: a
    // message of two line breaks, ERROR : Disk full and a line break becomes Disk full.
    const size_t start = message.find_first_not_of('\n');
    std::string text = start == std::string::npos ? std::string() : message.substr(start);
    const std::string prefix = "ERROR : ";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        text.erase(0, prefix.size());
    }
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

} // namespace

CheckReport CheckInstallSet(const fs::path& dir) {
    CheckReport report;
    CheckContext context;
    context.dir = dir;
    const fs::path script = FindEntry(dir, "INSTALL.SET");
    const std::string name = script.empty() ? "INSTALL.SET" : script.filename().string();
    // A script in the current folder is named by itself alone.
    report.script = dir == "." || dir.empty() ? name : (dir / name).string();
    std::FILE* stream = script.empty() ? nullptr : std::fopen(script.c_str(), "rb");
    // With no script, the report has a single error of no line, and no other check runs.
    if (stream == nullptr) {
        report.problems.push_back({0, Severity::error, "Couldn't open INSTALL.SET"});
        return report;
    }
    context.trace = std::make_unique<ScriptTrace>();
    TraceInstallScriptFrom(stream, context.trace.get());
    std::fclose(stream);
    for (const ScriptRefusal& refusal : context.trace->refusals) {
        context.Error(refusal.line, RefusalText(refusal.message));
    }

    std::error_code error;
    const fs::path first_disk = FindEntry(dir, "DISK1");
    // The error_code overload keeps a failed status query from throwing; such a failure counts as
    // no DISK1 folder.
    context.multi_disk_layout = !first_disk.empty() && fs::is_directory(first_disk, error);

    CheckPaths(context);
    CheckTexts(context);
    CheckMedia(context);

    report.problems = std::move(context.problems);
    // By line, in the order found within a line; those of no line last.
    std::stable_sort(report.problems.begin(), report.problems.end(),
                     [](const Problem& a, const Problem& b) {
                         const unsigned long last = ~0UL;
                         return (a.line == 0 ? last : a.line) < (b.line == 0 ? last : b.line);
                     });
    return report;
}

} // namespace installset
