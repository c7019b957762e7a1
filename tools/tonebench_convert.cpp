// Converts an ordinary audio file into a sample file.
//
//   tonebench-convert INPUT OUTPUT [--loop SECONDS]
#include "convert.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

// Checks arguments as above and leaves reading, resampling and writing to convert_to_sample.
int main(int argc, char** argv) {
    // Usage errors exit with 2 and other failures with 1.
    if (argc != 3 && !(argc == 5 && std::string_view(argv[3]) == "--loop")) {
        std::fprintf(stderr, "usage: tonebench-convert INPUT OUTPUT [--loop SECONDS]\n");
        return 2;
    }
    std::optional<double> loop_s;
    if (argc == 5) {
        char* end = nullptr;
        const double value = std::strtod(argv[4], &end);
        // Rejects an empty value, trailing text, negatives and NaN.
        if (end == argv[4] || *end != '\0' || !(value >= 0)) {
            std::fprintf(stderr, "tonebench-convert: not a loop point in seconds: %s\n", argv[4]);
            return 1;
        }
        loop_s = value;
    }
    // An error message comes back only when the conversion fails; none means the output was
    // written.
    if (const auto error = tools::convert_to_sample(argv[1], argv[2], loop_s)) {
        std::fprintf(stderr, "tonebench-convert: %s\n", error->c_str());
        return 1;
    }
    return 0;
}
