/*
 * Records each bank file a card could not load once, as one line for the user. The line is
 * appended to text kept here and also handed to the exit notes. One mutex guards both the set of
 * files already noted and that text.
 */
#include "missing_banks.h"

#include "platform/exit_notes.h"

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

} // namespace

void note_missing_bank(const CardInfo& card, const std::string& file, const std::string& package) {
    std::error_code error;
    // The check runs before the lock is taken. An error is caught in error_code and reported as a
    // missing file instead of throwing.
    const bool present = std::filesystem::exists(file, error);
    std::lock_guard guard(lock());
    // insert returns false for a file already noted, so a second card lacking it adds nothing.
    if (!noted_files().insert(file).second) {
        return;
    }
    // Card ids count from 0 but are shown from 1.
    std::string line = "Sound card " + std::to_string(static_cast<int>(card.id) + 1) + " (" +
                       std::string(card.title) + ") played no tunes: " + file +
                       (present ? " could not be loaded" : " is missing");
    if (!package.empty()) {
        line += "; the Debian package " + package + " installs it";
    }
    line += ".\n";
    lines() += line;
    platform::exit_notes::add(std::move(line));
}

std::string missing_banks_message() {
    std::lock_guard guard(lock());
    return lines();
}

} // namespace drivers
