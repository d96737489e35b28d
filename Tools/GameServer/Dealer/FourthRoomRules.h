#pragma once
// The fourth card room's game: two cards a seat against the house. The deck is the 28 cards Two
// to Eight of the four suits, numbered as the room's faces (table A's) name them and as the banker
// game numbers them (BankerRules::TableCard: card c is the Two plus c / 4 of suit c % 4 and counts
// c / 4 + 2 points; 28 is no card). Every seat with a bet and the house get two cards. A hand's
// points are its two cards' summed (4 to 16), its value the points mod 10. A hand of a higher
// value than the house's wins its bet again; an equal value gets the bet back; a lower one loses
// it to the house. The bets are whole chips from kMinBet to kMaxBet; the room's three bet options
// are kOptionAmounts.
#include "Tools/GameServer/Dealer/Deck.h"

#include <cstdint>
#include <random>
#include <vector>

namespace gameserver
{
class FourthRoomRules
{
public:
    static constexpr int32_t kNoCard = 28;
    static constexpr int64_t kMinBet = 100;
    static constexpr int64_t kMaxBet = 1000;
    static constexpr int64_t kOptionAmounts[3] = { 100, 500, 1000 };

    // The room's code of a dealer's card, kNoCard for the Nines to Aces, which the room leaves out.
    static int32_t TableCard(Card card);
    // The next of the 28 from the shuffled deck (the dealer's other cards are passed over).
    static int32_t Draw(Deck& deck);
    static int32_t Points(const std::vector<int32_t>& cards);
    static int32_t Value(const std::vector<int32_t>& cards) { return Points(cards) % 10; }
    // What the settling pays a bet (0 lost, the bet back on a tie, twice the bet won).
    static int64_t Payout(const std::vector<int32_t>& seat, const std::vector<int32_t>& house, int64_t bet);
    // The amount of option 1 to 3; 0 for any other choice.
    static int64_t OptionAmount(int32_t choice);

    // A bot's bet: a drawn one of the three options, the larger ones less often, never over its
    // chips (the largest option it covers); 0 when its chips cover none.
    static int64_t BotBet(int64_t chips, std::mt19937_64& rolls);
};
} // namespace gameserver
