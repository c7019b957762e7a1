// A recorder in front of the six sound cards: each card's handler behind
// interrupt 0x66 is replaced by one that notes the call and hands it on to
// the card unchanged. The timer tick (function 3) is not noted; position
// polls (function 22) made while a spool runs are counted and the time
// between two is kept.
#pragma once

#include "platform/registration.h"

#include <cstdint>
#include <string>
#include <vector>

struct DriverCall {
    int function; // AH
    int al;
    int bx;
    int cl;
    int ch;
    int cx;
    int result; // AL as the card answered
};

struct PositionPolls {
    uint64_t count;
    std::vector<uint64_t> gaps_us; // steady clock, between two polls, in order
};

// Puts the recorder in front of every card while the handles last; calls are
// also written, one a line, to log_path when it is not empty. The cards'
// own registrations, replaced, do not come back when the handles end.
[[nodiscard]] std::vector<platform::Registration>
record_driver_calls(const std::string& log_path = "");
std::vector<DriverCall> driver_calls();
void clear_driver_calls();
PositionPolls position_polls();
// One line per call, as written to the log: "fn 24 al 0 bx 0 cl 74 ch 0 cx 74 -> 0".
std::string describe(const DriverCall& call);
