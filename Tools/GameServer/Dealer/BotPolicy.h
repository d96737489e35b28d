#pragma once
// The bots' play: seeded, simple and always legal. Weak hands fold to big bets, strong ones
// now and then make the smallest raise, everything else checks or calls.
#include "Tools/GameServer/Dealer/HoldemRules.h"
#include "Tools/GameServer/Dealer/Deck.h"

#include <random>
#include <vector>

namespace gameserver
{
struct BotView
{
    bool threeCard = false;
    std::vector<Card> hole;
    std::vector<Card> board;
    ActionOptions options;
    int64_t pot = 0;         // everything in the middle, this round's bets included
};

class BotPolicy
{
public:
    // 0 weak, 1 middling, 2 strong.
    static int Strength(const BotView& view);
    static ActionRequest Decide(const BotView& view, std::mt19937_64& generator);
};
} // namespace gameserver
