#pragma once
// A plain hand ranking to check the fast one by: every five of the cards ranked by sorting
// and grouping, the best kept. Same value encoding as HandEvaluator.
#include "Tools/GameServer/Dealer/HandEvaluator.h"

namespace gameserver
{
class ReferenceEvaluator
{
public:
    static HandValue EvaluateFive(const Card cards[5]);
    // 5 to 7 cards: the best of every five among them (21 for seven).
    static HandValue Evaluate(const Card* cards, int count);
};
} // namespace gameserver
