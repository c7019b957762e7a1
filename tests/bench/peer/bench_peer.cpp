// The programs beside their peers on this machine, in turns (ours, peer,
// ours, peer ...), each figure with its minimum and median and the ratio of
// the medians:
//   copy      installing 64 x 8 MiB and 1,000 x 4 KiB, Enter to the
//             completion panel, against `cp -r` of the same tree (and, for
//             the large files, a plain 64 KiB read/write loop), on tmpfs;
//   start     exec to the first full screen, against `whiptail --menu`;
//   memory    peak resident memory at the menu, against whiptail;
//   idle      CPU and wake-ups a second (every thread) of a program waiting
//             for a key in its menu, against whiptail and dialog;
//   tonebench CPU and wake-ups in its grid, idle and streaming a sample;
//   terminal  bytes and write() calls per update: a menu move against
//             whiptail's, a copy progress step against whiptail's gauge
//             (counted under strace, so in one run each, untimed).
// BENCH_ROUNDS sets the rounds (7 by default); BENCH_ONLY names the groups
// to run (menu, tonebench, copy, terminal; all by default).
#include "harness.h"
#include "sample_bytes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// ---- figures

struct Figure {
    std::string name;
    std::string unit;
    std::string peer_name;
    std::vector<double> ours;
    std::vector<double> peer;
};

double Min(std::vector<double> v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Print(const Figure& f) {
    printf("%-34s ours %9.3f / %9.3f %-5s", f.name.c_str(), Min(f.ours), Median(f.ours),
           f.unit.c_str());
    if (f.peer.empty()) {
        printf("\n");
        return;
    }
    const double peer = Median(f.peer);
    printf("  %-16s %9.3f / %9.3f", f.peer_name.c_str(), Min(f.peer), peer);
    if (peer > 0) {
        printf("  %6.2fx\n", Median(f.ours) / peer);
    } else {
        printf("  %6s\n", "-");
    }
}

// ---- one process, seen through /proc

// CPU time of each thread of `pid` so far, by thread id, from the
// scheduler's own nanosecond count.
std::map<std::string, double> ThreadCpu(int pid) {
    std::map<std::string, double> threads;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (stat >> ns) {
            threads[task.path().filename().string()] = static_cast<double>(ns) / 1e9;
        }
    }
    return threads;
}

// The CPU used between two readings: each thread's growth, a thread born
// meanwhile counted whole, one that ended meanwhile not at all.
double CpuBetween(const std::map<std::string, double>& before,
                  const std::map<std::string, double>& after) {
    double used = 0;
    for (const auto& [tid, seconds] : after) {
        const auto earlier = before.find(tid);
        used += seconds - (earlier == before.end() ? 0 : earlier->second);
    }
    return used;
}

// A field of /proc/<pid>/status or /proc/<pid>/io ("Name: value").
long long ProcField(const fs::path& file, const std::string& name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            return std::atoll(line.c_str() + name.size() + 1);
        }
    }
    return -1;
}

// Wake-ups so far: context switches of every thread, those it gave up
// (voluntary: it slept) and those taken from it.
long long WakeUps(int pid) {
    long long total = 0;
    std::error_code error;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        total += ProcField(task.path() / "status", "voluntary_ctxt_switches") +
                 ProcField(task.path() / "status", "nonvoluntary_ctxt_switches");
    }
    return total;
}

struct Usage {
    double core_percent;
    double wake_ups_per_second;
};

// Lets the program wait for `duration` while its screen is read.
Usage Watch(e2e::Terminal& term, int pid, Clock::duration duration) {
    const auto cpu = ThreadCpu(pid);
    const long long wakes = WakeUps(pid);
    const auto start = Clock::now();
    term.wait_until([&] { return Clock::now() - start >= duration; },
                    std::chrono::duration_cast<std::chrono::milliseconds>(duration) +
                        std::chrono::seconds(5));
    const double wall = Seconds(Clock::now() - start);
    return {100 * CpuBetween(cpu, ThreadCpu(pid)) / wall,
            static_cast<double>(WakeUps(pid) - wakes) / wall};
}

