/*
 * Works out card numbers, hand points, payouts and bet limits for both variants, holding no state.
 * A dealer card goes through TableCardOf first, because the value functions expect its numbering,
 * and the two variants number their cards differently.
 */
#include "Tools/GameServer/Dealer/BankerRules.h"

#include <algorithm>

namespace gameserver
{
int32_t BankerRules::TableCard(Card card)
{
    // The dealer's rank 0 is the Two; the Eight is rank 6.
    const int rank = CardRank(card);
    // The Eight of suit 3 gives 6 * 4 + 3 = 27, the highest number; a Nine would start at 28,
    // which means no card.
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

int BankerRules::ThreePoints(int32_t card)
{
    if (card < 0 || card >= kThreeNoCard)
        return 0;
    const int rank = card % 13; // 0 the Two ... 7 the Nine, 8-11 the Ten to the King, 12 the Ace
    return rank <= 7 ? rank + 2 : rank == 12 ? 1 : 0;
}

int BankerRules::ThreeValue(int32_t card1, int32_t card2, int32_t card3)
{
    return (ThreePoints(card1) + ThreePoints(card2) + ThreePoints(card3)) % 10;
}

int32_t BankerRules::TableCardOf(TableKind kind, Card card)
{
    if (kind != TableKind::BankerThree)
        return TableCard(card);
    return card < kDeckSize ? int32_t(card) : kThreeNoCard;
}

int BankerRules::ValueOf(TableKind kind, int32_t card1, int32_t card2, int32_t card3)
{
    return kind == TableKind::BankerThree ? ThreeValue(card1, card2, card3) : Value(card1, card2);
}

int64_t BankerRules::MinBet(const TableRules& rules)
{
    return rules.minBet > 0 ? rules.minBet : std::max<int64_t>(1, rules.bigBlind);
}

int64_t BankerRules::MaxBet(const TableRules& rules)
{
    if (rules.maxBet > 0)
        return std::max(rules.maxBet, MinBet(rules));
    // A smallest bet of 10 and a top buy-in of 300 give min(500, 300) = 300; the outer max keeps
    // the top from falling below the smallest bet.
    return std::max(MinBet(rules), std::min(MinBet(rules) * 50, rules.maxBuyIn));
}
} // namespace gameserver
