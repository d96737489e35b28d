/*
 * Works on a hand held as a vector of card codes in deal order, so position alone decides whether
 * a card counts to the front or the back. The point sums feed the mod-10 values, and those feed
 * both the comparison and the bots' strength. No state is kept here: the caller's deck and
 * generator are what a call moves on.
 */
#include "Tools/GameServer/Dealer/FifthRoomRules.h"

#include "Tools/GameServer/Dealer/BankerRules.h"

#include <algorithm>

namespace gameserver
{
int32_t FifthRoomRules::Draw(Deck& deck)
{
    // A shuffled 52 holds the 28 in a random order among the rest; a hand of six seats takes 24.
    while (deck.Remaining() > 0)
    {
        const int32_t card = BankerRules::TableCard(deck.Next());
        if (card != kNoCard)
            return card;
    }
    return kNoCard;
}

int32_t FifthRoomRules::FrontPoints(const std::vector<int32_t>& cards)
{
    int32_t points = 0;
    for (size_t i = 0; i < cards.size() && i < 2; ++i)
        points += BankerRules::Points(cards[i]);
    return points;
}

int32_t FifthRoomRules::BackPoints(const std::vector<int32_t>& cards)
{
    int32_t points = 0;
    // With fewer than three cards the back is 0.
    for (size_t i = 2; i < cards.size(); ++i)
        points += BankerRules::Points(cards[i]);
    return points;
}

int32_t FifthRoomRules::Front(const std::vector<int32_t>& cards) { return FrontPoints(cards) % 10; }
int32_t FifthRoomRules::Back(const std::vector<int32_t>& cards) { return BackPoints(cards) % 10; }

bool FifthRoomRules::Beats(const std::vector<int32_t>& a, const std::vector<int32_t>& b)
{
    if (Back(a) != Back(b))
        return Back(a) > Back(b);
    if (Front(a) != Front(b))
        return Front(a) > Front(b);
    // Codes run by points first and suit second, so the largest code is the highest card, suit
    // parting equal ranks. An empty hand's -1 lies below every code.
    const int32_t highA = a.empty() ? -1 : *std::max_element(a.begin(), a.end());
    const int32_t highB = b.empty() ? -1 : *std::max_element(b.begin(), b.end());
    return highA > highB;
}

double FifthRoomRules::Strength(const std::vector<int32_t>& cards)
{
    // The back weighs ten times the front, as the comparison orders them.
    return double(Back(cards) * 10 + Front(cards)) / 99.0;
}

FifthRoomRules::Choice FifthRoomRules::BotChoice(const std::vector<int32_t>& cards, int64_t toCall, bool canRaise, std::mt19937_64& rolls)
{
    const double strength = Strength(cards);
    const double roll = double(DrawBelow(rolls, 1000)) / 1000.0;
    // Over 0.6 takes a back of 6 or more (60 / 99 is 0.606, 59 / 99 only 0.596); under 0.35 is at
    // most back 3 with front 4 (34 / 99).
    if (canRaise && strength > 0.6 && roll < 0.45)
        return Choice::Raise;
    if (toCall > 0 && strength < 0.35 && roll < 0.6)
        return Choice::Fold;
    return Choice::CheckOrCall;
}
} // namespace gameserver
