/*
 * Ranks a hand by brute force: five cards are sorted and grouped by rank, checked for a flush and
 * a straight, and packed into one comparable number with the most important ranks first. Larger
 * hands go through every five-card choice and keep the highest number, so the result relies on
 * PackHandValue giving a better hand a higher value.
 */
#include "Tools/GameServer/Dealer/ReferenceEvaluator.h"

#include <algorithm>
#include <utility>

namespace gameserver
{
HandValue ReferenceEvaluator::EvaluateFive(const Card cards[5])
{
    // (count, rank) groups, most cards first, then the higher rank.
    std::pair<int, int> groups[5];
    int groupCount = 0;
    int ranks[5];
    for (int i = 0; i < 5; ++i)
        ranks[i] = CardRank(cards[i]);
    // Descending order puts equal ranks side by side, which the grouping needs because it compares
    // with the last group alone.
    std::sort(ranks, ranks + 5, [](int a, int b) { return a > b; });
    for (int i = 0; i < 5; ++i)
    {
        if (groupCount > 0 && groups[groupCount - 1].second == ranks[i])
            ++groups[groupCount - 1].first;
        else
            groups[groupCount++] = { 1, ranks[i] };
    }
    // Stability keeps the higher rank first among groups of equal size. Ranks 12 11 11 5 5 come
    // out as 11 11 5 5 12: both pairs, then the kicker.
    std::stable_sort(groups, groups + groupCount, [](const auto& a, const auto& b) { return a.first > b.first; });
    int ordered[5];
    int k = 0;
    for (int g = 0; g < groupCount; ++g)
        for (int n = 0; n < groups[g].first; ++n)
            ordered[k++] = groups[g].second;

    bool flush = true;
    for (int i = 1; i < 5; ++i)
        flush = flush && CardSuit(cards[i]) == CardSuit(cards[0]);
    bool straight = false;
    if (groupCount == 5)
    {
        // Five different ranks that span exactly 4 must be consecutive.
        if (ranks[0] - ranks[4] == 4)
            straight = true;
        else if (ranks[0] == 12 && ranks[1] == 3)
        {
            // Five-high: the ace plays low.
            straight = true;
            const int wheel[5] = { 3, 2, 1, 0, 12 };
            std::copy(wheel, wheel + 5, ordered);
        }
    }
    int category = kHighCard;
    // ordered is tested rather than ranks: a five-high straight flush starts with 3 there although
    // its highest rank is 12, so it is not taken for a royal one.
    if (straight && flush)
        category = ordered[0] == 12 ? kRoyalFlush : kStraightFlush;
    else if (groups[0].first == 4)
        category = kFourOfAKind;
    else if (groups[0].first == 3 && groups[1].first == 2)
        category = kFullHouse;
    else if (flush)
        category = kFlush;
    else if (straight)
        category = kStraight;
    else if (groups[0].first == 3)
        category = kThreeOfAKind;
    else if (groups[0].first == 2 && groups[1].first == 2)
        category = kTwoPair;
    else if (groups[0].first == 2)
        category = kOnePair;
    return PackHandValue(category, ordered);
}

HandValue ReferenceEvaluator::Evaluate(const Card* cards, int count)
{
    // With fewer than five cards the loops make no choice and 0 is returned.
    HandValue best = 0;
    int pick[5];
    // Every increasing 5-index choice.
    for (pick[0] = 0; pick[0] < count; ++pick[0])
        for (pick[1] = pick[0] + 1; pick[1] < count; ++pick[1])
            for (pick[2] = pick[1] + 1; pick[2] < count; ++pick[2])
                for (pick[3] = pick[2] + 1; pick[3] < count; ++pick[3])
                    for (pick[4] = pick[3] + 1; pick[4] < count; ++pick[4])
                    {
                        const Card five[5] = { cards[pick[0]], cards[pick[1]], cards[pick[2]], cards[pick[3]], cards[pick[4]] };
                        best = std::max(best, EvaluateFive(five));
                    }
    return best;
}
} // namespace gameserver
