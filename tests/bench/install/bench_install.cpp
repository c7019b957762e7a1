// Figures for the installer, measured on the real program in a
// pseudo-terminal:
//   1. installing 64 files of 8 MiB and 2,000 of 4 KiB against `cp -r` of the
//      same tree to the same file system (the aim: at most 1.2 times);
//   2. the bytes sent to the terminal per 64 KiB piece;
//   3. the time from start to the language menu with a 10,000-line script;
//   4. the CPU used while the main menu waits 10 seconds for a key (the aim:
//      under 1% of a core).
// BENCH_INSTALL_SCALE=n divides the file counts by n for a quick look.
#include "harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Converts any steady_clock interval to seconds as a double, so 1500 ms gives 1.5.
double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Turns each LF into CR LF, so "A\nB\n" becomes "A\r\nB\r\n"; a CR already standing before an LF
// is kept, which gives CR CR LF.
std::string Dos(const std::string& text) {
    std::string dos;
    for (char c : text) {
        if (c == '\n') {
            dos += '\r';
        }
        dos += c;
    }
    return dos;
}

// The texts the installer's screens need, language 0.
std::string BaseScript() {
    std::string blanks(60, ' ');
    std::string script = "SOURCEDIR \"\\SRC\\\"\nDESTDIR \"C:\\PROD\\\"\nDISKIDENTIFY \"DISK\"\n";
    const char* texts[][2] = {
        {"46", "Language"}, {"48", "English"}, {"49", "Deutsch"}, {"3", "Main"},
        {"7", "Install"},   {"6", "Dest"},     {"45", "Readme"},  {"1", "Leave"},
        {"2", "Leave?"},    {"4", "Yes"},      {"5", "No"},       {"14", "Installing"},
        {"20", "Failed"},   {"21", "x"},       {"22", "x"},       {"51", "x"},
        {"23", "Complete"}, {"41", "Copying"}, {"42", "File"},    {"43", "Total"},
        {"8", "Low"},       {"9", "x"},        {"10", "x"},       {"11", "Go on?"},
        {"12", "Go on"},    {"13", "Stop"},
    };
    for (auto& text : texts) {
        script += std::string("MENUTEXT 0 ") + text[0] + " \"" + text[1] + "\"\n";
    }
    // These four texts are 60 spaces each rather than words.
    for (const char* placeholder : {"15", "16", "17", "19"}) {
        script += std::string("MENUTEXT 0 ") + placeholder + " \"" + blanks + "\"\n";
    }
    return script;
}

// The tree: SRC\BIG\B<n>.DAT of 8 MiB and SRC\SMALL\S<n>.DAT of 4 KiB. A
// script lists at most 1024 files, so the tree is installed by several runs,
// each with its own INSTALL.SET, into the same destination.
struct Tree {
    fs::path source; // holds SRC/ and INSTALL.SET
    std::vector<std::string> scripts;
    unsigned pieces = 0;
};

Tree MakeTree(const fs::path& root, int big_files, int small_files) {
    Tree tree{root / "cd", {}, 0};
    fs::create_directories(tree.source / "SRC/BIG");
    fs::create_directories(tree.source / "SRC/SMALL");
    std::vector<std::string> entries;
    // One 8 MiB buffer is filled once and written to every big file, so all big files have the
    // same contents.
    std::string big(8 << 20, 0);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 13 + (i >> 11));
    }
    for (int i = 0; i < big_files; ++i) {
        std::ofstream(tree.source / ("SRC/BIG/B" + std::to_string(i) + ".DAT"), std::ios::binary)
            << big;
        entries.push_back("FILENAME 1 \"BIG\\B" + std::to_string(i) + ".DAT\" ?\n");
        // A big file counts as 128 pieces (8 MiB / 64 KiB) and a small one as one, so the full
        // tree gives 64 × 128 + 2,000 = 10,192 pieces.
        tree.pieces += 128;
    }
    std::string small(4096, 'x');
    for (int i = 0; i < small_files; ++i) {
        std::ofstream(tree.source / ("SRC/SMALL/S" + std::to_string(i) + ".DAT"), std::ios::binary)
            << small;
        entries.push_back("FILENAME 1 \"SMALL\\S" + std::to_string(i) + ".DAT\" 4096\n");
        tree.pieces += 1;
    }
    // Entries are cut into scripts of at most 1024, each with the shared texts and both DIRECTORY
    // lines in front; 2,064 entries give three scripts of 1024, 1024 and 16, and with
    // BENCH_INSTALL_SCALE=10 the 206 entries fit in one.
    for (size_t first = 0; first < entries.size(); first += 1024) {
        std::string script = BaseScript() + "DIRECTORY \"BIG\"\nDIRECTORY \"SMALL\"\n";
        for (size_t i = first; i < entries.size() && i < first + 1024; ++i) {
            script += entries[i];
        }
        tree.scripts.push_back(Dos(script));
    }
    return tree;
}

