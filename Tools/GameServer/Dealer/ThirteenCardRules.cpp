/*
 * Ranks the rows of a thirteen-card hand, compares two hands row by row for a result in units, and
 * lays a hand out for a bot. Evaluate turns a row into a category and a list of tie-breaking
 * ranks, and Compare orders two such values. The order check, the unit count and the bot's search
 * all rest on that pair, so a change to either shifts all three. No state is kept between calls;
 * the bot's random choice comes from the caller's generator.
 */
#include "Tools/GameServer/Dealer/ThirteenCardRules.h"

#include <algorithm>
#include <utility>

namespace gameserver
{
namespace thirteencardrules
{
constexpr int kAce = 12;

// The best five of the cards, by an exhaustive look (at most 1,287 choices of five of thirteen);
// the choices in order of strength, strongest first, when all is set.
std::vector<std::pair<ThirteenCardRules::RowValue, std::vector<Card>>> FiveOf(const std::vector<Card>& cards)
{
    // Fewer than five cards give an empty list, so a caller that takes the front must pass at
    // least five.
    std::vector<std::pair<ThirteenCardRules::RowValue, std::vector<Card>>> choices;
    const int n = int(cards.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c)
                for (int d = c + 1; d < n; ++d)
                    for (int e = d + 1; e < n; ++e)
                    {
                        std::vector<Card> row = { cards[size_t(a)], cards[size_t(b)], cards[size_t(c)], cards[size_t(d)], cards[size_t(e)] };
                        // The move is only a cast until the pair is built, by which time Evaluate
                        // has returned, so the row is still whole when it is judged.
                        choices.emplace_back(ThirteenCardRules::Evaluate(row), std::move(row));
                    }
    std::stable_sort(choices.begin(), choices.end(), [](const auto& x, const auto& y) { return ThirteenCardRules::Compare(x.first, y.first) > 0; });
    return choices;
}

// Matches by card value, so it relies on the cards being distinct: a duplicate of a taken card
// would go too.
std::vector<Card> Without(const std::vector<Card>& cards, const std::vector<Card>& taken)
{
    std::vector<Card> left;
    for (Card c : cards)
        if (std::find(taken.begin(), taken.end(), c) == taken.end())
            left.push_back(c);
    return left;
}
} // namespace thirteencardrules

ThirteenCardRules::RowValue ThirteenCardRules::Evaluate(const std::vector<Card>& row)
{
    RowValue value;
    std::array<int, 13> counts{};
    for (Card c : row)
        ++counts[size_t(CardRank(c))];
    // The ranks grouped by their count, larger groups first, higher ranks first within a count.
    std::vector<std::pair<int, int>> groups; // (count, rank)
    // Walking down from the ace lets the stable sort keep higher ranks first within a count: K K 7
    // 7 2 gives the ranks 11, 5, 0.
    for (int r = 12; r >= 0; --r)
        if (counts[size_t(r)] > 0)
            groups.emplace_back(counts[size_t(r)], r);
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [count, rank] : groups)
        value.ranks.push_back(rank);
    const int top = groups.empty() ? 0 : groups[0].first;
    const int second = groups.size() > 1 ? groups[1].first : 0;
    if (top == 4)
        value.category = Category::Four;
    else if (top == 3 && second == 2)
        value.category = Category::FullHouse;
    else if (top == 3)
        value.category = Category::Three;
    else if (top == 2 && second == 2)
        value.category = Category::TwoPair;
    else if (top == 2)
        value.category = Category::Pair;
    // Past this point the five ranks are distinct and descending, so a spread of exactly 4 means a
    // straight. A three-card row never gets here.
    if (row.size() != 5 || groups.size() != 5)
        return value;
    bool flush = true;
    for (Card c : row)
        flush = flush && CardSuit(c) == CardSuit(row[0]);
    int high = -1;
    if (value.ranks[0] - value.ranks[4] == 4)
        high = value.ranks[0];
    else if (value.ranks[0] == thirteencardrules::kAce && value.ranks[1] == 3 && value.ranks[4] == 0)
        high = 3; // the ace low: five high
    if (high >= 0)
    {
        // Only the high card is kept, or the ace of a five-high straight would still lead: as 3 it
        // loses to a six-high's 4.
        value.ranks = { high };
        value.category = flush ? (high == thirteencardrules::kAce ? Category::Royal : Category::StraightFlush) : Category::Straight;
    }
    else if (flush)
        value.category = Category::Flush;
    return value;
}

