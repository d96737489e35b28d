#pragma once
// The fifth card room's game. Six seats; the deck is the 28 cards Two to Eight of the four suits,
// numbered as the banker game numbers them (BankerRules::TableCard: card c counts c / 4 + 2
// points; 28 is no card). A hand gets three cards at the first deal and a fourth at the last. It
// has two values: the front, the points of its first two cards, and the back, the points of the
// rest (the third card, then the third and fourth); each counts mod 10. Hands compare by their
// back, then their front, then their highest card: the cards are all different, so one hand
// always wins. Every seat in the hand pays the ante first; two betting rounds follow, one after
// each deal. A bet or raise adds at least the table's minimum bet over what is to call (and at
// least the last raise); a seat that cannot cover the call goes all in for what it has. The pot
// (no side pots: the winner takes it all, the all-in seats included) goes to the last seat
// standing or to the best hand.
#include "Tools/GameServer/Dealer/Deck.h"

#include <cstdint>
#include <random>
#include <vector>

namespace gameserver
{
class FifthRoomRules
{
public:
    static constexpr int32_t kSeats = 6;
    static constexpr int32_t kNoCard = 28;
    static constexpr int32_t kCardsInHand = 4;

    // The next card of the 28 from the shuffled deck (the dealer's other cards are passed over).
    static int32_t Draw(Deck& deck);
    // The front and back values of the hand's cards (0 to 9 each).
    static int32_t Front(const std::vector<int32_t>& cards);
    static int32_t Back(const std::vector<int32_t>& cards);
    // The two values as a room shows them before the mod: the points summed.
    static int32_t FrontPoints(const std::vector<int32_t>& cards);
    static int32_t BackPoints(const std::vector<int32_t>& cards);
    // True when hand a beats hand b.
    static bool Beats(const std::vector<int32_t>& a, const std::vector<int32_t>& b);

    // A bot's choice. Strength 0 (worst) to 1 (best) from the cards it holds.
    static double Strength(const std::vector<int32_t>& cards);
    enum class Choice
    {
        Fold,
        CheckOrCall,
        Raise,
    };
    // Seeded and legal: a bot never folds when it may check, and raises only when the table lets
    // it (canRaise); weak hands facing a bet fold more often, strong ones raise.
    static Choice BotChoice(const std::vector<int32_t>& cards, int64_t toCall, bool canRaise, std::mt19937_64& rolls);
};
} // namespace gameserver
