// tonebench with a recorder in front of its sound card: the same front end,
// host and cards, with every driver call the program makes written to the
// file that PLAYER_PROBE_LOG names. When the program has ended, the probe
// adds what it finds in text memory and how the spooler was polled:
//   screen <cells of the player's rows that are not a blank in attribute 7>
//   polls <position polls while streaming> longest_gap_us <us> median_gap_us <us>
//   p99_gap_us <us>
#include "platform/startup.h"
#include "player_driver_log.h"
#include "tonebench/tonebench.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* log_path = getenv("PLAYER_PROBE_LOG");
    const std::string log = log_path == nullptr ? "" : log_path;
    const std::vector<platform::Registration> recording = record_driver_calls(log);
    dos_startup(argc, argv);
    const int status = TonebenchMain();
    if (!log.empty()) {
        int marked = 0;
        for (int i = 0; i < (scry0 + scrh) * scrw; i++) {
            if (screen[std::ptrdiff_t{i} * 2] != ' ' || screen[std::ptrdiff_t{i} * 2 + 1] != 7) {
                marked++;
            }
        }
        PositionPolls polls = position_polls();
        std::vector<uint64_t>& gaps = polls.gaps_us;
        std::sort(gaps.begin(), gaps.end());
        auto at = [&gaps](double share) -> unsigned long long {
            return gaps.empty() ? 0 : gaps[static_cast<size_t>(share * double(gaps.size() - 1))];
        };
        if (FILE* out = fopen(log.c_str(), "a")) {
            fprintf(
                out,
                "screen %d\npolls %llu longest_gap_us %llu median_gap_us %llu p99_gap_us %llu\n",
                marked, static_cast<unsigned long long>(polls.count), at(1.0), at(0.5), at(0.99));
            fclose(out);
        }
    }
    return status;
}
