// Linked into a program, this object puts the six cards into the machine
// before main runs: each becomes the real-mode handler for the images that
// carry its signature, as a card's driver would be found in its slot, until
// the program ends.
#include "card.h"
#include "platform/interrupts.h"

#include <vector>

namespace {

struct Registrar {
    Registrar() {
        for (const drivers::CardInfo& info : drivers::cards) {
            drivers::Card& card = drivers::card(info.id);
            handlers.push_back(platform::register_real_mode_handler(
                info.signature, [&card](platform::RealModeCall& call) { card.call(call); }));
        }
    }

    std::vector<platform::Registration> handlers;
};

const Registrar registrar;

} // namespace