// Reads the program's output until it has been quiet for `quiet`.
void Settle(e2e::Terminal& term, std::chrono::milliseconds quiet = std::chrono::milliseconds(150)) {
    size_t seen = term.output().size();
    auto since = Clock::now();
    term.wait_until(
        [&] {
            if (term.output().size() != seen) {
                seen = term.output().size();
                since = Clock::now();
            }
            return Clock::now() - since >= quiet;
        },
        std::chrono::seconds(10));
}

long long PeakRssKiB(int pid) {
    return ProcField("/proc/" + std::to_string(pid) + "/status", "VmHWM");
}

long long WriteCalls(int pid) {
    return ProcField("/proc/" + std::to_string(pid) + "/io", "syscw");
}

bool Wait(e2e::Terminal& term, const char* text,
          std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    if (term.wait_for_text(text, deadline)) {
        return true;
    }
    fprintf(stderr, "did not see \"%s\":\n%s\n", text, term.dump().c_str());
    return false;
}

// ---- the installer and its test media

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

// Every text the installer's screens use, language 0.
std::string BaseScript() {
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
    const std::string blanks(60, ' ');
    for (const char* placeholder : {"15", "16", "17", "19"}) {
        script += std::string("MENUTEXT 0 ") + placeholder + " \"" + blanks + "\"\n";
    }
    return script;
}

// A CD folder: the installer, INSTALL.SET and SRC\<dir>\F<n>.DAT.
struct Media {
    fs::path cd;
    fs::path tree; // cd/SRC/<dir>: what cp -r copies
};

Media MakeMedia(const fs::path& root, const std::string& dir, int files, size_t size) {
    Media media{root / ("cd_" + dir), root / ("cd_" + dir) / "SRC" / dir};
    fs::create_directories(media.tree);
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 13 + (i >> 11));
    }
    std::string script = BaseScript() + "DIRECTORY \"" + dir + "\"\n";
    for (int i = 0; i < files; ++i) {
        const std::string name = "F" + std::to_string(i) + ".DAT";
        std::ofstream(media.tree / name, std::ios::binary) << bytes;
        script += "FILENAME 1 \"" + dir + "\\" + name + "\" " + std::to_string(size) + "\n";
    }
    std::ofstream(media.cd / "INSTALL.SET", std::ios::binary) << Dos(script);
    fs::copy_file(E2E_INSTALL, media.cd / "install", fs::copy_options::overwrite_existing);
    return media;
}

e2e::Launch Installer(const fs::path& cd, const fs::path& c) {
    e2e::Launch launch;
    launch.program = (cd / "install").string();
    launch.cwd = cd.string();
    launch.env = {
        {"DOS_DRIVE_C", c.string()}, {"DOS_DRIVE_D", cd.string()}, {"SDL_AUDIODRIVER", "dummy"}};
    return launch;
}

// Enter on the install item to the completion panel, in seconds; < 0 when
// the run failed.
double InstallSeconds(const Media& media, const fs::path& c) {
    fs::create_directories(c);
    e2e::Terminal term(Installer(media.cd, c));
    if (!Wait(term, "Deutsch")) {
        return -1;
    }
    term.press(e2e::Key::Escape);
    if (!Wait(term, "Install")) {
        return -1;
    }
    Settle(term, std::chrono::milliseconds(50));
    const auto start = Clock::now();
    term.press(e2e::Key::Enter);
    if (!Wait(term, "Complete", std::chrono::minutes(5))) {
        return -1;
    }
    const double seconds = Seconds(Clock::now() - start);
    term.press(e2e::Key::Enter);
    term.wait_exit(std::chrono::seconds(30));
    return seconds;
}

double CpSeconds(const fs::path& tree, const fs::path& target) {
    const std::string command = "cp -r '" + tree.string() + "' '" + target.string() + "'";
    const auto start = Clock::now();
    if (system(command.c_str()) != 0) {
        fprintf(stderr, "cp -r failed\n");
    }
    return Seconds(Clock::now() - start);
}

