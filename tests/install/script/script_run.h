// Runs the INSTALL.SET reader on a script held in memory.
#pragma once

#include <string>

struct ScriptRun {
    int result;          // 0, or -1 when the script was refused
    std::string output;  // what the reader printed
    std::string message; // the fatal message when refused
};

// Resets the install settings, then reads `script` as the contents of
// INSTALL.SET (bytes as given: lines end with "\r\n" only where written).
ScriptRun ReadScript(const std::string& script);

// Joins lines with "\r\n" after each, as a DOS editor writes them.
std::string DosLines(std::initializer_list<std::string> lines);
