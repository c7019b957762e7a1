/*
 * Keeps one process-wide recorder that a handler placed in front of each card fills, with a mutex
 * guarding it. record_driver_calls installs the handlers and opens the log. The handlers then
 * append calls or time position polls. driver_calls, position_polls and clear_driver_calls read or
 * reset what has been gathered. Handlers and readers share only the Recorder, so every access to
 * it takes its lock.
 */
#include "player_driver_log.h"

#include "drivers/card.h"
#include "platform/interrupts.h"
#include "tonebench/driver.h"

#include <chrono>
#include <cstdio>
#include <mutex>

namespace {

// State behind the lock: the noted calls in arrival order and the optional log. For position polls
// it keeps their count, the gaps between them, whether the previous poll fell inside a spool
// (spooling), and when that poll came (last_poll).
struct Recorder {
    std::mutex lock;
    std::vector<DriverCall> calls;
    FILE* log = nullptr;
    uint64_t polls = 0;
    std::vector<uint64_t> gaps_us;
    bool spooling = false;
    std::chrono::steady_clock::time_point last_poll;
};

// A function-local static, built on first use, so every handler and reader gets the same instance.
Recorder& recorder() {
    static Recorder instance;
    return instance;
}

} // namespace

std::string describe(const DriverCall& call) {
    char line[96];
    snprintf(line, sizeof line, "fn %d al %d bx %d cl %d ch %d cx %d -> %d", call.function, call.al,
             call.bx, call.cl, call.ch, call.cx, call.result);
    return line;
}

std::vector<platform::Registration> record_driver_calls(const std::string& log_path) {
    Recorder& r = recorder();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        // The log is opened at most once. A later call with another path keeps writing to the
        // first file, and an empty path opens none.
        if (r.log == nullptr && !log_path.empty()) {
            r.log = fopen(log_path.c_str(), "w");
        }
    }
    std::vector<platform::Registration> recording;
    for (const drivers::CardInfo& info : drivers::cards) {
        drivers::Card& card = drivers::card(info.id);
        const auto noting = [&card](platform::RealModeCall& call) {
            // The registers are copied before the card runs because the card writes its answer
            // into call.regs. The noted inputs come from this copy, and the result comes from the
            // updated AL.
            const REGS in = call.regs;
            card.call(call);
            const int function = in.h.ah;
            if (function == 3) {
                return;
            }
            Recorder& rec = recorder();
            std::lock_guard<std::mutex> hold(rec.lock);
            if (function == 22) {
                // Only polls made while a spool runs are timed against each
                // other: the spooler's, and a channel search in between.
                auto now = std::chrono::steady_clock::now();
                // A poll outside a spool ends the run, so the next spool's first poll starts
                // timing afresh and records no gap. A poll inside a spool adds a gap only when the
                // previous poll was inside one too.
                if (spool_state == 0) {
                    rec.spooling = false;
                } else if (rec.spooling) {
                    auto gap =
                        std::chrono::duration_cast<std::chrono::microseconds>(now - rec.last_poll);
                    rec.gaps_us.push_back(static_cast<uint64_t>(gap.count()));
                }
                if (spool_state != 0) {
                    rec.spooling = true;
                    rec.last_poll = now;
                    rec.polls++;
                }
                return;
            }
            DriverCall noted{function, in.h.al, in.w.bx, in.h.cl, in.h.ch, in.w.cx, call.regs.h.al};
            rec.calls.push_back(noted);
            if (rec.log != nullptr) {
                fprintf(rec.log, "%s\n", describe(noted).c_str());
                fflush(rec.log);
            }
        };
        recording.push_back(platform::register_real_mode_handler(info.signature, noting));
    }
    return recording;
}

std::vector<DriverCall> driver_calls() {
    std::lock_guard<std::mutex> hold(recorder().lock);
    return recorder().calls;
}

void clear_driver_calls() {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    r.calls.clear();
    r.polls = 0;
    r.gaps_us.clear();
    r.spooling = false;
}

PositionPolls position_polls() {
    std::lock_guard<std::mutex> hold(recorder().lock);
    return {recorder().polls, recorder().gaps_us};
}
