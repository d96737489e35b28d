#pragma once
// The bots' play: seeded and always legal. A bot scores its hand (0 hopeless .. 1 the nuts) from
// its cards and the board, shakes the score a little with its own draw, and weighs it against
// the price of a call (the pot odds): it folds what the price does not pay for, checks or calls
// middling hands, raises good ones by a share of the pot it draws (half the pot to two and a half
// pots), bluffs now and then, and pushes all in with the best or when a raise would leave it
// nearly nothing. The same generator state gives the same decision.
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
    int64_t pot = 0;   // everything in the middle, this round's bets included
    int64_t stack = 0; // the bot's chips behind
};

class BotPolicy
{
public:
    // 0 weak, 1 middling, 2 strong (the bands of Score).
    static int Strength(const BotView& view);
    // The hand's worth, 0 to 1: before the flop from the two cards' ranks, pair and suit; after it
    // from the made hand's category and its top card; the three-card game's rank over 13.
    static double Score(const BotView& view);
    static ActionRequest Decide(const BotView& view, std::mt19937_64& generator);
};
} // namespace gameserver