// The plainest copy there is: 64 KiB read, 64 KiB written.
double LoopSeconds(const fs::path& tree, const fs::path& target) {
    const auto start = Clock::now();
    fs::create_directories(target);
    std::vector<char> buffer(65536);
    for (const auto& entry : fs::directory_iterator(tree)) {
        const int in = open(entry.path().c_str(), O_RDONLY);
        const int out =
            open((target / entry.path().filename()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;) {
            if (write(out, buffer.data(), static_cast<size_t>(n)) != n) {
                break;
            }
        }
        close(in);
        close(out);
    }
    return Seconds(Clock::now() - start);
}

void CopyFigures(const fs::path& root, int rounds) {
    const Media big = MakeMedia(root, "BIG", 64, 8 << 20);
    const Media small = MakeMedia(root, "SMALL", 1000, 4096);
    Figure big_cp{"copy 64 x 8 MiB", "s", "cp -r", {}, {}};
    Figure big_loop{"copy 64 x 8 MiB", "s", "64 KiB loop", {}, {}};
    Figure small_cp{"copy 1,000 x 4 KiB", "s", "cp -r", {}, {}};
    const fs::path c = root / "c";
    const fs::path target = root / "peer_copy";
    for (int round = 0; round < rounds; ++round) {
        const double ours_big = InstallSeconds(big, c);
        fs::remove_all(c);
        const double cp_big = CpSeconds(big.tree, target);
        fs::remove_all(target);
        const double loop_big = LoopSeconds(big.tree, target);
        fs::remove_all(target);
        const double ours_small = InstallSeconds(small, c);
        fs::remove_all(c);
        const double cp_small = CpSeconds(small.tree, target);
        fs::remove_all(target);
        if (ours_big < 0 || ours_small < 0) {
            return;
        }
        big_cp.ours.push_back(ours_big);
        big_cp.peer.push_back(cp_big);
        big_loop.ours.push_back(ours_big);
        big_loop.peer.push_back(loop_big);
        small_cp.ours.push_back(ours_small);
        small_cp.peer.push_back(cp_small);
    }
    Print(big_cp);
    Print(big_loop);
    Print(small_cp);
    fs::remove_all(big.cd);
    fs::remove_all(small.cd);
}

// ---- menus: start-up, memory, idle, a move

struct MenuRound {
    double first_screen_ms = -1;
    double rss_mb = 0;
    Usage idle{};
    double move_bytes = 0;
    double move_writes = 0;
};

constexpr auto idle_time = std::chrono::seconds(2);

// Presses Down once in a waiting menu: the bytes and write() calls it took.
void MenuMove(e2e::Terminal& term, int pid, MenuRound& round) {
    Settle(term);
    const size_t bytes = term.output().size();
    const long long writes = WriteCalls(pid);
    term.press(e2e::Key::Down);
    Settle(term);
    round.move_bytes = static_cast<double>(term.output().size() - bytes);
    round.move_writes = static_cast<double>(WriteCalls(pid) - writes);
}

MenuRound OurMenu(const fs::path& cd, const fs::path& c) {
    MenuRound round;
    const auto start = Clock::now();
    e2e::Terminal term(Installer(cd, c));
    // The language menu's last line is its frame's bottom edge, under the
    // last item: a full screen has arrived once both are there.
    if (!term.wait_until([&] { return term.contains("Deutsch") && term.contains("\u2518"); })) {
        fprintf(stderr, "no language menu:\n%s\n", term.dump().c_str());
        return round;
    }
    round.first_screen_ms = Seconds(Clock::now() - start) * 1000;
    term.press(e2e::Key::Escape);
    if (!Wait(term, "Leave")) {
        return round;
    }
    Settle(term);
    round.rss_mb = static_cast<double>(PeakRssKiB(term.pid())) / 1024;
    round.idle = Watch(term, term.pid(), idle_time);
    MenuMove(term, term.pid(), round);
    term.press(e2e::Key::Escape);
    Wait(term, "Leave?");
    term.press(e2e::Key::Enter);
    term.wait_exit();
    return round;
}

e2e::Launch PeerMenu(const std::string& program) {
    e2e::Launch launch;
    launch.program = "/usr/bin/" + program;
    launch.args = {"--menu", "Choose the product's language", "12", "40", "2", "1", "English", "2",
                   "Deutsch"};
    return launch;
}

MenuRound PeerMenuRound(const std::string& program, const char* last_text) {
    MenuRound round;
    const auto start = Clock::now();
    e2e::Terminal term(PeerMenu(program));
    if (!Wait(term, last_text)) {
        return round;
    }
    round.first_screen_ms = Seconds(Clock::now() - start) * 1000;
    Settle(term);
    round.rss_mb = static_cast<double>(PeakRssKiB(term.pid())) / 1024;
    round.idle = Watch(term, term.pid(), idle_time);
    MenuMove(term, term.pid(), round);
    term.press(e2e::Key::Escape);
    term.wait_exit(std::chrono::seconds(5));
    return round;
}

void MenuFigures(const fs::path& root, int rounds) {
    const fs::path cd = root / "cd_menu";
    fs::create_directories(cd);
    std::ofstream(cd / "INSTALL.SET", std::ios::binary) << Dos(BaseScript());
    fs::copy_file(E2E_INSTALL, cd / "install", fs::copy_options::overwrite_existing);
    const fs::path c = root / "c_menu";
    fs::create_directories(c);
    Figure start{"exec to the first full screen", "ms", "whiptail", {}, {}};
    Figure rss{"peak RSS at the menu", "MB", "whiptail", {}, {}};
    Figure cpu_w{"menu waiting: CPU", "%core", "whiptail", {}, {}};
    Figure cpu_d{"menu waiting: CPU", "%core", "dialog", {}, {}};
    Figure wake_w{"menu waiting: wake-ups", "/s", "whiptail", {}, {}};
    Figure wake_d{"menu waiting: wake-ups", "/s", "dialog", {}, {}};
    Figure move_bytes{"menu move: terminal bytes", "B", "whiptail", {}, {}};
    Figure move_writes{"menu move: write() calls", "", "whiptail", {}, {}};
    for (int i = 0; i < rounds; ++i) {
        const MenuRound ours = OurMenu(cd, c);
        const MenuRound whiptail = PeerMenuRound("whiptail", "<Cancel>");
        const MenuRound dialog = PeerMenuRound("dialog", "Cancel");
        if (ours.first_screen_ms < 0 || whiptail.first_screen_ms < 0) {
            return;
        }
        start.ours.push_back(ours.first_screen_ms);
        start.peer.push_back(whiptail.first_screen_ms);
        rss.ours.push_back(ours.rss_mb);
        rss.peer.push_back(whiptail.rss_mb);
        cpu_w.ours.push_back(ours.idle.core_percent);
        cpu_w.peer.push_back(whiptail.idle.core_percent);
        cpu_d.ours.push_back(ours.idle.core_percent);
        cpu_d.peer.push_back(dialog.idle.core_percent);
        wake_w.ours.push_back(ours.idle.wake_ups_per_second);
        wake_w.peer.push_back(whiptail.idle.wake_ups_per_second);
        wake_d.ours.push_back(ours.idle.wake_ups_per_second);
        wake_d.peer.push_back(dialog.idle.wake_ups_per_second);
        move_bytes.ours.push_back(ours.move_bytes);
        move_bytes.peer.push_back(whiptail.move_bytes);
        move_writes.ours.push_back(ours.move_writes);
        move_writes.peer.push_back(whiptail.move_writes);
    }
    for (const Figure* f :
         {&start, &rss, &cpu_w, &cpu_d, &wake_w, &wake_d, &move_bytes, &move_writes}) {
        Print(*f);
    }
}

// ---- tonebench

void WriteLongSample(const fs::path& path, uint32_t size) {
    const std::vector<uint8_t> bytes = test_helpers::sample_file_bytes(size, 0, [](size_t i) {
        return static_cast<uint8_t>(128 + ((i / 50) % 2 == 0 ? 40 : -40));
    });
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
}

void TonebenchFigures(const fs::path& root, int rounds) {
    const fs::path dir = root / "player";
    fs::create_directories(dir);
    for (const auto& card : fs::directory_iterator(CARDS_DIR)) {
        fs::copy_file(card.path(), dir / card.path().filename());
    }
    WriteLongSample(dir / "LONG.U8", 22 + 30 * 22050);
    Figure idle_cpu{"tonebench grid, idle: CPU", "%core", "", {}, {}};
    Figure idle_wake{"tonebench grid, idle: wake-ups", "/s", "", {}, {}};
    Figure stream_cpu{"tonebench streaming: CPU", "%core", "", {}, {}};
    Figure stream_wake{"tonebench streaming: wake-ups", "/s", "", {}, {}};
    for (int i = 0; i < rounds; ++i) {
        e2e::Launch launch;
        launch.program = TONEBENCH;
        launch.cwd = dir.string();
        launch.env = {{"SDL_AUDIODRIVER", "dummy"}};
        e2e::Terminal term(launch);
        if (!Wait(term, "Select 1 - 6 :")) {
            return;
        }
        term.send("1\r");
        if (!Wait(term, "+ = pan right")) {
            return;
        }
        Settle(term);
        const Usage idle = Watch(term, term.pid(), idle_time);
        term.send(" ");
        Settle(term, std::chrono::milliseconds(50));
        const Usage streaming = Watch(term, term.pid(), idle_time);
        term.press(e2e::Key::Escape);
        term.wait_exit();
        idle_cpu.ours.push_back(idle.core_percent);
        idle_wake.ours.push_back(idle.wake_ups_per_second);
        stream_cpu.ours.push_back(streaming.core_percent);
        stream_wake.ours.push_back(streaming.wake_ups_per_second);
    }
    for (const Figure* f : {&idle_cpu, &idle_wake, &stream_cpu, &stream_wake}) {
        Print(*f);
    }
}

// ---- terminal bytes per update, counted under strace

// An update is a run of write() calls to the terminal with no other traced
// call between them. The median update's bytes and the mean writes per
// update. With `after` and `before`, only the updates between the one that
// shows `after` and the one that shows `before` count (the progress steps
// between the progress panel and the completion panel).
struct Updates {
    double median_bytes = 0;
    double writes_per_update = 0;
    size_t count = 0;
};

Updates ReadTrace(const fs::path& log, const std::string& after = {},
                  const std::string& before = {}) {
    std::ifstream in(log);
    std::vector<double> sizes;
    size_t writes = 0;
    bool in_update = false;
    bool counting = after.empty();
    for (std::string line; std::getline(in, line);) {
        const bool terminal_write = line.find("write(") != std::string::npos &&
                                    line.find("</dev/pts/") != std::string::npos;
        if (!terminal_write) {
            in_update = false;
            continue;
        }
        if (!before.empty() && line.find(before) != std::string::npos) {
            break;
        }
        if (!counting) {
            counting = line.find(after) != std::string::npos;
            continue;
        }
        const size_t equals = line.rfind("= ");
        const double n = equals == std::string::npos ? 0 : std::atof(line.c_str() + equals + 2);
        if (!in_update) {
            sizes.push_back(0);
        }
        sizes.back() += n;
        ++writes;
        in_update = true;
    }
    Updates updates;
    updates.count = sizes.size();
    if (!sizes.empty()) {
        updates.median_bytes = Median(sizes);
        updates.writes_per_update = static_cast<double>(writes) / static_cast<double>(sizes.size());
    }
    return updates;
}

e2e::Launch Traced(const fs::path& log, const std::vector<std::string>& command) {
    e2e::Launch launch;
    launch.program = "/usr/bin/strace";
    launch.args = {"-f", "-y",          "-qq", "-s",         "100000",
                   "-e", "signal=none", "-o",  log.string(), "--"};
    launch.args.insert(launch.args.end(), command.begin(), command.end());
    return launch;
}

void ProgressFigures(const fs::path& root) {
    // Ours: 32 files of 8 MiB, 4,096 progress steps (enough for a few dozen
    // updates at the copy's speed); the updates between the progress panel
    // and the completion panel are progress steps, folded by the display's
    // limit of about 70 updates a second.
    const Media media = MakeMedia(root, "STEP", 32, 8 << 20);
    const fs::path c = root / "c_step";
    fs::create_directories(c);
    const fs::path our_log = root / "ours.trace";
    {
        e2e::Launch launch = Traced(our_log, {(media.cd / "install").string()});
        const e2e::Launch installer = Installer(media.cd, c);
        launch.cwd = installer.cwd;
        launch.env = installer.env;
        e2e::Terminal term(launch);
        if (!Wait(term, "Deutsch")) {
            return;
        }
        term.press(e2e::Key::Escape);
        if (!Wait(term, "Install")) {
            return;
        }
        term.press(e2e::Key::Enter);
        if (!Wait(term, "Complete", std::chrono::minutes(2))) {
            return;
        }
        term.press(e2e::Key::Enter);
        term.wait_exit(std::chrono::seconds(30));
    }
    const fs::path peer_log = root / "whiptail.trace";
    {
        e2e::Launch launch;
        launch.program = "/bin/sh";
        launch.args = {"-c", "for i in $(seq 0 100); do echo $i; sleep 0.01; done | "
                             "strace -f -y -qq -s 0 -e signal=none -o '" +
                                 peer_log.string() + "' whiptail --gauge 'Copying' 8 60 0"};
        e2e::Terminal term(launch);
        term.wait_exit(std::chrono::seconds(60));
    }
    const Updates ours_all = ReadTrace(our_log);
    const Updates ours = ReadTrace(our_log, "Installing", "Complete");
    const Updates peer = ReadTrace(peer_log);
    printf("%-34s ours %9.1f B, %.2f write()s per update (%zu updates)\n",
           "progress step (median update)", ours.median_bytes, ours.writes_per_update, ours.count);
    printf("%-34s ours %9.1f B, %.2f write()s per update (%zu updates)\n",
           "whole run (median update)", ours_all.median_bytes, ours_all.writes_per_update,
           ours_all.count);
    printf("%-34s %-4s %9.1f B, %.2f write()s per update (%zu updates)\n", "", "whiptail --gauge",
           peer.median_bytes, peer.writes_per_update, peer.count);
    fs::remove_all(media.cd);
}

// A fresh tmpfs for the copies: /dev/shm where it is one, else one mounted
// here (root only).
fs::path TmpfsRoot(bool& mounted) {
    mounted = false;
    char shm[] = "/dev/shm/bench_peer_XXXXXX";
    if (mkdtemp(shm) != nullptr) {
        return shm;
    }
    char pattern[] = "/tmp/bench_peer_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return {};
    }
    if (mount("tmpfs", pattern, "tmpfs", 0, "size=3g") == 0) {
        mounted = true;
    } else {
        printf("no tmpfs (neither /dev/shm nor a mount): the copies run on %s\n", pattern);
    }
    return pattern;
}

} // namespace

