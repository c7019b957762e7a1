// installset-check [--strict] [--format=text|json] [DIR]: checks DIR's
// INSTALL.SET and media. Exit status 0 clean (or warnings only), 1 warnings
// only with --strict, 2 errors or a bad command line.
#include "tools/installset/check.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int exit_clean = 0;
constexpr int exit_warnings = 1;
constexpr int exit_errors = 2;

int Usage() {
    std::cerr << "usage: installset-check [--strict] [--format=text|json] [DIR]\n";
    return exit_errors;
}

} // namespace

int main(int argc, char** argv) {
    bool strict = false;
    bool json = false;
    const char* dir = nullptr;
    // Options may come in any order. Each later --format overrides an earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--strict") {
            strict = true;
        } else if (argument == "--format=json") {
            json = true;
        } else if (argument == "--format=text") {
            json = false;
        } else if (argument == "--help") {
            // The usage goes to standard error, yet --help itself succeeds.
            Usage();
            return exit_clean;
        } else if ((argument.size() > 1 && argument[0] == '-') || dir != nullptr) {
            return Usage();
        } else {
            dir = argv[i];
        }
    }
    const installset::CheckReport report = installset::CheckInstallSet(dir == nullptr ? "." : dir);
    if (json) {
        installset::WriteJson(report, std::cout);
    } else {
        installset::WriteCompilerForm(report, std::cout);
    }
    // Errors give status 2 whatever --strict says. Warnings change the status only with --strict.
    if (report.Count(installset::Severity::error) > 0) {
        return exit_errors;
    }
    if (strict && report.Count(installset::Severity::warning) > 0) {
        return exit_warnings;
    }
    return exit_clean;
}
