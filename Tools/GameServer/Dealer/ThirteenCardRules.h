#pragma once
// The thirteen-card game the second card room plays against its banker. Cards are the dealer's
// (rank 0 the two ... 12 the ace). A seat's thirteen cards lie in three rows: the first two of
// five cards, the third of three. A row is valued as a poker hand: high card, pair, two pairs,
// three of a kind, straight (the ace high or low: A-2-3-4-5 is the lowest), flush, full house,
// four of a kind, straight flush, and the ace-high straight flush above them all; a three-card
// row is only high card, pair or three of a kind. Equal categories compare their ranks, the
// grouped ranks first (the four, the three, the pairs high to low), then the kickers high to
// low; suits never break a tie.
//
// The row order: the first row at least the second, the second at least the third (a three-card
// row is weighed against five cards by its category, then by its ranks as far as it has them).
// An arrangement that breaks it is refused by the table.
//
// Scoring a seat against the banker: each row against the banker's same row, one point to the
// higher, none for equal rows; the seat's units are its points less the banker's (-3 to 3). A
// hand of thirteen different ranks (the dragon) beats any other hand whatever its rows, three
// units; two dragons are even.
#include "Tools/GameServer/Dealer/Deck.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace gameserver
{
class ThirteenCardRules
{
public:
    // Lowest to highest.
    enum class Category
    {
        HighCard,
        Pair,
        TwoPair,
        Three,
        Straight,
        Flush,
        FullHouse,
        Four,
        StraightFlush,
        Royal,
    };
    struct RowValue
    {
        Category category = Category::HighCard;
        std::vector<int> ranks; // the grouped ranks, then the kickers, high first
    };
    // The rows' sizes, in order.
    static constexpr int kRowSizes[3] = { 5, 5, 3 };
    using Rows = std::array<std::vector<Card>, 3>;

    // The value of a row of three or five cards.
    static RowValue Evaluate(const std::vector<Card>& row);
    // -1, 0 or 1 as a is below, equal to or above b.
    static int Compare(const RowValue& a, const RowValue& b);
    // Whether the rows have their sizes and keep the row order.
    static bool InOrder(const Rows& rows);
    // Thirteen different ranks.
    static bool IsDragon(const Rows& rows);
    // The seat's units against the banker (-3 to 3).
    static int Units(const Rows& seat, const Rows& banker);
    // Thirteen cards laid into rows by slot (slots 0-4 the first row, 5-9 the second, 10-12 the
    // third).
    static Rows FromSlots(const std::vector<Card>& slots);

    // A bot's (or the banker's) legal arrangement of thirteen cards: the first row one of the
    // strongest few five-card hands (the roll picks which, so bots differ), the second the best
    // five of the eight left, the rest the third; the best first row when another choice would
    // break the order.
    static Rows BotArrangement(const std::vector<Card>& hand, std::mt19937_64& roll);
};
} // namespace gameserver
