/*
 * Checks the twenty-one rules group by group: counting, the house's draw, settling, the bots'
 * choices, the options on two cards, and the payout of split hands. Hands are lists of numbers,
 * the ace 1 and the faces 11 to 13, which CountedHand turns into cards. The rules are static
 * functions without state, so each test stands alone. Amounts paid include the returned stake.
 */
#include "Tools/GameServer/Dealer/TwentyOneRules.h"

#include "Tools/GameServer/Dealer/Testing/CountedHand.h"

#include <gtest/gtest.h>

#include <vector>

namespace twentyonerulestests
{
using gameserver::Card;
using dealertesting::CountedHand;
} // namespace twentyonerulestests

TEST(DealerTwentyOneRules, CountsAcesHighWhileTheyFit)
{
    namespace t = twentyonerulestests;
    struct Case
    {
        std::vector<int> cards;
        int total;
        bool soft;
    };
    // Ace, six and ten count 17 with the ace as one; ten more would make 27, so the total stays
    // hard. Four aces and a seven count 11, and lifting a single ace reaches 21.
    const Case cases[] = {
        { { 1, 13 }, 21, true },       // a natural
        { { 1, 1 }, 12, true },        // only one ace at eleven
        { { 1, 1, 9 }, 21, true },
        { { 1, 6, 10 }, 17, false },   // the ace drops to one
        { { 1, 6 }, 17, true },
        { { 11, 12, 2 }, 22, false },  // faces count ten
        { { 10, 9, 2 }, 21, false },
        { { 1, 1, 1, 1, 7 }, 21, true },
        { {}, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.cards));
        const gameserver::TwentyOneRules::Total total = gameserver::TwentyOneRules::Count(t::CountedHand(c.cards));
        EXPECT_EQ(total.value, c.total);
        EXPECT_EQ(total.soft, c.soft);
    }
}

TEST(DealerTwentyOneRules, TheHouseStandsOnEverySeventeen)
{
    namespace t = twentyonerulestests;
    using R = gameserver::TwentyOneRules;
    EXPECT_TRUE(R::HouseDraws(t::CountedHand({ 10, 6 })));
    EXPECT_FALSE(R::HouseDraws(t::CountedHand({ 10, 7 })));
    // With the ace as one this hand counts 7 and would draw; it stands because HouseDraws looks at
    // the best total.
    EXPECT_FALSE(R::HouseDraws(t::CountedHand({ 1, 6 }))) << "a soft 17 stands";
    EXPECT_TRUE(R::HouseDraws(t::CountedHand({ 1, 5 })));
    // A lone ace counts 11, so the house goes on drawing from its first card.
    EXPECT_TRUE(R::HouseDraws(t::CountedHand({ 1 })));
}

TEST(DealerTwentyOneRules, SettlesNaturalsBustsAndTotals)
{
    namespace t = twentyonerulestests;
    struct Case
    {
        const char* name;
        std::vector<int> hand;
        std::vector<int> house;
        int64_t bet;
        int64_t paid;
    };
    // Three sevens against ace and ten are 21 each, so a comparison of totals alone would push the
    // 300 back; the natural has to be looked for first. In the double bust the hand has 25 and the
    // house 24, and the hand still loses, as its own bust is settled before the house's.
    const Case cases[] = {
        { "a natural pays three to two", { 1, 12 }, { 10, 9 }, 100, 250 },
        { "an odd natural rounds down", { 13, 1 }, { 10, 9 }, 101, 252 },
        { "naturals push", { 1, 12 }, { 1, 10 }, 300, 300 },
        { "the house's natural beats a drawn 21", { 7, 7, 7 }, { 1, 10 }, 300, 0 },
        { "a drawn 21 is no natural", { 7, 7, 7 }, { 10, 9 }, 300, 600 },
        { "a bust loses though the house busts", { 10, 6, 9 }, { 10, 6, 8 }, 200, 0 },
        { "the house busts", { 10, 2 }, { 10, 6, 8 }, 200, 400 },
        { "higher wins", { 10, 9 }, { 10, 8 }, 500, 1000 },
        { "lower loses", { 10, 7 }, { 10, 8 }, 500, 0 },
        { "equal pushes", { 10, 8 }, { 9, 9 }, 500, 500 },
        { "a soft total compares at its best", { 1, 7 }, { 10, 8 }, 100, 100 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gameserver::TwentyOneRules::Payout(t::CountedHand(c.hand), t::CountedHand(c.house), c.bet), c.paid);
    }
}