int ThirteenCardRules::Compare(const RowValue& a, const RowValue& b)
{
    // Compares the enumerators' values, so Category must run from weakest to strongest.
    if (a.category != b.category)
        return a.category < b.category ? -1 : 1;
    // A three-card row has fewer ranks than a five-card one, and only the shared places count: 9 9
    // A against 9 9 A 7 5 is a tie.
    const size_t n = std::min(a.ranks.size(), b.ranks.size());
    for (size_t i = 0; i < n; ++i)
        if (a.ranks[i] != b.ranks[i])
            return a.ranks[i] < b.ranks[i] ? -1 : 1;
    return 0;
}

bool ThirteenCardRules::InOrder(const Rows& rows)
{
    for (size_t r = 0; r < 3; ++r)
        if (int(rows[r].size()) != kRowSizes[r])
            return false;
    // Equal neighbours are in order too.
    return Compare(Evaluate(rows[0]), Evaluate(rows[1])) >= 0 && Compare(Evaluate(rows[1]), Evaluate(rows[2])) >= 0;
}

// Looks at the thirteen cards together, so how they are split among the rows does not matter.
bool ThirteenCardRules::IsDragon(const Rows& rows)
{
    std::array<int, 13> counts{};
    int cards = 0;
    for (const std::vector<Card>& row : rows)
        for (Card c : row)
        {
            ++counts[size_t(CardRank(c))];
            ++cards;
        }
    return cards == 13 && std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; });
}

int ThirteenCardRules::Units(const Rows& seat, const Rows& banker)
{
    const bool seatDragon = IsDragon(seat), bankerDragon = IsDragon(banker);
    // A dragon settles the result before any row is compared, and two dragons cancel out.
    if (seatDragon || bankerDragon)
        return seatDragon == bankerDragon ? 0 : (seatDragon ? 3 : -3);
    int units = 0;
    // Each row adds 1, 0 or -1: two rows won and one lost make 1.
    for (size_t r = 0; r < 3; ++r)
        units += Compare(Evaluate(seat[r]), Evaluate(banker[r]));
    return units;
}

ThirteenCardRules::Rows ThirteenCardRules::FromSlots(const std::vector<Card>& slots)
{
    Rows rows;
    // Slots 0 to 4 fill the first row, 5 to 9 the second, the rest the third; a wrong number of
    // slots shows up only in InOrder's size check.
    for (size_t i = 0; i < slots.size(); ++i)
        rows[i < 5 ? 0 : (i < 10 ? 1 : 2)].push_back(slots[i]);
    return rows;
}

ThirteenCardRules::Rows ThirteenCardRules::BotArrangement(const std::vector<Card>& hand, std::mt19937_64& roll)
{
    namespace T = thirteencardrules;
    const auto firsts = T::FiveOf(hand);
    auto arrange = [&](const std::vector<Card>& first) {
        Rows rows;
        rows[0] = first;
        const std::vector<Card> eight = T::Without(hand, first);
        rows[1] = T::FiveOf(eight).front().second;
        rows[2] = T::Without(eight, rows[1]);
        return rows;
    };
    // One of the three strongest first rows; the strongest keeps the order whatever is left.
    const uint64_t pick = DrawBelow(roll, std::min<uint64_t>(3, firsts.size()));
    Rows rows = arrange(firsts[size_t(pick)].second);
    // A weaker first row can leave a stronger five for the second, which breaks the order.
    if (!InOrder(rows))
        rows = arrange(firsts.front().second);
    return rows;
}
} // namespace gameserver
