// Writes the demo media into the directory given: the samples, and the demo
// tune of each card under its tune prefix (SBDEMO.SND, AWDEMO.SND, ...).
#include "demo_samples.h"
#include "demo_tune.h"
#include "drivers/card_table.h"
#include "sample_file.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_media DIRECTORY\n");
        // Exit codes: 2 for usage, 1 when a file cannot be written, 0 otherwise.
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code error;
    // A directory that cannot be made shows up as the first write below failing.
    std::filesystem::create_directories(dir, error);
    // Samples go through write_sample_file with their loop frame, while the tunes below are
    // written as raw bytes.
    for (const tools::DemoSample& sample : tools::demo_samples()) {
        if (!tools::write_sample_file((dir / sample.file_name).string(), sample.bytes,
                                      sample.loop_frame)) {
            std::fprintf(stderr, "make_media: cannot write %s\n", sample.file_name.c_str());
            return 1;
        }
    }
    for (const drivers::CardInfo& card : drivers::cards) {
        std::string name;
        // The tune prefix is upper-cased before "DEMO.SND" is added, so the whole name is upper
        // case.
        for (char c : card.tune_prefix) {
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        name += "DEMO.SND";
        // The first failure stops the run, and the files written so far stay in place.
        if (!write_file(dir / name, tools::demo_tune(card.id))) {
            std::fprintf(stderr, "make_media: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
