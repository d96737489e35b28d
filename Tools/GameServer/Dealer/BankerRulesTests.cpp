#include "Tools/GameServer/Dealer/BankerRules.h"

#include <gtest/gtest.h>

TEST(DealerBankerRules, CardsCountTheirPipsAndHandsTheirPointsModTen)
{
    using gameserver::BankerRules;
    struct Case
    {
        int32_t card1, card2;
        int points1, value;
    };
    const Case cases[] = {
        { 0, 1, 2, 4 },    // two Twos
        { 3, 4, 2, 5 },    // the last Two, the first Three
        { 27, 26, 8, 6 },  // two Eights: 16
        { 24, 8, 8, 2 },   // Eight and Four: 12
        { 12, 24, 5, 3 },  // Five and Eight: 13
        { 20, 4, 7, 0 },   // Seven and Three: ten is nought
        { 16, 12, 6, 1 },  // Six and Five: 11
        { 28, 28, 0, 0 },  // no cards
        { -1, 40, 0, 0 },  // numbers past the deck count nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.card1) + "," + std::to_string(c.card2));
        EXPECT_EQ(BankerRules::Points(c.card1), c.points1);
        EXPECT_EQ(BankerRules::Value(c.card1, c.card2), c.value);
    }
}

TEST(DealerBankerRules, OnlyTwoToEightOfTheDealersCardsReachTheTableInItsNumbering)
{
    using gameserver::BankerRules;
    int dealt = 0;
    for (int card = 0; card < gameserver::kDeckSize; ++card)
    {
        const int32_t table = BankerRules::TableCard(gameserver::Card(card));
        const int rank = gameserver::CardRank(gameserver::Card(card));
        if (rank > 6)
        {
            EXPECT_EQ(table, BankerRules::kNoCard) << card;
            continue;
        }
        ++dealt;
        // The table's number names the same rank and suit: its points are the rank's pips.
        EXPECT_EQ(table / 4, rank) << card;
        EXPECT_EQ(table % 4, gameserver::CardSuit(gameserver::Card(card))) << card;
        EXPECT_EQ(BankerRules::Points(table), rank + 2) << card;
    }
    EXPECT_EQ(dealt, BankerRules::kCards);
}

TEST(DealerBankerRules, AHigherHandWinsEvenMoneyAndTiesGoToTheBanker)
{
    using gameserver::BankerRules;
    struct Case
    {
        int seat, banker;
        int64_t earned;
    };
    const Case cases[] = { { 9, 8, 300 }, { 1, 0, 300 }, { 5, 5, -300 }, { 0, 0, -300 }, { 0, 9, -300 }, { 7, 8, -300 } };
    for (const Case& c : cases)
        EXPECT_EQ(BankerRules::Settle(300, c.seat, c.banker), c.earned) << c.seat << " against " << c.banker;
}

TEST(DealerBankerRules, BetLimitsComeFromTheRoomOrItsStakes)
{
    using gameserver::BankerRules;
    gameserver::TableRules own;
    own.minBet = 100;
    own.maxBet = 5000;
    EXPECT_EQ(BankerRules::MinBet(own), 100);
    EXPECT_EQ(BankerRules::MaxBet(own), 5000);
    // A top below the bottom is the bottom.
    own.maxBet = 50;
    EXPECT_EQ(BankerRules::MaxBet(own), 100);
    gameserver::TableRules stakes; // blinds 5/10, buy-ins 200-2000
    EXPECT_EQ(BankerRules::MinBet(stakes), 10);
    EXPECT_EQ(BankerRules::MaxBet(stakes), 500);
    stakes.maxBuyIn = 300;
    EXPECT_EQ(BankerRules::MaxBet(stakes), 300);
}

// The three-card variant counts the Two to the Nine by their pips, the Ten and the faces as
// nothing, the Ace as one, in any suit; a hand is its three cards' points mod 10.
TEST(DealerBankerRules, ThreeCardHandsCountPipsTensAndFacesAsNothingAndTheAceAsOne)
{
    using gameserver::BankerRules;
    using gameserver::MakeCard;
    struct Case
    {
        const char* name;
        int ranks[3]; // the dealer's ranks: 0 the Two ... 12 the Ace
        int suits[3];
        int value;
    };
    const Case cases[] = {
        { "Two, Three, Four", { 0, 1, 2 }, { 0, 1, 2 }, 9 },
        { "three faces", { 9, 10, 11 }, { 3, 2, 1 }, 0 },
        { "Ten, King and an Ace", { 8, 11, 12 }, { 0, 0, 0 }, 1 },
        { "Nine, Nine, Nine wraps", { 7, 7, 7 }, { 0, 1, 2 }, 7 },
        { "Eight, Two, Ten makes ten", { 6, 0, 8 }, { 3, 3, 3 }, 0 },
        { "three Aces", { 12, 12, 12 }, { 0, 1, 2 }, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int32_t cards[3];
        for (int k = 0; k < 3; ++k)
            cards[k] = BankerRules::TableCardOf(gameserver::TableKind::BankerThree, MakeCard(c.ranks[k], c.suits[k]));
        EXPECT_EQ(BankerRules::ValueOf(gameserver::TableKind::BankerThree, cards[0], cards[1], cards[2]), c.value);
    }
    // Past the deck is no card and counts nothing; the two-card game keeps its own numbering.
    EXPECT_EQ(BankerRules::TableCardOf(gameserver::TableKind::BankerThree, gameserver::Card(52)), BankerRules::kThreeNoCard);
    EXPECT_EQ(BankerRules::ThreePoints(BankerRules::kThreeNoCard), 0);
    EXPECT_EQ(BankerRules::ThreePoints(-1), 0);
    EXPECT_EQ(BankerRules::TableCardOf(gameserver::TableKind::Banker, MakeCard(12, 0)), BankerRules::kNoCard);
}