e2e::Launch Installer(const fs::path& cd, const fs::path& c) {
    // The installer binary is copied into the media folder on every launch; overwrite_existing
    // lets later launches replace the earlier copy instead of failing.
    fs::copy_file(E2E_INSTALL, cd / "install", fs::copy_options::overwrite_existing);
    e2e::Launch launch;
    launch.program = (cd / "install").string();
    launch.cwd = cd.string();
    // SDL_AUDIODRIVER=dummy selects SDL's dummy audio driver; the two DOS_DRIVE variables hand the
    // installer the paths c and cd.
    launch.env = {
        {"DOS_DRIVE_C", c.string()}, {"DOS_DRIVE_D", cd.string()}, {"SDL_AUDIODRIVER", "dummy"}};
    return launch;
}

bool Wait(e2e::Terminal& term, const char* text, std::chrono::milliseconds deadline) {
    if (term.wait_for_text(text, deadline)) {
        return true;
    }
    // On a timeout the screen's dump goes to stderr, so a failed run shows what was on it.
    fprintf(stderr, "did not see \"%s\":\n%s\n", text, term.dump().c_str());
    return false;
}

// One installer run from start to its end; adds the time from Enter to the
// completion message, the whole run's time and the terminal bytes sent
// while copying.
bool InstallRun(const fs::path& cd, const fs::path& c, double& copy_seconds, double& all_seconds,
                size_t& copy_bytes) {
    // The times and bytes are added to the caller's totals, not stored, so one round's several
    // runs (one per script) sum into one figure and the caller must zero them first.
    auto start = Clock::now();
    e2e::Terminal term(Installer(cd, c));
    if (!Wait(term, "Deutsch", std::chrono::seconds(60))) {
        return false;
    }
    // Escape leaves the language menu; "Install" then marks the main menu.
    term.press(e2e::Key::Escape);
    if (!Wait(term, "Install", std::chrono::seconds(60))) {
        return false;
    }
    // The output size is taken just before Enter, so only the bytes written between Enter and
    // "Complete" are counted.
    size_t bytes_before = term.output().size();
    auto copy_start = Clock::now();
    term.press(e2e::Key::Enter);
    if (!Wait(term, "Complete", std::chrono::minutes(10))) {
        return false;
    }
    copy_seconds += Seconds(Clock::now() - copy_start);
    copy_bytes += term.output().size() - bytes_before;
    term.press(e2e::Key::Enter);
    // The result of wait_exit is not checked; all_seconds includes the wait for the process to
    // end.
    term.wait_exit(std::chrono::seconds(60));
    all_seconds += Seconds(Clock::now() - start);
    return true;
}

// cp -r and the installer take turns, three times each, every one after a
// sync into a fresh directory, so neither pays for the other's write-back.
void CopyBenchmark(const fs::path& root, int scale) {
    Tree tree = MakeTree(root, 64 / scale, 2000 / scale);
    std::vector<double> cp_times, copy_times, all_times;
    size_t bytes = 0;
    for (int round = 0; round < 3; ++round) {
        fs::path cp_target = root / "cp_copy";
        std::string command =
            "cp -r '" + (tree.source / "SRC").string() + "' '" + cp_target.string() + "'";
        // sync flushes dirty pages before each timed copy, so an earlier copy's write-back does
        // not land in this one's time.
        sync();
        auto cp_start = Clock::now();
        if (system(command.c_str()) != 0) {
            fprintf(stderr, "cp -r failed\n");
        }
        cp_times.push_back(Seconds(Clock::now() - cp_start));
        fs::remove_all(cp_target);

        fs::path c = root / "c";
        fs::create_directories(c);
        sync();
        double copy_seconds = 0, all_seconds = 0;
        // bytes is zeroed each round, so the printed byte count is the last round's alone.
        bytes = 0;
        for (const std::string& script : tree.scripts) {
            // Each script in turn overwrites INSTALL.SET before its run; all runs of a round
            // install into the same c.
            std::ofstream(tree.source / "INSTALL.SET", std::ios::binary) << script;
            if (!InstallRun(tree.source, c, copy_seconds, all_seconds, bytes)) {
                // A failed run ends the benchmark with nothing printed.
                return;
            }
        }
        copy_times.push_back(copy_seconds);
        all_times.push_back(all_seconds);
        fs::remove_all(c);
    }
    std::sort(cp_times.begin(), cp_times.end());
    std::sort(copy_times.begin(), copy_times.end());
    std::sort(all_times.begin(), all_times.end());
    // After sorting three values, index 1 is the median and index 0 the fastest.
    double cp_median = cp_times[1];
    printf("copy: %u pieces of up to 64 KiB, %zu installer runs; medians of 3 rounds\n",
           tree.pieces, tree.scripts.size());
    printf("copy: cp -r                      %8.3f s  (fastest %.3f)\n", cp_median, cp_times[0]);
    printf("copy: install, Enter to complete %8.3f s  (%.2f x cp -r; fastest %.3f)\n",
           copy_times[1], copy_times[1] / cp_median, copy_times[0]);
    printf("copy: install, start to end      %8.3f s  (%.2f x cp -r)\n", all_times[1],
           all_times[1] / cp_median);
    // For example, 1,019,200 bytes over 10,192 pieces prints 100.0 bytes per piece.
    printf("terminal: %zu bytes during the copy, %.1f bytes per piece\n", bytes,
           static_cast<double>(bytes) / tree.pieces);
    fs::remove_all(tree.source);
}

