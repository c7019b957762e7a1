// tonebench in a pseudo-terminal with the null audio output:
//   - the CPU it uses while it waits in the grid for 10 seconds, and while
//     it streams a long sample from disk for 10 seconds (goal: under 3% of
//     a core, every thread of the process counted);
//   - the longest gap between two spooler polls while it streams (goal:
//     under 20 ms; a half of the ring lasts about 186 ms), from the probe,
//     the same program with a recorder in front of the sound card.
#include "harness.h"
#include "sample_bytes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

constexpr auto measure_time = std::chrono::seconds(10);

// User and system time of one task (/proc/<pid>/stat or
// /proc/<pid>/task/<tid>/stat), in seconds.
double cpu_seconds_of(const std::string& stat_path) {
    std::ifstream stat(stat_path);
    std::string line;
    if (!std::getline(stat, line)) {
        return 0;
    }
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int i = 3; i <= 13; i++) {
        fields >> field;
    }
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Every thread of process `pid`: its name and its CPU time so far.
std::map<std::string, double> thread_seconds(int pid) {
    std::map<std::string, double> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads[name + " (" + task.path().filename().string() + ")"] =
            cpu_seconds_of((task.path() / "stat").string());
    }
    return threads;
}

// Lets the program run for `duration` while the terminal keeps reading its
// output; prints each thread's share of a core and returns the whole
// process's.
double core_share(e2e::Terminal& term, int pid, steady_clock::duration duration) {
    const std::string process = "/proc/" + std::to_string(pid) + "/stat";
    const double cpu_before = cpu_seconds_of(process);
    const std::map<std::string, double> threads_before = thread_seconds(pid);
    const auto start = steady_clock::now();
    const auto end = start + duration;
    term.wait_until([&] { return steady_clock::now() >= end; },
                    std::chrono::duration_cast<std::chrono::milliseconds>(duration) +
                        std::chrono::seconds(1));
    const double wall = std::chrono::duration<double>(steady_clock::now() - start).count();
    for (const auto& [name, seconds] : thread_seconds(pid)) {
        const auto before = threads_before.find(name);
        const double used = seconds - (before == threads_before.end() ? 0 : before->second);
        printf("    thread %-24s %.2f%%\n", name.c_str(), used / wall * 100);
    }
    return (cpu_seconds_of(process) - cpu_before) / wall;
}

void write_long_sample(const std::string& path, uint32_t size) {
    const std::vector<uint8_t> bytes = test_helpers::sample_file_bytes(size, 0, [](size_t i) {
        return static_cast<uint8_t>(128 + ((i / 50) % 2 == 0 ? 40 : -40));
    });
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

e2e::Launch launch(const char* program, const std::string& dir, const std::string& log) {
    e2e::Launch launch;
    launch.program = program;
    launch.cwd = dir;
    launch.env = {{"SDL_AUDIODRIVER", "dummy"}, {"PLAYER_PROBE_LOG", log}};
    return launch;
}

// The machine's own wake-up delay: the longest of 20 ms sleeps over
// `duration`, for reading the gaps above (a loaded machine wakes late).
double longest_sleep_ms(steady_clock::duration duration) {
    double longest = 0;
    for (const auto end = steady_clock::now() + duration; steady_clock::now() < end;) {
        const auto start = steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        longest = std::max(
            longest,
            std::chrono::duration<double, std::milli>(steady_clock::now() - start).count());
    }
    return longest;
}

bool start_grid(e2e::Terminal& term) {
    if (!term.wait_for_text("Select 1 - 6 :")) {
        return false;
    }
    term.send("1\r");
    return term.wait_for_text("+ = pan right");
}

} // namespace

int main() {
    char pattern[] = "/tmp/bench_player_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    const std::string dir = pattern;
    for (const auto& card : fs::directory_iterator(CARDS_DIR)) {
        fs::copy_file(card.path(), dir + "/" + card.path().filename().string());
    }
    // 30 seconds of sound, far longer than one measurement.
    write_long_sample(dir + "/LONG.U8", 22 + 30 * 22050);
    const std::string log = dir + "/driver.log";

    {
        e2e::Terminal term(launch(TONEBENCH, dir, log));
        const int pid = term.pid();
        if (!start_grid(term) || pid < 0) {
            fprintf(stderr, "tonebench did not reach the grid:\n%s\n", term.dump().c_str());
            return 1;
        }
        printf("tonebench idle in the grid, by thread:\n");
        const double idle = core_share(term, pid, measure_time);
        term.send(" ");
        printf("tonebench streaming a sample, by thread:\n");
        const double streaming = core_share(term, pid, measure_time);
        term.press(e2e::Key::Escape);
        term.wait_exit();
        printf("tonebench idle in the grid:   %.2f%% of a core over 10 s (goal < 3%%)\n",
               idle * 100);
        printf("tonebench streaming a sample: %.2f%% of a core over 10 s (goal < 3%%)\n",
               streaming * 100);
        printf("  goal %s\n", idle < 0.03 && streaming < 0.03 ? "met" : "MISSED");
    }

    {
        e2e::Terminal term(launch(PLAYER_PROBE, dir, log));
        if (!start_grid(term)) {
            fprintf(stderr, "the probe did not reach the grid:\n%s\n", term.dump().c_str());
            return 1;
        }
        term.send(" ");
        const auto end = steady_clock::now() + measure_time;
        term.wait_until([&] { return steady_clock::now() >= end; }, std::chrono::seconds(11));
        term.press(e2e::Key::Escape);
        term.wait_exit();
        unsigned long long polls = 0;
        unsigned long long gap_us = 0;
        unsigned long long median_us = 0;
        unsigned long long p99_us = 0;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            sscanf(line.c_str(),
                   "polls %llu longest_gap_us %llu median_gap_us %llu p99_gap_us %llu", &polls,
                   &gap_us, &median_us, &p99_us);
        }
        printf("spooler polls while streaming: %llu in 10 s; gap between two: median %.2f ms, "
               "99th percentile %.2f ms, longest %.2f ms (goal < 20 ms)\n",
               polls, static_cast<double>(median_us) / 1000.0, static_cast<double>(p99_us) / 1000.0,
               static_cast<double>(gap_us) / 1000.0);
        printf("  goal %s\n", polls > 0 && gap_us < 20000 ? "met" : "MISSED");
        printf("for reference, a plain 20 ms sleep on this machine took up to %.2f ms (5 s)\n",
               longest_sleep_ms(std::chrono::seconds(5)));
    }

    fs::remove_all(dir);
    return 0;
}
