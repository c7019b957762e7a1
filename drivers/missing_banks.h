// Bank files that a card could not load. The text screen is up while the
// cards run, so the user is told after the program ends, once for each file.
#pragma once

#include "card_table.h"

#include <string>

namespace drivers {

void note_missing_bank(const CardInfo& card, const std::string& file, const std::string& package);

// One line for each file noted so far; empty when none.
std::string missing_banks_message();

// Writes the message to standard error when the program ends. Call before
// main, so that it runs after the terminal has been put back.
void tell_missing_banks_at_exit();

} // namespace drivers
