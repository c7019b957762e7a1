// Each card's cost of rendering its demo tune, per second of audio, through
// the render tool's path (driver image, interrupt 0x66, timer tick, mix),
// and beside it, for the SoundFont cards, the peer command line on the same
// tune, SoundFont and rate: `fluidsynth -ni -F` (for the LAPC-1, the tune
// as the card's MT-32 map hands it on). Both are timed as CPU
// seconds, the best of three rounds:
//   with load    a first rendering: bank loaded, tune played
//   render only  ours: a second rendering, the card's synthesiser kept from
//                the first; fluidsynth's: its run less a run on an empty tune
#include "drivers/bank_files.h"
#include "drivers/midi_file.h"
#include "drivers/mt32_synth.h"
#include "platform/audio.h"
#include "tools/demo_tune.h"
#include "tools/render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

constexpr int rounds = 3;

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

// The fluidsynth command line matching a card's own settings.
struct Peer {
    drivers::CardId card;
    std::string soundfont;
    std::vector<std::string> options;
};

// CPU seconds of one fluidsynth run; negative when it failed.
double fluidsynth_run(const Peer& peer, const std::string& mid, const std::string& wav) {
    const std::string rate = std::to_string(platform::audio::mix_rate_hz);
    std::vector<std::string> args{"fluidsynth",        "-ni", "-q", "-F", wav, "-r", rate, "-o",
                                  "synth.polyphony=64"};
    args.insert(args.end(), peer.options.begin(), peer.options.end());
    args.push_back(peer.soundfont);
    args.push_back(mid);
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const double before = children_cpu_s();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp("fluidsynth", argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return children_cpu_s() - before;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out.flush());
}

// A format 0 file of `messages` (at 960 ticks a second), ending at
// `length_s`.
std::vector<uint8_t> file_of(const std::vector<drivers::MidiMessage>& messages, double length_s) {
    std::vector<uint8_t> events;
    long now = 0;
    const auto delta = [&](double time_s) {
        const long tick = std::lround(time_s * 960);
        auto v = static_cast<uint32_t>(std::max(0L, tick - now));
        now = std::max(now, tick);
        uint8_t buf[4];
        int n = 0;
        buf[n++] = v & 0x7F;
        while (v >>= 7) {
            buf[n++] = uint8_t(0x80 | (v & 0x7F));
        }
        while (n > 0) {
            events.push_back(buf[--n]);
        }
    };
    for (const drivers::MidiMessage& m : messages) {
        delta(m.time_s);
        events.push_back(m.status);
        events.push_back(m.data1);
        const uint8_t kind = m.status & 0xF0;
        if (kind != 0xC0 && kind != 0xD0) {
            events.push_back(m.data2);
        }
    }
    delta(length_s);
    events.insert(events.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> file{'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                              0,   0,   1,   0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<uint32_t>(events.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(uint8_t(size >> shift));
    }
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

// What the LAPC-1 hands FluidSynth for an MT-32 tune, as a file: the
// fluidsynth command line plays the same General MIDI messages.
std::vector<uint8_t> as_general_midi(const drivers::MidiTune& tune) {
    std::vector<drivers::MidiMessage> messages = drivers::mt32_power_on();
    for (const drivers::MidiMessage& m : tune.messages) {
        if (const auto gm = drivers::mt32_to_general_midi(m)) {
            messages.push_back(*gm);
        }
    }
    return file_of(messages, tune.length_s);
}

// A tune of no notes: what fluidsynth spends on starting and loading.
std::vector<uint8_t> empty_tune() {
    return {'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0x01,
            0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00};
}

} // namespace

int main() {
    const std::vector<Peer> peers = {
        {drivers::CardId::awe32, drivers::timgm6mb.path, {"-g", "0.4", "-R", "1", "-C", "1"}},
        {drivers::CardId::sound_canvas,
         drivers::musescore_general.path,
         {"-g", "0.66", "-R", "1", "-C", "1", "-o", "synth.midi-bank-select=gs"}},
        {drivers::CardId::lapc, drivers::fluid_r3_gm.path, {"-g", "0.4", "-R", "1", "-C", "0"}},
        {drivers::CardId::general_midi,
         drivers::fluid_r3_gm.path,
         {"-g", "0.4", "-R", "1", "-C", "0"}},
    };
    // NOLINTNEXTLINE(concurrency-mt-unsafe): set before any thread of ours starts
    unsetenv("TONEBENCH_MIDI_OUT");
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tonebench-bench-cards-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string wav = (dir / "out.wav").string();
    const std::string empty_mid = (dir / "empty.mid").string();
    write_file(empty_mid, empty_tune());

    std::printf("%-18s %7s %10s %10s %9s | %10s %10s %9s | %6s %6s\n", "card", "audio s",
                "ours+load", "ours", "% core", "fs+load", "fs", "% core", "x+load", "x");
    for (const drivers::CardInfo& card : drivers::cards) {
        const auto bytes = tools::demo_tune(card.id);
        const auto tune = drivers::read_midi_file(bytes.data(), bytes.size());
        const double audio_s = tune->length_s;
        double with_load = 1e9, render_only = 1e9;
        for (int r = 0; r < rounds; ++r) {
            // A card other than this one in between, so that the first
            // rendering loads its bank again.
            tools::render_tune(drivers::cards[card.id == drivers::CardId::sound_blaster ? 1 : 0],
                               empty_tune());
            double start = cpu_s();
            tools::render_tune(card, bytes);
            with_load = std::min(with_load, cpu_s() - start);
            start = cpu_s();
            tools::render_tune(card, bytes);
            render_only = std::min(render_only, cpu_s() - start);
        }
        std::printf("%-18s %7.1f %10.3f %10.3f %9.2f |", std::string(card.title).c_str(), audio_s,
                    with_load, render_only, 100 * render_only / audio_s);
        const auto peer = std::find_if(peers.begin(), peers.end(),
                                       [&](const Peer& p) { return p.card == card.id; });
        if (peer == peers.end()) {
            std::printf(" %10s %10s %9s | %6s %6s\n", "-", "-", "-", "-", "-");
            continue;
        }
        const std::string mid = (dir / "tune.mid").string();
        write_file(mid, card.id == drivers::CardId::lapc ? as_general_midi(*tune) : bytes);
        double total = 1e9, load = 1e9;
        for (int r = 0; r < rounds; ++r) {
            total = std::min(total, fluidsynth_run(*peer, mid, wav));
            load = std::min(load, fluidsynth_run(*peer, empty_mid, wav));
        }
        if (total < 0 || load < 0) {
            std::printf(" fluidsynth did not run\n");
            continue;
        }
        const double peer_render = std::max(1e-6, total - load);
        std::printf(" %10.3f %10.3f %9.2f | %6.2f %6.2f\n", total, peer_render,
                    100 * peer_render / audio_s, with_load / total, render_only / peer_render);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
