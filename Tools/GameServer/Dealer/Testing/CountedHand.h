// Test helper for the card games' rules: a hand by its cards' counts as a screen shows them (1 the
// ace, 2 to 10, 11 to 13 the faces), of mixed suits.
#pragma once

#include "Tools/GameServer/Dealer/Deck.h"

#include <vector>

namespace dealertesting
{
inline std::vector<gameserver::Card> CountedHand(const std::vector<int>& counts)
{
    std::vector<gameserver::Card> cards;
    int suit = 0;
    for (int n : counts)
        cards.push_back(gameserver::MakeCard(n == 1 ? 12 : n - 2, suit++ % 4));
    return cards;
}
} // namespace dealertesting
