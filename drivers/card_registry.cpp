/*
 * Holds the six cards, built once on the first call in the order of cards and indexed by id.
 */
#include "card.h"

namespace drivers {

Card& card(CardId id) {
    static Card all[] = {Card(cards[0]), Card(cards[1]), Card(cards[2]),
                         Card(cards[3]), Card(cards[4]), Card(cards[5])};
    return all[static_cast<size_t>(id)];
}

} // namespace drivers
