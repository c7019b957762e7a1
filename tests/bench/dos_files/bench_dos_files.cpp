// DOS file services on a directory as large as the player's file table
// (2000 names, a quarter of them not 8.3): the directory search, opening a
// name in another case or through its alias, and copying a file in 64 KiB
// pieces through handles as the installer does.
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/machine.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds a scratch directory of 2000 small files plus an 8 MiB file, maps it as drive D and makes
// D current; the directory is removed when the object is destroyed.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dosbench.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        root_ = pattern;
        for (int i = 0; i < 2000; ++i) {
            // Every fourth name (500 in all) has spaces and so needs an alias with stem SAMPLE and
            // extension U8; the other 1500 are valid 8.3 names.
            const std::string name = i % 4 == 0 ? "sample number " + std::to_string(i) + ".u8"
                                                : "s" + std::to_string(i) + ".u8";
            std::ofstream(root_ / name) << name;
        }
        std::ofstream(root_ / "big.bin", std::ios::binary)
            << std::string(size_t{8} * 1024 * 1024, 'x');
        platform::drives::map('D', root_.string());
        // 4 is D, drives being counted from 1 for A.
        dos_setdrive(4, nullptr);
    }
    ~Scratch() { std::filesystem::remove_all(root_); }

  private:
    // Members are built before the constructor body runs, so the machine is up when the drive is
    // mapped.
    platform::Machine machine_{platform::Backends::for_tests()};
    std::filesystem::path root_;
};

// A function-local static: the directory is built once, by whichever benchmark runs first, before
// its timed loop.
Scratch& scratch() {
    static Scratch instance;
    return instance;
}

void FindAllSamples(benchmark::State& state) {
    scratch();
    for (auto _ : state) {
        find_t found{};
        int count = 0;
        for (int e = dos_findfirst("*.u8", 0, &found); e == 0; e = dos_findnext(&found)) {
            ++count;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(FindAllSamples)->Unit(benchmark::kMillisecond);

void OpenByOtherCase(benchmark::State& state) {
    scratch();
    for (auto _ : state) {
        uint16_t h = 0;
        // S1999.U8 differs from s1999.u8 only in case, so unless the host ignores case it is found
        // by the case-blind scan of the listing.
        if (dos_open("S1999.U8", DOS_O_RDONLY, &h) == 0) {
            dos_close(h);
        }
    }
}
BENCHMARK(OpenByOtherCase)->Unit(benchmark::kMicrosecond);

void OpenByAlias(benchmark::State& state) {
    scratch();
    for (auto _ : state) {
        uint16_t h = 0;
        // A '~' name with no host match makes find assign aliases for all 2000 names, hence the
        // millisecond unit.
        if (dos_open("SAMPLE~9.U8", DOS_O_RDONLY, &h) == 0) {
            dos_close(h);
        }
    }
}
BENCHMARK(OpenByAlias)->Unit(benchmark::kMillisecond);

void CopyIn64KiBPieces(benchmark::State& state) {
    scratch();
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        uint16_t in = 0;
        uint16_t out = 0;
        dos_open("BIG.BIN", DOS_O_RDONLY, &in);
        dos_creat("COPY.BIN", &out);
        unsigned got = 0;
        unsigned put = 0;
        while (dos_read(in, buffer.data(), 65536, &got) == 0 && got > 0) {
            dos_write(out, buffer.data(), got, &put);
        }
        dos_close(in);
        dos_close(out);
    }
    // 8 MiB per iteration, the size of BIG.BIN.
    state.SetBytesProcessed(state.iterations() * 8 * 1024 * 1024);
}
BENCHMARK(CopyIn64KiBPieces)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
