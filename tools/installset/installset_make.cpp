// installset-make SRC OUT [--disk-size BYTES] [--tag NAME] [--template FILE]:
// an INSTALL.SET and its media from a product folder. Exit status 0, or 2
// with every problem on standard error.
#include "tools/installset/make.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int exit_made = 0;
constexpr int exit_failed = 2;

int Usage() {
    std::cerr << "usage: installset-make SRC OUT [--disk-size BYTES] [--tag NAME] "
                 "[--template FILE]\n";
    return exit_failed;
}

// A whole decimal number above 0.
bool ParseBytes(const std::string& text, uint64_t* bytes) {
    // At most 18 digits, which stays below 2^64, so stoull cannot overflow or throw. Signs, blanks
    // and zero are refused.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *bytes = std::stoull(text);
    return *bytes > 0;
}

} // namespace

int main(int argc, char** argv) {
    installset::MakeOptions options;
    std::string template_path;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        std::string value;
        const size_t equals = argument.find('=');
        // "--name=value" splits at the first '=', and the name is then matched like a separate
        // option. An unknown name reaches the dash check below.
        if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.erase(equals);
        } else if (argument == "--disk-size" || argument == "--tag" || argument == "--template") {
            // The value of a separate option is the next argument. If it is missing, the command
            // line is bad.
            if (i + 1 == argc) {
                return Usage();
            }
            value = argv[++i];
        }
        if (argument == "--help") {
            Usage();
            return exit_made;
        }
        if (argument == "--disk-size") {
            if (!ParseBytes(value, &options.disk_bytes)) {
                std::cerr << "installset-make: --disk-size takes a number of bytes\n";
                return exit_failed;
            }
        } else if (argument == "--tag") {
            options.tag = value;
        } else if (argument == "--template") {
            template_path = value;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return Usage();
        } else {
            positional.push_back(argument);
        }
    }
    // Exactly SRC and OUT are required.
    if (positional.size() != 2) {
        return Usage();
    }
    options.source = positional[0];
    options.out = positional[1];
    if (template_path.empty()) {
        options.template_name = "INSTALL.SET (built in)";
        options.template_text = std::string(installset::default_template);
    } else {
        std::ifstream in(template_path, std::ios::binary);
        std::stringstream text;
        // A file that cannot be opened inserts no characters and sets failbit, and so does an
        // empty file, so both are reported as unreadable.
        if (!(text << in.rdbuf())) {
            std::cerr << template_path << ": cannot be read\n";
            return exit_failed;
        }
        options.template_name = template_path;
        options.template_text = text.str();
    }
    // MakeInstallSet writes its problems to standard error itself, and its bool becomes the exit
    // status.
    return installset::MakeInstallSet(options, std::cerr) ? exit_made : exit_failed;
}
