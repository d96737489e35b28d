// The banker table's rules the game server's tests play by: bets of 100 to 5000, buy-ins of 1000
// to 10000, 10 s to bet, half a second a bot's move, 4 s between hands.
#pragma once

#include "Tools/GameServer/Dealer/TableRules.h"

#include <cstdint>

namespace gameserver
{
inline TableRules BankerTestRules(int bots, uint64_t seed)
{
    TableRules rules;
    rules.kind = TableKind::Banker;
    rules.minBet = 100;
    rules.maxBet = 5000;
    rules.minBuyIn = 1000;
    rules.maxBuyIn = 10000;
    rules.turnMs = 10000;
    rules.botDelayMs = 500;
    rules.handPauseMs = 4000;
    rules.bots = bots;
    rules.seed = seed;
    return rules;
}
} // namespace gameserver
