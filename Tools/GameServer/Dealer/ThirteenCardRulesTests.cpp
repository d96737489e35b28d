/*
 * Checks the thirteen-card rules from the value of one row up to a whole arrangement: categories
 * and comparison, the row order, the units between two seats, and the rows a bot lays. Hands are
 * written as text, which the helpers turn into cards, so a case reads as the cards on the table.
 * The first three tests hold fixed hands with known answers, while the last deals shuffled hands
 * and checks what must be true of the result, not exact rows. Each test builds its own data, so
 * their order does not matter.
 */
#include "Tools/GameServer/Dealer/ThirteenCardRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace thirteencardrulestests
{
using gameserver::Card;
using Rules = gameserver::ThirteenCardRules;
using Category = Rules::Category;

// Cards by name: rank 2-9, T, J, Q, K, A and suit s, h, c, d ("As Td 2c").
std::vector<Card> Cards(const std::string& text)
{
    // A character's place in its string is the number handed to MakeCard: '2' gives rank 0, 'T'
    // rank 8 and 'A' rank 12, so "Td" becomes rank 8, suit 3. Case texts must keep to these
    // characters, upper case for the ranks and lower case for the suits.
    const std::string ranks = "23456789TJQKA", suits = "shcd";
    std::vector<Card> cards;
    std::istringstream in(text);
    std::string name;
    while (in >> name)
        cards.push_back(gameserver::MakeCard(int(ranks.find(name[0])), int(suits.find(name[1]))));
    return cards;
}

// Takes the rows as written, with no check of their sizes, which lets a case build the ill-sized
// rows that InOrder has to refuse.
Rules::Rows Rows(const std::string& first, const std::string& second, const std::string& third) { return { Cards(first), Cards(second), Cards(third) }; }
} // namespace thirteencardrulestests

TEST(DealerThirteenCardRules, RowsTakeTheirCategoryAndCompareByGroupsThenKickers)
{
    namespace t = thirteencardrulestests;
    struct Case
    {
        const char* row;
        t::Category category;
    };
    const Case categories[] = {
        { "As Ks Qs Js Ts", t::Category::Royal },      { "9h 8h 7h 6h 5h", t::Category::StraightFlush },
        { "5d 4d 3d 2d Ad", t::Category::StraightFlush }, // the ace low
        { "7s 7h 7c 7d 2s", t::Category::Four },       { "7s 7h 7c 2d 2s", t::Category::FullHouse },
        { "Ks 9s 7s 4s 2s", t::Category::Flush },      { "As Kh Qc Jd Ts", t::Category::Straight },
        { "5s 4h 3c 2d Ad", t::Category::Straight },   { "Ks Ah 2c 3d 4s", t::Category::HighCard }, // no wrap round the ace
        { "7s 7h 7c Kd 2s", t::Category::Three },      { "7s 7h 2c 2d As", t::Category::TwoPair },
        { "7s 7h 3c Kd As", t::Category::Pair },       { "As Kh 9c 7d 5s", t::Category::HighCard },
        { "Qs Qh Qc", t::Category::Three },            { "Qs Qh 2c", t::Category::Pair },
        { "Qs Js Ts", t::Category::HighCard },         // three cards make no straight or flush
    };
    for (const Case& c : categories)
    {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(t::Rules::Evaluate(t::Cards(c.row)).category, c.category);
    }
    struct Order
    {
        const char* low;
        const char* high;
    };
    // Both hands of a pair fall in the same category, so the ranks alone must separate them. In
    // the full houses the threes meet first, rank 0 against rank 9, and the jacks win although the
    // other hand holds the higher pair.
    const Order orders[] = {
        { "5s 4h 3c 2d Ad", "6s 5h 4c 3d 2d" },  // the wheel is the lowest straight
        { "Ks Kh 2c 2d As", "Ks Kh 3c 3d 4s" },  // two pairs: the second pair before the kicker
        { "7s 7h 7c Kd Qs", "7s 7h 7c Ad 2s" },  // the kicker decides
        { "2s 2h 2c Ad As", "Js Jh Jc 2d 2s" },  // a full house by its three
        { "As Kh 9c 7d 5s", "As Kh 9c 7d 6s" },
        { "Qs Qh 2c", "Qs Qh 3d" },
        { "Qs Qh 4d 3c 2s", "Qs Qh Ac" },         // three cards against five: their ranks as far as the three go
    };
    for (const Order& o : orders)
    {
        SCOPED_TRACE(std::string(o.low) + " < " + o.high);
        EXPECT_LT(t::Rules::Compare(t::Rules::Evaluate(t::Cards(o.low)), t::Rules::Evaluate(t::Cards(o.high))), 0);
        // The swapped call must flip the sign; a Compare that leaned to one side whatever its
        // arguments would satisfy just one of the two checks.
        EXPECT_GT(t::Rules::Compare(t::Rules::Evaluate(t::Cards(o.high)), t::Rules::Evaluate(t::Cards(o.low))), 0);
    }
    // Suits never break a tie.
    EXPECT_EQ(t::Rules::Compare(t::Rules::Evaluate(t::Cards("As Kh 9c 7d 5s")), t::Rules::Evaluate(t::Cards("Ad Ks 9h 7c 5d"))), 0);
}

