// Writes the six driver files into the directory given.
#include "drivers/driver_image.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_drivers DIRECTORY\n");
        // Exit codes: 2 for wrong usage, 1 for a file that cannot be written, 0 when all are
        // written.
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code error;
    // The error is not reported here; a directory that cannot be made shows up as the first write
    // failing.
    std::filesystem::create_directories(dir, error);
    for (const drivers::CardInfo& card : drivers::cards) {
        const auto image = drivers::build_image(card);
        const auto path = dir / std::string(card.file_name);
        // trunc replaces any older file of the same name whole.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        if (!out.flush()) {
            // The first failure ends the run; files already written stay in place.
            std::fprintf(stderr, "make_drivers: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
