// The hand evaluator on lists of cards: which pattern names the hand and which cards it gives,
// best first, with the kicker reading of the pair patterns; and the base's grouping helpers.
#include "Game/UIFramework/CardsAndChips/HandPatterns.h"

#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace handpatterntests
{
using namespace Game;
using namespace gametest;

// "9c" style: rank digit or letter (2-9, T J Q K A), suit letter (c d h s).
ScriptRef<CardEntry> Card(const std::string& text)
{
    // The position in the string plus one is the rank: '2' gives 1, 'T' gives 9 and 'A' gives 13.
    // Suits run from 1 for 'c' to 4 for 's'. An unknown letter ends up as 0, because find returns
    // npos and adding one wraps round.
    static const std::string ranks = "23456789TJQKA";
    static const std::string suits = "cdhs";
    return CardEntry::New(int32_t(suits.find(text[1]) + 1), int32_t(ranks.find(text[0]) + 1));
}

// Splits at white space and keeps the order written, so a test can hand over unsorted cards. An
// empty text gives an empty list.
CardList Cards(const std::string& text)
{
    CardList list;
    std::istringstream in(text);
    for (std::string token; in >> token;)
        list.push_back(Card(token));
    return list;
}

// The reverse of Cards, taking the one off again. Comparing these texts checks the order of the
// cards as well as which ones they are.
std::string Text(const CardList& list)
{
    static const std::string ranks = "23456789TJQKA";
    static const std::string suits = "cdhs";
    std::string text;
    for (const ScriptRef<CardEntry>& card : list)
    {
        if (!text.empty())
            text += ' ';
        text += ranks[size_t(card->rank - 1)];
        text += suits[size_t(card->suit - 1)];
    }
    return text;
}
} // namespace handpatterntests

using namespace handpatterntests;

