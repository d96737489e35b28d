#include "Tools/GameServer/Dealer/ThreeCardRules.h"

#include "Tools/GameServer/Dealer/Testing/CountedHand.h"

#include <gtest/gtest.h>

#include <vector>

namespace threecardrulestests
{
using dealertesting::CountedHand;
} // namespace threecardrulestests

TEST(DealerThreeCardRules, RanksAsTheScreenDoes)
{
    namespace t = threecardrulestests;
    struct Case
    {
        std::vector<int> ranks;
        int rank;
    };
    const Case cases[] = {
        { { 13, 13, 13 }, 13 },   // three equal faces
        { { 11, 11, 11 }, 13 },
        { { 11, 12, 13 }, 12 },   // three faces
        { { 11, 11, 12 }, 12 },   // not all equal to the first
        { { 2, 3, 5 }, 11 },      // under ten, adding up to ten
        { { 1, 4, 5 }, 11 },      // the ace counts one
        { { 4, 6, 13 }, 10 },     // 20 points
        { { 10, 10, 10 }, 10 },   // tens are not faces
        { { 5, 5 }, 10 },         // two cards: no small ten, 10 points
        { { 9, 9, 9 }, 7 },       // 27 points
        { { 1, 2, 3 }, 6 },
        { { 1, 12, 13 }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.ranks));
        const std::vector<gameserver::Card> hand = t::CountedHand(c.ranks);
        EXPECT_EQ(gameserver::ThreeCardRules::Rank(hand.data(), int(hand.size())), c.rank);
    }
}
