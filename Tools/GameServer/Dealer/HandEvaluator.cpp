/*
 * Reduces a hand to one rank mask per suit, one mask over all suits and a count per rank, then
 * tests the categories and packs the first that fits. Five ranks are laid out in order of
 * importance, so packed values compare as plain integers. BestFive goes the other way: it
 * evaluates, then reads the ranks back out of the value and finds a card for each.
 */
#include "Tools/GameServer/Dealer/HandEvaluator.h"

namespace gameserver
{
namespace handevaluator
{
// The mask must not be 0, for which __builtin_clz is undefined; both callers test for that first.
inline int TopBit(uint32_t m) { return 31 - __builtin_clz(m); }

// The high card of the best straight in a 13-bit rank mask, or -1; the ace also plays low.
int StraightHigh(uint32_t mask)
{
    // Rank r moves to bit r + 1, and the ace is copied into the freed bit 0 to stand below the
    // two.
    const uint32_t m = (mask << 1) | ((mask >> 12) & 1u);
    // A bit survives only where five in a row start, and it marks the lowest of them. Bit b is
    // rank b - 1, so the high card is b + 3: the wheel survives at bit 0 and gives 3, the five.
    const uint32_t runs = m & (m >> 1) & (m >> 2) & (m >> 3) & (m >> 4);
    return runs == 0 ? -1 : TopBit(runs) + 3;
}

void StraightRanks(int high, int ranks[5])
{
    // Only the wheel runs below rank 0: high 3 gives 3, 2, 1, 0 and then the ace, 12, in last
    // place.
    for (int i = 0; i < 5; ++i)
        ranks[i] = high - i >= 0 ? high - i : 12;
}

// Fills ranks[from..5) with the highest ranks of the mask.
void TopRanks(uint32_t mask, int ranks[5], int from)
{
    for (int i = from; i < 5 && mask != 0; ++i)
    {
        ranks[i] = TopBit(mask);
        mask &= ~(1u << ranks[i]);
    }
}

HandValue Evaluate(const Card* cards, int count, int* flushSuit)
{
    uint32_t suitMask[4] = { 0, 0, 0, 0 };
    int counts[13] = {};
    uint32_t all = 0;
    for (int i = 0; i < count; ++i)
    {
        const int rank = CardRank(cards[i]);
        suitMask[CardSuit(cards[i])] |= 1u << rank;
        all |= 1u << rank;
        ++counts[rank];
    }
    int ranks[5] = { 0, 0, 0, 0, 0 };
    *flushSuit = -1;
    for (int s = 0; s < 4; ++s)
    {
        // With seven cards or fewer a flush leaves too few others for a full house or four
        // of a kind, so it decides at once.
        if (__builtin_popcount(suitMask[s]) < 5)
            continue;
        *flushSuit = s;
        // Looks at this suit's cards alone, since a straight that needs a card of another suit is
        // no straight flush.
        const int high = StraightHigh(suitMask[s]);
        if (high >= 0)
        {
            StraightRanks(high, ranks);
            return PackHandValue(high == 12 ? kRoyalFlush : kStraightFlush, ranks);
        }
        TopRanks(suitMask[s], ranks, 0);
        return PackHandValue(kFlush, ranks);
    }
    int quad = -1;
    int trips[2] = { -1, -1 };
    int pairs[3] = { -1, -1, -1 };
    int tripCount = 0;
    int pairCount = 0;
    // Going down from the ace puts the highest three and the highest pairs first in their arrays.
    for (int r = 12; r >= 0; --r)
    {
        if (counts[r] == 4)
            quad = r;
        else if (counts[r] == 3 && tripCount < 2)
            trips[tripCount++] = r;
        else if (counts[r] == 2 && pairCount < 3)
            pairs[pairCount++] = r;
    }
    if (quad >= 0)
    {
        ranks[0] = ranks[1] = ranks[2] = ranks[3] = quad;
        TopRanks(all & ~(1u << quad), ranks, 4);
        return PackHandValue(kFourOfAKind, ranks);
    }
    if (tripCount > 0 && (tripCount > 1 || pairCount > 0))
    {
        // A second three serves as the pair: kings and nines three times each give trips 11 and 7,
        // hence ranks 11, 11, 11, 7, 7.
        int pair = pairCount > 0 ? pairs[0] : -1;
        if (tripCount > 1 && trips[1] > pair)
            pair = trips[1];
        ranks[0] = ranks[1] = ranks[2] = trips[0];
        ranks[3] = ranks[4] = pair;
        return PackHandValue(kFullHouse, ranks);
    }
    const int high = StraightHigh(all);
    if (high >= 0)
    {
        StraightRanks(high, ranks);
        return PackHandValue(kStraight, ranks);
    }
    if (tripCount > 0)
    {
        ranks[0] = ranks[1] = ranks[2] = trips[0];
        TopRanks(all & ~(1u << trips[0]), ranks, 3);
        return PackHandValue(kThreeOfAKind, ranks);
    }
    if (pairCount > 1)
    {
        ranks[0] = ranks[1] = pairs[0];
        ranks[2] = ranks[3] = pairs[1];
        // Only the two pairs played are masked out, so a third pair's rank can still be the
        // kicker.
        TopRanks(all & ~(1u << pairs[0]) & ~(1u << pairs[1]), ranks, 4);
        return PackHandValue(kTwoPair, ranks);
    }
    if (pairCount == 1)
    {
        ranks[0] = ranks[1] = pairs[0];
        TopRanks(all & ~(1u << pairs[0]), ranks, 2);
        return PackHandValue(kOnePair, ranks);
    }
    TopRanks(all, ranks, 0);
    return PackHandValue(kHighCard, ranks);
}
} // namespace handevaluator

HandValue PackHandValue(int category, const int ranks[5])
{
    // A pair of aces with king, queen, jack packs as 0x1CCBA9: the category decides first, then
    // each rank from the left.
    HandValue v = HandValue(category) << 20;
    for (int i = 0; i < 5; ++i)
        v |= HandValue(ranks[i] & 15) << (16 - 4 * i);
    return v;
}

HandValue HandEvaluator::Evaluate(const Card* cards, int count)
{
    int flushSuit = -1;
    return handevaluator::Evaluate(cards, count, &flushSuit);
}

HandValue HandEvaluator::BestFive(const Card* cards, int count, Card best[5])
{
    int flushSuit = -1;
    const HandValue value = handevaluator::Evaluate(cards, count, &flushSuit);
    // In these categories the suit must match too, or a card of the right rank outside the flush
    // could be taken.
    const bool suited = ValueCategory(value) == kFlush || ValueCategory(value) >= kStraightFlush;
    bool used[8] = {};
    for (int i = 0; i < 5; ++i)
    {
        const int rank = int(value >> (16 - 4 * i)) & 15;
        best[i] = cards[0];
        for (int j = 0; j < count && j < 8; ++j)
        {
            // Marking cards as used makes a repeated rank, as in a pair, pick a different card
            // each time.
            if (!used[j] && CardRank(cards[j]) == rank && (!suited || CardSuit(cards[j]) == flushSuit))
            {
                used[j] = true;
                best[i] = cards[j];
                break;
            }
        }
    }
    return value;
}
} // namespace gameserver