// Runs the full evaluator, so each case also shows that no stronger pattern took the hand first.
// Cards of one rank are expected in the order they were written, which relies on the stable sort.
TEST(HandEvaluation, NamesTheBestHandAndItsCards)
{
    GameScope scope;
    struct Case
    {
        const char* name;
        const char* cards;
        const char* hand;
        const char* result; // the result's cards, in order
    } cases[] = {
        // Rank numbers count from 1 (the two): cards T 9 8 7 6 4 3 are ranks 9 8 7 6 5 3 2.
        { "ranks 9 8 7 6 5 3 2 in mixed suits", "4c Td 6h 9s 3c 8c 7d", "StraightPattern", "Td 9s 8c 7d 6h" },
        { "ranks 6 5 4 3 2", "5c 3d 7h 4s 6c", "StraightPattern", "7h 6c 5c 4s 3d" },
        { "ranks 5 4 3 2 1, the rank-1 card last", "2c 5d 3h 6s 4c", "StraightPattern", "6s 5d 4c 3h 2c" },
        { "a run of six is reported whole", "9c 8d 7h 6s 5c Td", "StraightPattern", "Td 9c 8d 7h 6s 5c" },
        { "a run broken after five stops there", "Tc 9d 8h 7s 6c 4d 3h", "StraightPattern", "Tc 9d 8h 7s 6c" },
        { "a paired card inside a run counts once", "9c 9d 8h 7s 6c 5d", "StraightPattern", "9c 8h 7s 6c 5d" },
        { "the ace is high only", "Ac 2d 3h 4s 5c", "HighCardPattern", "Ac 5c 4s 3h 2d" },
        { "ace-high straight", "Ac Kd Qh Js Tc", "StraightPattern", "Ac Kd Qh Js Tc" },
        { "three, two and two of a rank", "9c 9d 9h 5s 5c 2d 2h", "FullHousePattern", "9c 9d 9h 5s 5c 2d 2h" },
        { "six of a suit without a run", "Kh 9h 7h 5h 3h 2h", "FlushPattern", "Kh 9h 7h 5h 3h 2h" },
        { "four of a rank and nothing else", "7c 7d 7h 7s", "FourOfAKindPattern", "7c 7d 7h 7s" },
        { "four of a rank with the best kicker", "7c 7d 7h 7s 2c Kd 9h", "FourOfAKindPattern", "7c 7d 7h 7s Kd" },
        { "straight flush reports the whole suit", "9h 8h 7h 6h 5h 2h Kc", "StraightFlushPattern", "9h 8h 7h 6h 5h 2h" },
        { "a flush beats a straight of other suits", "9h 8c 7h 6h 5d 2h Kh", "FlushPattern", "Kh 9h 7h 6h 2h" },
        { "three of a kind with two kickers", "8c 8d 8h Ks 4c 3d 2h", "ThreeOfAKindPattern", "8c 8d 8h Ks 4c" },
        { "two pair with the best kicker", "Jc Jd 4h 4s Ac 3d 2h", "TwoPairPattern", "Jc Jd 4h 4s Ac" },
        { "three pairs: the third pair's card may be the kicker", "Kc Kd 9h 9s 7c 7d 2h", "TwoPairPattern", "Kc Kd 9h 9s 7c" },
        { "three pairs: a higher single is the kicker", "Kc Kd 9h 9s 7c 7d Ah", "TwoPairPattern", "Kc Kd 9h 9s Ah" },
        { "two pairs alone have no kicker", "Kc Kd 9h 9s", "TwoPairPattern", "Kc Kd 9h 9s" },
        { "one pair with three kickers", "Qc Qd 9h 7s 5c 3d 2h", "OnePairPattern", "Qc Qd 9h 7s 5c" },
        { "high card: the five best", "Kc Jd 9h 7s 5c 3d 2h", "HighCardPattern", "Kc Jd 9h 7s 5c" },
        { "a single card", "4d", "HighCardPattern", "4d" },
        { "an empty list", "", "HandPattern", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built for each case, as evaluating reorders the list it is given.
        CardList list = Cards(c.cards);
        const HandResult result = HandEvaluator::Evaluate(list);
        EXPECT_EQ(result.name, c.hand);
        EXPECT_EQ(Text(result.cards), c.result);
    }
}

// The returned hand is ignored on purpose: what counts here is the side effect on the caller's
// list, which callers can see after the call.
TEST(HandEvaluation, EvaluatingSortsTheCallersListByRank)
{
    GameScope scope;
    CardList list = Cards("3c 9d 5h 8s");
    HandEvaluator::Evaluate(list);
    EXPECT_EQ(Text(list), "9d 8s 5h 3c");
}

TEST(HandEvaluation, GroupingHelpersOfTheBase)
{
    GameScope scope;
    // The base class used directly. It groups cards and answers questions about them but names no
    // hand, so its helpers can be checked without a pattern's own matching.
    HandPattern pattern;
    EXPECT_EQ(pattern.CountOfRank(int32_t(CardRank::Two)), 0) << "before any grouping";
    EXPECT_TRUE(pattern.CardsOfSuit(int32_t(CardSuit::Clubs)).empty());
    // Before any grouping there is no list to take cards from, so the answer is empty whatever is
    // passed in.
    EXPECT_TRUE(pattern.Except(Cards("2c")).empty());
    EXPECT_EQ(pattern.Result().name, "HandPattern");
    CardList empty;
    // An empty list and a null one are both refused, which leaves the pattern ungrouped for the
    // steps below.
    EXPECT_FALSE(pattern.Evaluate(&empty));
    EXPECT_FALSE(pattern.Evaluate(nullptr));

    // Sorted, this becomes Kd Kc 9c 2c 2h: the kings and the twos keep their written order. The
    // expected texts below all follow from that line.
    CardList list = Cards("2c Kd 2h 9c Kc");
    ASSERT_TRUE(pattern.Evaluate(&list));
    EXPECT_EQ(pattern.Result().name, "HandPattern");
    EXPECT_TRUE(pattern.Result().cards.empty());
    EXPECT_EQ(pattern.CountOfRank(int32_t(CardRank::King)), 2);
    EXPECT_EQ(pattern.CountOfRank(int32_t(CardRank::Ace)), 0);
    // The suit's cards come out highest first, although 2c was written before 9c and Kc.
    EXPECT_EQ(Text(pattern.CardsOfSuit(int32_t(CardSuit::Clubs))), "Kc 9c 2c");
    EXPECT_TRUE(pattern.CardsOfSuit(int32_t(CardSuit::Spades)).empty());
    // Except compares by suit and rank, not identity: a new card equal to one in the list takes it out.
    EXPECT_EQ(Text(pattern.Except(Cards("Kd 2c"))), "Kc 9c 2h");
    // An empty argument takes nothing out, so the whole sorted list comes back.
    EXPECT_EQ(Text(pattern.Except({})), "Kd Kc 9c 2c 2h");
}

// The three pair-family patterns asked on their own (as the evaluator asks them once every
// stronger pattern said no): what each matches, and never a negative or missing kicker count.
TEST(HandEvaluation, ThePairPatternsAloneWithTheirKickers)
{
    GameScope scope;
    struct Case
    {
        const char* cards;
        const char* three; // ThreeOfAKindPattern's cards, or null when it does not match
        const char* two;   // TwoPairPattern's
        const char* one;   // OnePairPattern's
    };
    // In Ac Ad Kh 8s 8c the king follows the eights although it ranks higher, since pairs come
    // before kickers. Four sevens match none of the three, because the groups are looked up by
    // exact size. Short hands such as Jc Jd come back without being filled up to five.
    const Case cases[] = {
        { "9c 9d 9h Ks 5c 3d 2h", "9c 9d 9h Ks 5c", nullptr, nullptr },
        { "Qc Qd 7h 7s 3c", nullptr, "Qc Qd 7h 7s 3c", "Qc Qd 7h 7s 3c" },
        { "Ac Ad 8h 8s 4c 3d 2h", nullptr, "Ac Ad 8h 8s 4c", "Ac Ad 8h 8s 4c" },
        { "Ac Ad Kh 8s 8c", nullptr, "Ac Ad 8s 8c Kh", "Ac Ad 8s 8c Kh" }, // both pairs before the kicker
        { "7c 7d 7h 7s 2c", nullptr, nullptr, nullptr },
        { "Kc Kd 9h 9s 4c 4d 2h", nullptr, "Kc Kd 9h 9s 4c", "Kc Kd 9h 9s 4c" },
        { "Qc Qd Qh 5s", "Qc Qd Qh 5s", nullptr, nullptr },
        { "Qc Qd Qh", "Qc Qd Qh", nullptr, nullptr },
        { "Jc Jd", nullptr, nullptr, "Jc Jd" },
        { "Jc Jd 3h", nullptr, nullptr, "Jc Jd 3h" },
        { "Kc Qd 9h", nullptr, nullptr, nullptr },
        { "", nullptr, nullptr, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cards);
        // One question to one pattern: the pattern itself, the cards it should give (null for no
        // match) and the name its result should carry.
        struct Ask
        {
            std::unique_ptr<HandPattern> pattern;
            const char* expected;
            const char* name;
        };
        // Made anew for each case, so a result stored for one set of cards cannot answer for the
        // next.
        Ask asks[] = {
            { std::make_unique<ThreeOfAKindPattern>(), c.three, "ThreeOfAKindPattern" },
            { std::make_unique<TwoPairPattern>(), c.two, "TwoPairPattern" },
            { std::make_unique<OnePairPattern>(), c.one, "OnePairPattern" },
        };
        for (Ask& ask : asks)
        {
            SCOPED_TRACE(ask.name);
            // Each pattern gets its own unsorted list. Sharing one would hand the later patterns
            // cards that the first had already sorted.
            CardList list = Cards(c.cards);
            const bool matched = ask.pattern->Evaluate(&list);
            EXPECT_EQ(matched, ask.expected != nullptr);
            // The result is read only after a match. On a fresh pattern that did not match, Result
            // would give the no-hand result, which says nothing about the cards.
            if (matched)
            {
                EXPECT_EQ(ask.pattern->Result().name, ask.name);
                EXPECT_EQ(Text(ask.pattern->Result().cards), ask.expected);
            }
        }
    }
}
