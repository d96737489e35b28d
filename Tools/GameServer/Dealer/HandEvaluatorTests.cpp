#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/Dealer/ReferenceEvaluator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace handevaluatortests
{
using gameserver::Card;
using gameserver::HandValue;

// "As Kd 9c" style: rank 23456789TJQKA, suit cdhs.
std::vector<Card> Parse(const std::string& text)
{
    static const std::string kRanks = "23456789TJQKA";
    static const std::string kSuits = "cdhs";
    std::vector<Card> cards;
    for (size_t i = 0; i + 1 < text.size(); i += 3)
        cards.push_back(gameserver::MakeCard(int(kRanks.find(text[i])), int(kSuits.find(text[i + 1]))));
    return cards;
}

HandValue Value(const std::string& text)
{
    const std::vector<Card> cards = Parse(text);
    return gameserver::HandEvaluator::Evaluate(cards.data(), int(cards.size()));
}

HandValue Reference(const std::string& text)
{
    const std::vector<Card> cards = Parse(text);
    return gameserver::ReferenceEvaluator::Evaluate(cards.data(), int(cards.size()));
}
} // namespace handevaluatortests

TEST(DealerHandEvaluator, OrdersHandsAsTheRulesDo)
{
    namespace t = handevaluatortests;
    struct Case
    {
        const char* higher;
        const char* lower;
        int higherCategory;
    };
    const Case cases[] = {
        // Each category over the one below it.
        { "Ts Js Qs Ks As", "9h Th Jh Qh Kh", gameserver::kRoyalFlush },
        { "5d 6d 7d 8d 9d", "Ac Ad Ah As Kc", gameserver::kStraightFlush },
        { "2c 2d 2h 2s 3c", "Ac Ad Ah Ks Kc", gameserver::kFourOfAKind },
        { "2c 2d 2h 3s 3c", "Ah Qh 9h 7h 5h", gameserver::kFullHouse },
        { "2h 3h 4h 5h 7h", "Tc Jd Qh Ks Ac", gameserver::kFlush },
        { "Ac 2d 3h 4s 5c", "Ac Ad Ah Ks Qc", gameserver::kStraight },
        { "2c 2d 2h 3s 4c", "Ac Ad Kh Ks Qc", gameserver::kThreeOfAKind },
        { "2c 2d 3h 3s 4c", "Ac Ad Kh Qs Jc", gameserver::kTwoPair },
        { "2c 2d 3h 4s 5c", "Ac Kd Qh Js 9c", gameserver::kOnePair },
        { "7c 5d 4h 3s 2d", "7c 5d 4h 3s 2d", gameserver::kHighCard },
        // Kickers.
        { "Ac Ad Kh Qs Jc", "Ac Ad Kh Qs Tc", gameserver::kOnePair },
        // The wheel is the lowest straight; broadway the highest.
        { "2c 3d 4h 5s 6c", "Ac 2d 3h 4s 5c", gameserver::kStraight },
        { "Tc Jd Qh Ks Ac", "9c Td Jh Qs Kc", gameserver::kStraight },
        // Flushes compare down to the fifth card.
        { "Ah Kh 9h 7h 4h", "As Ks 9s 7s 3s", gameserver::kFlush },
        // Full houses by the three first.
        { "3c 3d 3h 2s 2c", "2c 2d 2h 3s 3c", gameserver::kFullHouse },
        // Seven cards: of three pairs the best two and the best kicker play (the third pair's
        // rank here).
        { "Ac Ad Kh Ks Qc Qd 2h", "Ac Ad Kh Ks Jc Jd Th", gameserver::kTwoPair },
        // Two threes make a full house of the higher over the lower.
        { "Kc Kd Kh 9s 9c 9d 2h", "Kc Kd Kh 8s 8c Ad 2h", gameserver::kFullHouse },
        // A straight flush inside a flush, and the ace-low straight flush over four of a kind.
        { "Ah 2h 3h 4h 5h Kh Qh", "As Ad Ac Ah Kh Qh Jh", gameserver::kStraightFlush },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.higher) + " over " + c.lower);
        EXPECT_EQ(gameserver::ValueCategory(t::Value(c.higher)), c.higherCategory);
        if (std::string(c.higher) == c.lower)
            EXPECT_EQ(t::Value(c.higher), t::Value(c.lower));
        else
            EXPECT_GT(t::Value(c.higher), t::Value(c.lower));
        EXPECT_EQ(t::Value(c.higher), t::Reference(c.higher));
        EXPECT_EQ(t::Value(c.lower), t::Reference(c.lower));
    }
}

TEST(DealerHandEvaluator, APlayingBoardSplits)
{
    namespace t = handevaluatortests;
    // The board's straight beats both hands' own cards.
    EXPECT_EQ(t::Value("2c 3d 9h Ts Jc Qd Kh"), t::Value("2h 4d 9h Ts Jc Qd Kh"));
    EXPECT_EQ(t::Value("Ac Kd 2h 2s 2c 2d 7h"), t::Value("Ah Ks 2h 2s 2c 2d 3h"));
    // ... unless a hole card improves on it.
    EXPECT_GT(t::Value("Ac 3d 9h Ts Jc Qd Kh"), t::Value("2h 4d 9h Ts Jc Qd Kh"));
}

