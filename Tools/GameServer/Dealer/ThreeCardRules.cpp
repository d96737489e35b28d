/*
 * Ranks a hand in one pass over its cards, then tests the special ranks from the highest down,
 * because three kings also pass the tests for 12 and 10.
 */
#include "Tools/GameServer/Dealer/ThreeCardRules.h"

#include <algorithm>

namespace gameserver
{
int ThreeCardRules::Rank(const Card* cards, int count)
{
    // Fewer than three cards can't reach 11 to 13.
    bool sameFace = count >= 3;
    bool allFaces = count >= 3;
    bool allSmall = count >= 3;
    int pipSum = 0;
    int points = 0;
    for (int i = 0; i < count; ++i)
    {
        const int r = ScreenRank(cards[i]);
        sameFace = sameFace && r >= 11 && r == ScreenRank(cards[0]);
        allFaces = allFaces && r > 10;
        allSmall = allSmall && r < 10;
        pipSum += r;
        points += std::min(r, 10);
    }
    if (sameFace)
        return 13;
    if (allFaces)
        return 12;
    if (allSmall && pipSum == 10)
        return 11;
    if (points % 10 == 0)
        return 10;
    return points % 10;
}
} // namespace gameserver
