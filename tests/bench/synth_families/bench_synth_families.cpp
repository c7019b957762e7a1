// Figures for our own synthesisers, each in CPU time per second of audio:
//   the OPL3 card on the demo tune and on eighteen held voices, as a share
//   of one core;
//   the GUS patch card on the demo tune beside `wildmidi -o` rendering the
//   same file from the same freepats at the same rate, in turns, as a
//   ratio (ours / wildmidi's), with and without loading the patches.
#include "drivers/opl_synth.h"
#include "drivers/patch_synth.h"
#include "drivers/sequencer.h"
#include "tools/demo_tune.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned rate_hz = 22050;
constexpr uint32_t divisor = 17015; // the host's timer tick, about 70 a second
constexpr int rounds = 5;

double cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double children_cpu_s() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Plays `tune` through `synth` tick by tick as a card does; the seconds of
// audio made.
double play(const drivers::MidiTune& tune, drivers::Synth& synth) {
    drivers::Sequencer sequencer;
    sequencer.start(tune);
    std::vector<float> out(size_t{2} * 4096);
    double owed_frames = 0, audio_s = 0;
    while (sequencer.playing()) {
        sequencer.advance(divisor, synth);
        owed_frames += double(rate_hz) * divisor / drivers::timer_clock_hz;
        const auto frames = static_cast<size_t>(owed_frames);
        owed_frames -= double(frames);
        std::fill(out.begin(), out.begin() + long(2 * frames), 0.0f);
        synth.render(out.data(), frames);
        audio_s += double(frames) / rate_hz;
    }
    return audio_s;
}

void opl_cost(const drivers::MidiTune& tune) {
    double best = 1e9, audio_s = 0;
    for (int round = 0; round < rounds; ++round) {
        auto synth = drivers::make_opl_synth(rate_hz);
        const double start = cpu_s();
        audio_s = play(tune, *synth);
        best = std::min(best, cpu_s() - start);
    }
    std::printf("OPL3 card, demo tune (%.1f s) at %u Hz: %.4f s CPU, %.2f%% of one core\n", audio_s,
                rate_hz, best, 100 * best / audio_s);

    auto synth = drivers::make_opl_synth(rate_hz);
    synth->send({0, 0xC0, 48, 0});
    for (uint8_t note = 40; note < 58; ++note) {
        synth->send({0, 0x90, note, 90});
    }
    constexpr double held_s = 30;
    std::vector<float> out(size_t{2} * 256);
    const double start = cpu_s();
    for (size_t done = 0; done < size_t(held_s * rate_hz); done += 256) {
        synth->render(out.data(), 256);
    }
    const double took = cpu_s() - start;
    std::printf("OPL3 card, 18 voices held for %.0f s: %.4f s CPU, %.2f%% of one core\n", held_s,
                took, 100 * took / held_s);
}

// One run of wildmidi on `mid`, its CPU time; negative when it failed.
double wildmidi_run(const std::string& config, const std::string& mid, const std::string& wav) {
    const double before = children_cpu_s();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        const std::string rate = std::to_string(rate_hz);
        execlp("wildmidi", "wildmidi", "-c", config.c_str(), "-r", rate.c_str(), "-o", wav.c_str(),
               mid.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return children_cpu_s() - before;
}

void patch_cost(const std::vector<uint8_t>& bytes, const drivers::MidiTune& tune) {
    const auto config = drivers::find_patch_config();
    if (config.empty()) {
        std::printf("GUS patch card: no freepats configuration, skipped\n");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() /
                     ("bench_synth_families." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string mid = (dir / "tune.mid").string(), wav = (dir / "tune.wav").string();
    std::ofstream(mid, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    const std::string wildmidi_config = "/etc/wildmidi/wildmidi.cfg";

    double ours_render = 1e9, ours_load = 1e9, theirs = 1e9, audio_s = 0;
    for (int round = 0; round < rounds; ++round) {
        // A fresh load each round: the set is shared only while in use.
        double start = cpu_s();
        auto set = drivers::load_patch_set(config);
        ours_load = std::min(ours_load, cpu_s() - start);
        auto synth = drivers::make_patch_synth(set, rate_hz);
        start = cpu_s();
        audio_s = play(tune, *synth);
        ours_render = std::min(ours_render, cpu_s() - start);
        const double run = wildmidi_run(wildmidi_config, mid, wav);
        if (run < 0) {
            std::printf("GUS patch card: wildmidi did not run (install wildmidi)\n");
            std::filesystem::remove_all(dir);
            return;
        }
        theirs = std::min(theirs, run);
    }
    std::filesystem::remove_all(dir);
    std::printf(
        "GUS patch card, demo tune (%.1f s) at %u Hz: render %.4f s CPU (%.2f%% of one core), "
        "loading all patches %.4f s\n",
        audio_s, rate_hz, ours_render, 100 * ours_render / audio_s, ours_load);
    std::printf("wildmidi -o, same tune, rate and patches (loading the ones it needs included): "
                "%.4f s CPU\n",
                theirs);
    std::printf("ratio ours / wildmidi: %.2fx rendering, %.2fx with our load\n",
                ours_render / theirs, (ours_render + ours_load) / theirs);
}

} // namespace

int main() {
    // Each card on its own demo tune.
    const auto fm_bytes = tools::demo_tune(drivers::CardId::sound_blaster);
    const auto patch_bytes = tools::demo_tune(drivers::CardId::gravis_ultrasound);
    const auto fm_tune = drivers::read_midi_file(fm_bytes.data(), fm_bytes.size());
    const auto patch_tune = drivers::read_midi_file(patch_bytes.data(), patch_bytes.size());
    if (!fm_tune || !patch_tune) {
        std::printf("a demo tune does not read\n");
        return 1;
    }
    opl_cost(*fm_tune);
    patch_cost(patch_bytes, *patch_tune);
    return 0;
}
