#pragma once
// The three-card game's hand ranks, as its screen ranks them: 13 three equal face cards,
// 12 three face cards, 11 three cards under ten adding up to ten, 10 points a multiple of ten,
// else the points mod 10 (1-9). A card counts its pips (the ace 1), faces 10. Equal ranks split.
#include "Tools/GameServer/Dealer/Deck.h"

namespace gameserver
{
class ThreeCardRules
{
public:
    // The card's rank as the screen counts it: the ace 1, 2..10, jack 11, queen 12, king 13.
    static int ScreenRank(Card c) { return CardRank(c) == 12 ? 1 : CardRank(c) + 2; }
    static int Rank(const Card* cards, int count);
};
} // namespace gameserver
