// installset-check on a 10,000-line INSTALL.SET whose 1,024 files lie on the
// media beside it. The budget is 50 ms a check.
#include "tools/installset/check.h"
#include "tools/installset/make.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int file_count = 1024;
constexpr int line_count = 10000;

// A product of 1,024 small files in 16 folders laid out by installset-make
// with the example CD's script, then padded to 10,000 lines with texts of
// languages 0 and 3 (which replace the template's own) and comments.
fs::path MakeMedia(const fs::path& root) {
    const fs::path product = root / "product";
    for (int i = 0; i < file_count; ++i) {
        char name[32];
        // File i goes to D<i % 16>/F<i in four digits>.DAT, so i = 37 gives D05/F0037.DAT; i = 0
        // and 1 become README.TXT and LIESMICH.TXT at the product root instead. Sizes run from 100
        // to 149 bytes by i % 50.
        std::snprintf(name, sizeof name, "D%02d/F%04d.DAT", i % 16, i);
        if (i == 0) {
            std::snprintf(name, sizeof name, "README.TXT");
        }
        if (i == 1) {
            std::snprintf(name, sizeof name, "LIESMICH.TXT");
        }
        fs::create_directories((product / name).parent_path());
        std::ofstream(product / name, std::ios::binary) << std::string(100 + i % 50, 'x');
    }
    std::istringstream lines{std::string(installset::default_template)};
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 is a prefix test, so template lines starting with RUNPROGRAM are
        // dropped.
        if (line.rfind("RUNPROGRAM", 0) != 0) {
            text += line + "\n";
        }
    }
    installset::MakeOptions options;
    options.source = product;
    options.out = root / "cd";
    options.template_name = "template";
    options.template_text = text;
    std::ostringstream errors;
    // A failed layout prints its errors and aborts, since there would be nothing to time.
    if (!installset::MakeInstallSet(options, errors)) {
        std::fputs(errors.str().c_str(), stderr);
        std::abort();
    }
    std::ifstream in(options.out / "INSTALL.SET", std::ios::binary);
    std::stringstream script;
    script << in.rdbuf();
    std::string padded = script.str();
    int lines_now = 0;
    // Counting '\n' gives the generated script's length in lines, so the padding brings it to
    // exactly 10,000.
    for (char c : padded) {
        lines_now += c == '\n';
    }
    for (int i = 0; lines_now < line_count; ++i, ++lines_now) {
        // Every third line (i % 3 == 2) is a REM; the others are MENUDETAIL with language 0 or 3
        // by i % 2 and index 60 + i % 60, so i = 4 gives MENUDETAIL 0 64 and i = 7 gives
        // MENUDETAIL 3 67.
        padded += i % 3 == 2 ? "REM padding\r\n"
                             : "MENUDETAIL " + std::to_string(i % 2 * 3) + " " +
                                   std::to_string(60 + i % 60) + " \"Help text number " +
                                   std::to_string(i) + "\"\r\n";
    }
    std::ofstream(options.out / "INSTALL.SET", std::ios::binary) << padded;
    return options.out;
}

void BM_CheckTenThousandLinesAndAThousandFiles(benchmark::State& state) {
    char pattern[] = "/tmp/bench_installset_XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path cd = MakeMedia(root);
    size_t problems = 0;
    // Each iteration checks the same media afresh; only the last report's problem count is kept
    // for the counter.
    for (auto _ : state) {
        const installset::CheckReport report = installset::CheckInstallSet(cd);
        problems = report.problems.size();
        benchmark::DoNotOptimize(problems);
    }
    state.counters["problems"] = static_cast<double>(problems);
    // budget_ms only records the 50 ms aim beside the result; nothing compares the time against
    // it.
    state.counters["budget_ms"] = 50;
    fs::remove_all(root);
}
BENCHMARK(BM_CheckTenThousandLinesAndAThousandFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