TEST(DealerTwentyOneRules, BotsDrawByTheHouseCardAndSometimesOtherwise)
{
    namespace t = twentyonerulestests;
    using R = gameserver::TwentyOneRules;
    struct Case
    {
        std::vector<int> hand;
        int houseUp;
        bool draws; // with a roll that keeps the choice
    };
    // The cases sit on both sides of the limits: 12 stands against a six and 16 draws against a
    // seven, soft 18 draws against a nine but not an eight. The house's ace is written 1 yet
    // counts high, so 16 draws against it.
    const Case cases[] = {
        { { 5, 6 }, 10, true },  { { 10, 2 }, 10, true }, { { 10, 2 }, 6, false }, { { 10, 6 }, 7, true },
        { { 10, 6 }, 1, true },  { { 10, 7 }, 10, false }, { { 1, 6 }, 2, true },  { { 1, 7 }, 9, true },
        { { 1, 7 }, 8, false },  { { 10, 9 }, 10, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.hand) + " against " + std::to_string(c.houseUp));
        const gameserver::Card up = t::CountedHand({ c.houseUp })[0];
        // A roll of 0.5 lies above the one-in-ten mark and leaves the plain choice; 0.05 below
        // lies under it.
        EXPECT_EQ(R::BotDraws(t::CountedHand(c.hand), up, 0.5), c.draws);
        const int total = R::Count(t::CountedHand(c.hand)).value;
        // The range is the one where BotDraws consults the roll, both ends included. Taking it
        // from the hand's own total means a new case needs no extra column for the low roll.
        if (total >= 12 && total <= 18)
        {
            EXPECT_EQ(R::BotDraws(t::CountedHand(c.hand), up, 0.05), !c.draws) << "a low roll turns the choice over";
        }
        else
        {
            EXPECT_EQ(R::BotDraws(t::CountedHand(c.hand), up, 0.05), c.draws) << "never past 19 or under 12";
        }
    }
}

TEST(DealerTwentyOneRules, SplitsDoublesAndInsurance)
{
    namespace t = twentyonerulestests;
    using R = gameserver::TwentyOneRules;
    EXPECT_TRUE(R::CanSplit(t::CountedHand({ 8, 8 })));
    EXPECT_TRUE(R::CanSplit(t::CountedHand({ 1, 1 })));
    EXPECT_FALSE(R::CanSplit(t::CountedHand({ 10, 13 }))) << "one count is not one rank";
    EXPECT_FALSE(R::CanSplit(t::CountedHand({ 8, 8, 8 })));
    EXPECT_TRUE(R::CanDouble(t::CountedHand({ 5, 6 })));
    EXPECT_FALSE(R::CanDouble(t::CountedHand({ 5, 6, 2 })));
    EXPECT_FALSE(R::CanDouble(t::CountedHand({ 5 })));
    EXPECT_TRUE(R::OffersInsurance(t::CountedHand({ 1 })[0]));
    EXPECT_FALSE(R::OffersInsurance(t::CountedHand({ 13 })[0]));
    // Whole-number halving drops the odd chip: 1001 / 2 is 500.
    EXPECT_EQ(R::InsuranceStake(1001), 500);
    EXPECT_EQ(R::InsurancePayout(t::CountedHand({ 1, 12 }), 500), 1500) << "the stake and two to one";
    EXPECT_EQ(R::InsurancePayout(t::CountedHand({ 1, 9 }), 500), 0);
    EXPECT_EQ(R::InsurancePayout(t::CountedHand({ 1, 5, 5 }), 500), 0) << "a drawn 21 is no natural";
}

TEST(DealerTwentyOneRules, ASplitHandsTwentyOneIsNoNatural)
{
    namespace t = twentyonerulestests;
    using R = gameserver::TwentyOneRules;
    // Payout would take this ace and king for a natural and return 250; as a split hand it beats
    // 19 at even money.
    EXPECT_EQ(R::SplitHandPayout(t::CountedHand({ 1, 13 }), t::CountedHand({ 10, 9 }), 100), 200) << "one to one";
    // The house's ten, five and six also make 21, so the bet comes back, where a natural would
    // have won.
    EXPECT_EQ(R::SplitHandPayout(t::CountedHand({ 1, 13 }), t::CountedHand({ 10, 5, 6 }), 100), 100) << "equal totals push";
    // Both sides hold two cards making 21, which Payout would push. Here the house's natural is
    // tested before the totals, so the split hand loses its bet.
    EXPECT_EQ(R::SplitHandPayout(t::CountedHand({ 1, 13 }), t::CountedHand({ 1, 10 }), 100), 0) << "the house's natural wins";
    EXPECT_EQ(R::SplitHandPayout(t::CountedHand({ 10, 6, 9 }), t::CountedHand({ 10, 6, 8 }), 100), 0);
    EXPECT_EQ(R::SplitHandPayout(t::CountedHand({ 10, 8 }), t::CountedHand({ 10, 6, 8 }), 100), 200);
}
