#pragma once
// Hold'em hand values: up to seven cards to one ordered value (higher wins, equal splits) and
// the five cards that make it. Categories as the clients name them: 0 high card, 1 one pair,
// 2 two pair, 3 three of a kind, 4 straight, 5 flush, 6 full house, 7 four of a kind,
// 8 straight flush, 9 royal flush.
#include "Tools/GameServer/Dealer/Deck.h"

#include <cstdint>

namespace gameserver
{
enum HandCategory : int
{
    kHighCard = 0,
    kOnePair,
    kTwoPair,
    kThreeOfAKind,
    kStraight,
    kFlush,
    kFullHouse,
    kFourOfAKind,
    kStraightFlush,
    kRoyalFlush,
};

// category << 20, then five rank nibbles (0 the two ... 12 the ace), most significant first.
using HandValue = uint32_t;
inline constexpr int ValueCategory(HandValue v) { return int(v >> 20); }
HandValue PackHandValue(int category, const int ranks[5]);

class HandEvaluator
{
public:
    // 5 to 7 distinct cards.
    static HandValue Evaluate(const Card* cards, int count);
    // The value and its five cards, ordered as the value reads them (the groups first).
    static HandValue BestFive(const Card* cards, int count, Card best[5]);
};
} // namespace gameserver
