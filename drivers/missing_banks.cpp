#include "missing_banks.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

namespace drivers {

namespace {

std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

// Keyed by file, so that two cards lacking one file tell it once.
std::set<std::string>& noted_files() {
    static std::set<std::string> files;
    return files;
}

std::string& lines() {
    static std::string text;
    return text;
}

void tell() {
    const std::string text = missing_banks_message();
    if (!text.empty()) {
        std::fputs(text.c_str(), stderr);
    }
}

} // namespace

void note_missing_bank(const CardInfo& card, const std::string& file, const std::string& package) {
    std::error_code error;
    const bool present = std::filesystem::exists(file, error);
    std::lock_guard guard(lock());
    if (!noted_files().insert(file).second) {
        return;
    }
    std::string line = "Sound card " + std::to_string(static_cast<int>(card.id) + 1) + " (" +
                       std::string(card.title) + ") played no tunes: " + file +
                       (present ? " could not be loaded" : " is missing");
    if (!package.empty()) {
        line += "; the Debian package " + package + " installs it";
    }
    lines() += line + ".\n";
}

std::string missing_banks_message() {
    std::lock_guard guard(lock());
    return lines();
}

void tell_missing_banks_at_exit() {
    // The notes are made before the exit handler is registered, so that they
    // are destroyed after it has run.
    lock();
    noted_files();
    lines();
    std::atexit(tell);
}

} // namespace drivers
