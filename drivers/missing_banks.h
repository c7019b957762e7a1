// Bank files that a card could not load. The text screen is up while the
// cards run, so the user is told after the program ends (a note for the
// machine's end, exit_notes.h), once for each file.
#pragma once

#include "card_table.h"

#include <string>

namespace drivers {

void note_missing_bank(const CardInfo& card, const std::string& file, const std::string& package);

// One line for each file noted so far; empty when none.
std::string missing_banks_message();

} // namespace drivers
