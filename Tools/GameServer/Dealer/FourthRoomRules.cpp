#include "Tools/GameServer/Dealer/FourthRoomRules.h"

#include "Tools/GameServer/Dealer/BankerRules.h"

namespace gameserver
{
int32_t FourthRoomRules::TableCard(Card card) { return BankerRules::TableCard(card); }

int32_t FourthRoomRules::Draw(Deck& deck)
{
    // A shuffled 52 holds the 28 in a random order among the rest; a full round takes 18.
    while (deck.Remaining() > 0)
    {
        const int32_t card = TableCard(deck.Next());
        if (card != kNoCard)
            return card;
    }
    return kNoCard;
}

int32_t FourthRoomRules::Points(const std::vector<int32_t>& cards)
{
    int32_t points = 0;
    for (int32_t card : cards)
        points += BankerRules::Points(card);
    return points;
}

int64_t FourthRoomRules::Payout(const std::vector<int32_t>& seat, const std::vector<int32_t>& house, int64_t bet)
{
    const int32_t own = Value(seat), theirs = Value(house);
    if (own > theirs)
        return bet * 2;
    return own == theirs ? bet : 0;
}

int64_t FourthRoomRules::OptionAmount(int32_t choice) { return choice >= 1 && choice <= 3 ? kOptionAmounts[choice - 1] : 0; }

int64_t FourthRoomRules::BotBet(int64_t chips, std::mt19937_64& rolls)
{
    // Six in ten the first option, three the second, one the third.
    const uint64_t roll = DrawBelow(rolls, 10);
    int32_t choice = roll < 6 ? 1 : roll < 9 ? 2 : 3;
    while (choice > 0 && OptionAmount(choice) > chips)
        --choice;
    return OptionAmount(choice);
}
} // namespace gameserver