int main() {
    int rounds = 7;
    if (const char* value = getenv("BENCH_ROUNDS")) {
        rounds = std::max(1, atoi(value));
    }
    for (const char* tool : {"/usr/bin/whiptail", "/usr/bin/dialog", "/usr/bin/strace"}) {
        if (access(tool, X_OK) != 0) {
            printf("%s is missing (tools/setup.sh installs it): its figures are skipped\n", tool);
        }
    }
    bool mounted = false;
    const fs::path root = TmpfsRoot(mounted);
    if (root.empty()) {
        return 1;
    }
    const std::string only = getenv("BENCH_ONLY") ? getenv("BENCH_ONLY") : "";
    const auto wanted = [&only](const char* group) {
        return only.empty() || only.find(group) != std::string::npos;
    };
    printf("%d rounds, taking turns; each figure: min / median, ratio of the medians\n", rounds);
    if (wanted("menu")) {
        MenuFigures(root, rounds);
    }
    if (wanted("tonebench")) {
        TonebenchFigures(root, rounds);
    }
    if (wanted("copy")) {
        CopyFigures(root, rounds);
    }
    if (wanted("terminal")) {
        ProgressFigures(root);
    }
    fs::remove_all(root / "c");
    if (mounted) {
        umount(root.c_str());
    }
    fs::remove_all(root);
    return 0;
}
