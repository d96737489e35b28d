#include "Tools/GameServer/Dealer/BankerRules.h"

#include <algorithm>

namespace gameserver
{
int32_t BankerRules::TableCard(Card card)
{
    // The dealer's rank 0 is the Two; the Eight is rank 6.
    const int rank = CardRank(card);
    if (card >= kDeckSize || rank > 6)
        return kNoCard;
    return int32_t(rank * 4 + CardSuit(card));
}

int BankerRules::Points(int32_t card)
{
    return card >= 0 && card < kCards ? card / 4 + 2 : 0;
}

int BankerRules::Value(int32_t card1, int32_t card2)
{
    return (Points(card1) + Points(card2)) % 10;
}

int64_t BankerRules::Settle(int64_t bet, int seatValue, int bankerValue)
{
    return seatValue > bankerValue ? bet : -bet;
}

int64_t BankerRules::MinBet(const TableRules& rules)
{
    return rules.minBet > 0 ? rules.minBet : std::max<int64_t>(1, rules.bigBlind);
}

int64_t BankerRules::MaxBet(const TableRules& rules)
{
    if (rules.maxBet > 0)
        return std::max(rules.maxBet, MinBet(rules));
    return std::max(MinBet(rules), std::min(MinBet(rules) * 50, rules.maxBuyIn));
}
} // namespace gameserver
