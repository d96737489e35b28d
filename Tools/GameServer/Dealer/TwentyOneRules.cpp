/*
 * Counts twenty-one hands, settles them against the house and makes the bots' choices. Totals are
 * worked out afresh from the cards through Count at each call, so no state is kept between calls.
 * Payouts include the stake.
 */
#include "Tools/GameServer/Dealer/TwentyOneRules.h"

namespace gameserver
{
namespace
{
constexpr int kAceRank = 12;
} // namespace

int TwentyOneRules::PipCount(Card c)
{
    const int rank = CardRank(c);
    if (rank == kAceRank)
        return 1;
    return rank >= 8 ? 10 : rank + 2;
}

TwentyOneRules::Total TwentyOneRules::Count(const std::vector<Card>& cards)
{
    int hard = 0;
    bool ace = false;
    for (Card c : cards)
    {
        hard += PipCount(c);
        ace = ace || CardRank(c) == kAceRank;
    }
    // One ace at eleven at most: two would make 22.
    if (ace && hard + 10 <= kTarget)
        return Total{ hard + 10, true };
    return Total{ hard, false };
}

bool TwentyOneRules::IsNatural(const std::vector<Card>& cards) { return cards.size() == 2 && Count(cards).value == kTarget; }

int64_t TwentyOneRules::Payout(const std::vector<Card>& hand, const std::vector<Card>& house, int64_t bet)
{
    if (IsBust(hand))
        return 0;
    const bool natural = IsNatural(hand);
    const bool houseNatural = IsNatural(house);
    if (natural || houseNatural)
    {
        if (natural && houseNatural)
            return bet;
        // Multiplying before halving keeps the odd chip's share: a bet of 101 wins 303 / 2 = 151,
        // where 101 / 2 * 3 would give 150.
        return natural ? bet + bet * 3 / 2 : 0;
    }
    if (IsBust(house))
        return bet * 2;
    const int own = Count(hand).value, theirs = Count(house).value;
    if (own == theirs)
        return bet;
    return own > theirs ? bet * 2 : 0;
}

bool TwentyOneRules::OffersInsurance(Card houseUp) { return CardRank(houseUp) == kAceRank; }

int64_t TwentyOneRules::SplitHandPayout(const std::vector<Card>& hand, const std::vector<Card>& house, int64_t bet)
{
    if (IsBust(hand))
        return 0;
    // Only the house is asked for a natural; the hand's own ace and king go on to the totals as a
    // plain 21.
    if (IsNatural(house))
        return 0;
    if (IsBust(house))
        return bet * 2;
    const int own = Count(hand).value, theirs = Count(house).value;
    if (own == theirs)
        return bet;
    return own > theirs ? bet * 2 : 0;
}

bool TwentyOneRules::BotDraws(const std::vector<Card>& hand, Card houseUp, double roll)
{
    const Total total = Count(hand);
    if (total.value <= 11)
        return true;
    if (total.value >= 19)
        return false;
    // PipCount gives an ace 1, which would fail the tests for seven and nine below, so it is
    // raised to 11 here.
    const int up = CardRank(houseUp) == kAceRank ? 11 : PipCount(houseUp);
    bool draws;
    if (total.soft)
        draws = total.value <= 17 || (total.value == 18 && up >= 9);
    else
        draws = total.value <= 16 && up >= 7;
    // Reached only with totals from 12 to 18, so the roll can't make a bot stand on 11 or draw on
    // 19.
    return roll < 0.1 ? !draws : draws;
}
} // namespace gameserver
