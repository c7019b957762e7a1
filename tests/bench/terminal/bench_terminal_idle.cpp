// CPU spent by a program that spins on kbhit() with nothing typed, and what
// kbhit() costs a loop that does real work between polls: the installer's
// copy loop, a 64 KiB piece read from one file and written to another, then
// the keyboard emptied. Standard input is a pipe that stays open and empty.
#include "platform/console.h"
#include "platform/machine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Microseconds per 64 KiB piece over `pieces` pieces, emptying the keyboard
// after each piece or not.
double copy_loop_us(int pieces, bool poll) {
    char from_name[] = "/tmp/bench_terminal_from_XXXXXX";
    char to_name[] = "/tmp/bench_terminal_to_XXXXXX";
    const int from = mkstemp(from_name);
    const int to = mkstemp(to_name);
    std::vector<char> piece(65536, 'x');
    for (int i = 0; i < 16; ++i) {
        if (write(from, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
            return -1;
        }
    }
    const auto start = steady::now();
    for (int i = 0; i < pieces; ++i) {
        if (i % 16 == 0) {
            lseek(from, 0, SEEK_SET);
            lseek(to, 0, SEEK_SET);
        }
        if (read(from, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size()) ||
            write(to, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
            return -1;
        }
        if (poll) {
            while (kbhit()) {
                getch();
            }
        }
    }
    const std::chrono::duration<double, std::micro> took = steady::now() - start;
    close(from);
    close(to);
    unlink(from_name);
    unlink(to_name);
    return took.count() / pieces;
}

} // namespace

int main() {
    int keys[2];
    if (pipe(keys) != 0) {
        std::perror("pipe");
        return 1;
    }
    dup2(keys[0], STDIN_FILENO);
    platform::Backends backends;
    backends.terminal = platform::Backends::Terminal::none;
    const platform::Machine machine{backends};

    const auto spin_for = std::chrono::seconds(10);
    const double cpu_before = cpu_seconds();
    const auto start = steady::now();
    long polls = 0;
    while (steady::now() - start < spin_for) {
        kbhit();
        ++polls;
    }
    const double wall = std::chrono::duration<double>(steady::now() - start).count();
    const double cpu = cpu_seconds() - cpu_before;
    std::printf("kbhit() spinning for %.1f s: %ld polls, CPU %.3f s = %.2f%% of a core\n", wall,
                polls, cpu, 100.0 * cpu / wall);

    const int pieces = 20000;
    const double without = copy_loop_us(pieces, false);
    const double with = copy_loop_us(pieces, true);
    std::printf("64 KiB copy loop: %.2f us a piece without polling, %.2f us emptying the "
                "keyboard after each\n",
                without, with);
    const bool ok = cpu / wall < 0.01;
    std::printf("spinning under 1%% of a core: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