TEST(DealerHandEvaluator, BestFiveAreTheCardsTheValueNames)
{
    namespace t = handevaluatortests;
    struct Case
    {
        const char* cards;
        const char* best;
    };
    const Case cases[] = {
        { "Ac Ad Kh Ks Qc Qd 2h", "Ac Ad Kh Ks Qc" },
        { "Ah 2h 3h 4h 5h Kh Qh", "5h 4h 3h 2h Ah" },
        { "2c 2d 2h 9s 9c Kd Kh", "2c 2d 2h Kd Kh" },
        { "Ac Kc 9c 7c 4c 3c Ad", "Ac Kc 9c 7c 4c" },
        { "Tc Jd Qh Ks Ac As 2d", "Ac Ks Qh Jd Tc" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cards);
        const std::vector<gameserver::Card> cards = t::Parse(c.cards);
        gameserver::Card best[5];
        const gameserver::HandValue v = gameserver::HandEvaluator::BestFive(cards.data(), int(cards.size()), best);
        EXPECT_EQ(std::vector<gameserver::Card>(best, best + 5), t::Parse(c.best));
        EXPECT_EQ(gameserver::ReferenceEvaluator::EvaluateFive(best), v);
    }
}

TEST(DealerHandEvaluator, EveryFiveGivesTheStandardCountsAndTheReferenceValue)
{
    uint64_t counts[10] = {};
    uint64_t differ = 0;
    uint64_t index = 0;
    gameserver::Card five[5];
    for (int a = 0; a < 52; ++a)
        for (int b = a + 1; b < 52; ++b)
            for (int c = b + 1; c < 52; ++c)
                for (int d = c + 1; d < 52; ++d)
                    for (int e = d + 1; e < 52; ++e)
                    {
                        five[0] = gameserver::Card(a), five[1] = gameserver::Card(b), five[2] = gameserver::Card(c), five[3] = gameserver::Card(d), five[4] = gameserver::Card(e);
                        const gameserver::HandValue v = gameserver::HandEvaluator::Evaluate(five, 5);
                        ++counts[gameserver::ValueCategory(v)];
                        // The reference sorts and groups: every 16th five keeps the run short.
                        if (index++ % 16 == 0)
                            differ += v != gameserver::ReferenceEvaluator::EvaluateFive(five);
                    }
    const uint64_t expected[10] = { 1302540, 1098240, 123552, 54912, 10200, 5108, 3744, 624, 36, 4 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(counts[i], expected[i]) << "category " << i;
    EXPECT_EQ(differ, 0u);
}

TEST(DealerHandEvaluator, SevenCardsEqualTheReferenceOnSeededDeals)
{
    // The full million runs in the dealer benchmark beside the reference; a seeded share here.
    gameserver::Deck deck(20261220);
    int differ = 0;
    for (int hand = 0; hand < 20000; ++hand)
    {
        deck.Shuffle();
        gameserver::Card seven[7];
        for (gameserver::Card& c : seven)
            c = deck.Next();
        const gameserver::HandValue fast = gameserver::HandEvaluator::Evaluate(seven, 7);
        const gameserver::HandValue slow = gameserver::ReferenceEvaluator::Evaluate(seven, 7);
        if (fast != slow && ++differ < 5)
            ADD_FAILURE() << "hand " << hand << ": " << fast << " against " << slow;
        gameserver::Card best[5];
        EXPECT_EQ(gameserver::HandEvaluator::BestFive(seven, 7, best), fast);
        if (gameserver::ReferenceEvaluator::EvaluateFive(best) != fast && ++differ < 5)
            ADD_FAILURE() << "hand " << hand << ": its best five rank otherwise";
    }
    EXPECT_EQ(differ, 0);
}

TEST(DealerDeck, OneSeedOneOrderOfAllFiftyTwo)
{
    gameserver::Deck a(7);
    gameserver::Deck b(7);
    gameserver::Deck c(8);
    a.Shuffle();
    b.Shuffle();
    c.Shuffle();
    EXPECT_EQ(a.Order(), b.Order());
    EXPECT_NE(a.Order(), c.Order());
    const std::set<gameserver::Card> distinct(a.Order().begin(), a.Order().end());
    EXPECT_EQ(distinct.size(), 52u);
    // The order is the standard generator's through our own draw, whatever the library: the
    // first cards of seed 7 stay what they were when this was written.
    EXPECT_EQ(std::vector<gameserver::Card>(a.Order().begin(), a.Order().begin() + 8),
        (std::vector<gameserver::Card>{ 20, 19, 3, 41, 7, 6, 24, 36 }));
}

TEST(DealerDeck, DrawBelowStaysInRangeAndReachesEveryValue)
{
    std::mt19937_64 generator(3);
    struct Case
    {
        uint64_t bound;
    };
    const Case cases[] = { { 1 }, { 2 }, { 3 }, { 52 }, { (uint64_t(1) << 63) + 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bound);
        std::set<uint64_t> seen;
        for (int i = 0; i < 2000; ++i)
        {
            const uint64_t v = gameserver::DrawBelow(generator, c.bound);
            ASSERT_LT(v, c.bound);
            seen.insert(v);
        }
        if (c.bound <= 52)
        {
            EXPECT_EQ(seen.size(), c.bound);
        }
    }
    EXPECT_EQ(gameserver::DrawBelow(generator, 0), 0u);
}