void StartupBenchmark(const fs::path& root) {
    fs::path cd = root / "long";
    fs::create_directories(cd);
    std::string script = BaseScript();
    int lines = 0;
    // Newlines in the base script are counted so the padding starts from there and the total
    // reaches 10,000 lines.
    for (const char* p = script.c_str(); *p; ++p) {
        lines += *p == '\n';
    }
    for (int i = lines; i < 10000; ++i) {
        // Even i adds a MENUDETAIL line with index 60 + i % 60 (i = 30 gives MENUDETAIL 3 90), odd
        // i a REM line.
        script += (i % 2 ? "REM a comment line to make the script long\n"
                         : "MENUDETAIL 3 " + std::to_string(60 + i % 60) + " \"Detail $p line\"\n");
    }
    std::ofstream(cd / "INSTALL.SET", std::ios::binary) << Dos(script);
    fs::path c = root / "c_long";
    fs::create_directories(c);
    // Three launches, each printing its own time rather than a median.
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        e2e::Terminal term(Installer(cd, c));
        if (!Wait(term, "Deutsch", std::chrono::seconds(60))) {
            return;
        }
        printf("start-up: 10,000-line script to the language menu %.1f ms\n",
               Seconds(Clock::now() - start) * 1000);
        // Escape, Escape and Enter take the installer from the language menu past the main menu to
        // its "Leave?" question and answer it, so no installer is left running before the next
        // launch; these Wait results are not checked.
        term.press(e2e::Key::Escape);
        Wait(term, "Install", std::chrono::seconds(10));
        term.press(e2e::Key::Escape);
        Wait(term, "Leave?", std::chrono::seconds(10));
        term.press(e2e::Key::Enter);
        term.wait_exit();
    }
}

// CPU seconds (user + system) of process `pid` so far.
double ProcessCpu(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces or ')', so the last ')' is searched
    // and parsing starts after ") " at field 3; utime and stime are fields 14 and 15, in clock
    // ticks. An unreadable file gives empty text and -1.
    size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            utime = std::stoul(field);
        }
        if (i == 15) {
            stime = std::stoul(field);
        }
    }
    // Ticks are divided by sysconf(_SC_CLK_TCK), so the reading has a resolution of one tick.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The installer's process: our one child.
int ChildPid() {
    // The children file of the main thread lists the pids of its children; the first is read, and
    // -1 stays when the list is empty or the file cannot be read.
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    int pid = -1;
    children >> pid;
    return pid;
}

void IdleBenchmark(const fs::path& root) {
    fs::path cd = root / "idle";
    fs::create_directories(cd);
    std::ofstream(cd / "INSTALL.SET", std::ios::binary) << Dos(BaseScript());
    fs::path c = root / "c_idle";
    fs::create_directories(c);
    e2e::Terminal term(Installer(cd, c));
    if (!Wait(term, "Deutsch", std::chrono::seconds(60))) {
        return;
    }
    term.press(e2e::Key::Escape);
    if (!Wait(term, "Install", std::chrono::seconds(10))) {
        return;
    }
    // The pid is read once the main menu shows, so the measurement covers only the waiting menu.
    int pid = ChildPid();
    double before = ProcessCpu(pid);
    auto start = Clock::now();
    // The terminal is pumped every 100 ms for 10 s while the installer waits for a key; for
    // example 0.05 s of CPU over 10.0 s prints 0.50% of a core.
    while (Clock::now() - start < std::chrono::seconds(10)) {
        term.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    double cpu = ProcessCpu(pid) - before;
    double wall = Seconds(Clock::now() - start);
    printf("idle: main menu waiting %.1f s used %.3f s CPU (%.2f%% of a core)\n", wall, cpu,
           100 * cpu / wall);
    term.press(e2e::Key::Escape);
    Wait(term, "Leave?", std::chrono::seconds(10));
    term.press(e2e::Key::Enter);
    term.wait_exit();
}

} // namespace

int main() {
    int scale = 1;
    if (const char* value = getenv("BENCH_INSTALL_SCALE")) {
        // A non-numeric or zero value reads as 0 from atoi and is raised to 1, so the counts are
        // never divided by zero.
        scale = std::max(1, atoi(value));
    }
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory's path.
    char pattern[] = "/tmp/bench_install_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return 1;
    }
    fs::path root = pattern;
    // The order is start-up, idle, then copy; each uses its own folders under root, and root is
    // removed at the end.
    StartupBenchmark(root);
    IdleBenchmark(root);
    CopyBenchmark(root, scale);
    fs::remove_all(root);
    return 0;
}