TEST(DealerThirteenCardRules, TheRowOrderHoldsFromTheFirstRowDown)
{
    namespace t = thirteencardrulestests;
    struct Case
    {
        const char* first;
        const char* second;
        const char* third;
        bool inOrder;
    };
    // The two kicker cases keep a pair of eights in both lower rows, so the next rank settles
    // them: the ace (12) over the two (0) keeps the order, the king (11) under the ace (12) breaks
    // it.
    const Case cases[] = {
        { "As Ks Qs Js Ts", "7s 7h 7c 2d 2s", "Qh Qd 3c", true },
        { "7s 7h 7c 2d 2s", "As Ks Qs Js Ts", "Qh Qd 3c", false }, // the second above the first
        { "9s 9h 4c 4d 2s", "8s 8h 5c 3d 6s", "Ah Ad Kc", false }, // the third's pair above the second's
        { "9s 9h 4c 4d 2s", "8s 8h Ac 3d 6s", "8c 8d 2h", true },  // equal pairs: the second's ace kicker keeps it above
        { "9s 9h 4c 4d 2s", "8s 8h Kc 3d 6s", "8c 8d Ah", false }, // the third's ace kicker above the second's king
        { "Ts Jh Qc Kd As", "8s 8h 8c 3d 6s", "Ah Kd Qc", true },
        { "9s 9h 4c 4d 2s", "8s 8h 8c 3d", "Ah Kd Qc 6s", false },  // rows of the wrong sizes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second + " / " + c.third);
        EXPECT_EQ(t::Rules::InOrder(t::Rows(c.first, c.second, c.third)), c.inOrder);
    }
}

TEST(DealerThirteenCardRules, EachRowScoresOneAndTheDragonBeatsAnyRows)
{
    namespace t = thirteencardrulestests;
    // Strong is above weak in each row: royal over two pairs, full house over a pair, a pair over
    // high card. That gives the full three units, and the swapped call the same with the sign
    // turned.
    const t::Rules::Rows strong = t::Rows("As Ks Qs Js Ts", "7s 7h 7c 2d 2s", "Qh Qd 3c");
    const t::Rules::Rows weak = t::Rows("9s 9h 4c 4d 2h", "8s 8h 5c 3d 6s", "Ah Kd Jc");
    const t::Rules::Rows mixed = t::Rows("9h 9d 4s 4h 2c", "8c 8d 5d 3h 6h", "Ac Kc Js"); // weak's ranks, other suits
    const t::Rules::Rows dragon = t::Rows("Ad Kh Qd Jh Th", "9d 8c 7d 6c 5s", "4d 3s 2d");
    EXPECT_EQ(t::Rules::Units(strong, weak), 3);
    EXPECT_EQ(t::Rules::Units(weak, strong), -3);
    EXPECT_EQ(t::Rules::Units(weak, mixed), 0) << "equal rows score nothing";
    // The royal wins the first row, the second rows hold the same ranks, and five high loses to
    // ace high in the third: 1 + 0 - 1 = 0.
    EXPECT_EQ(t::Rules::Units(t::Rows("As Ks Qs Js Ts", "8s 8h 5c 3d 6s", "2h 3d 5c"), weak), 0) << "one row won, one even, one lost";
    EXPECT_TRUE(t::Rules::IsDragon(dragon));
    EXPECT_FALSE(t::Rules::IsDragon(strong));
    // By rows alone the dragon would lose all three here: its two straights meet a royal and a
    // full house, and its four high meets a pair of queens. The 3 can therefore come only from the
    // dragon rule, which has to be applied before the rows are scored.
    EXPECT_EQ(t::Rules::Units(dragon, strong), 3);
    EXPECT_EQ(t::Rules::Units(strong, dragon), -3);
    EXPECT_EQ(t::Rules::Units(dragon, dragon), 0);
}

TEST(DealerThirteenCardRules, BotsLayEveryHandInOrderAndNotAllAlike)
{
    using gameserver::Card;
    // One engine serves all sixty hands and is passed by reference, so whatever one arrangement
    // draws from it moves it on for the next.
    std::mt19937_64 roll(7);
    gameserver::Deck deck(11);
    int differ = 0;
    for (int hand = 0; hand < 60; ++hand)
    {
        deck.Shuffle();
        std::vector<Card> cards;
        for (int c = 0; c < 13; ++c)
            cards.push_back(deck.Next());
        const thirteencardrulestests::Rules::Rows rows = thirteencardrulestests::Rules::BotArrangement(cards, roll);
        // An assertion, not an expectation: the first arrangement out of order ends the test, and
        // the checks below run only on legal rows.
        ASSERT_TRUE(thirteencardrulestests::Rules::InOrder(rows)) << "hand " << hand;
        std::vector<Card> laid;
        for (const auto& row : rows)
            laid.insert(laid.end(), row.begin(), row.end());
        // Sorting both sides takes the layout out of the comparison, so a lost, doubled or foreign
        // card shows up wherever it was laid.
        std::sort(laid.begin(), laid.end());
        std::sort(cards.begin(), cards.end());
        EXPECT_EQ(laid, cards) << "the hand's own thirteen cards, each once";
        std::mt19937_64 other(hand);
        differ += thirteencardrulestests::Rules::BotArrangement(cards, other) != rows ? 1 : 0;
    }
    // One difference in sixty hands is enough. Two engines may well pick the same first row for a
    // given hand, so a single match proves nothing and is only counted, not failed.
    EXPECT_GT(differ, 0) << "the roll never changed a bot's rows";
}
