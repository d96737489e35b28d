#pragma once
// The twenty-one game the third card room plays against the house. Cards are the dealer's (rank
// 0 the two ... 12 the ace): twos to tens count their pips, the faces ten, an ace eleven while the
// total stays within 21, else one. A hand's first two cards making 21 are a natural. The house
// draws to 16 and stands on every 17, soft ones too. A natural pays three to two (rounded down to
// the chip), any other win one to one; equal totals push, as does a natural against the house's
// natural; a hand over 21 loses whatever the house does; the house's natural beats a 21 of three
// or more cards.
//
// The first card room plays the same game with the player's further choices: a hand of two cards
// may double (the bet again, one card more, then the hand stands); two cards of one rank may split
// into two hands with a bet each (once; a 21 of a split hand is no natural); with the house
// showing an ace the first two cards may insure for half the bet, which pays two to one against
// the house's natural.
#include "Tools/GameServer/Dealer/Deck.h"

#include <cstdint>
#include <random>
#include <vector>

namespace gameserver
{
class TwentyOneRules
{
public:
    static constexpr int kTarget = 21;
    static constexpr int kHouseStands = 17;

    // The card's count with the ace as one (ten for the faces).
    static int PipCount(Card c);
    struct Total
    {
        int value = 0;     // the best total: an ace counts eleven where that stays within 21
        bool soft = false; // an ace counts eleven in it
    };
    static Total Count(const std::vector<Card>& cards);
    static bool IsNatural(const std::vector<Card>& cards);
    static bool IsBust(const std::vector<Card>& cards) { return Count(cards).value > kTarget; }
    // Whether the house takes another card.
    static bool HouseDraws(const std::vector<Card>& house) { return Count(house).value < kHouseStands; }
    // What a settled hand's bet brings back: 0 lost, the bet pushed, twice the bet won, the bet
    // and a half (rounded down) for a winning natural.
    static int64_t Payout(const std::vector<Card>& hand, const std::vector<Card>& house, int64_t bet);

    // Whether the two cards may split (one rank), double (two cards), and whether the house's up
    // card offers insurance (an ace).
    static bool CanSplit(const std::vector<Card>& cards) { return cards.size() == 2 && CardRank(cards[0]) == CardRank(cards[1]); }
    static bool CanDouble(const std::vector<Card>& cards) { return cards.size() == 2; }
    static bool OffersInsurance(Card houseUp);
    // The insurance's stake for a bet (half, rounded down to the chip) and what it brings back:
    // the stake and twice it against the house's natural, else nothing.
    static int64_t InsuranceStake(int64_t bet) { return bet / 2; }
    static int64_t InsurancePayout(const std::vector<Card>& house, int64_t stake) { return IsNatural(house) ? stake * 3 : 0; }
    // Payout for a hand that came from a split: its two cards making 21 count as 21, not a
    // natural.
    static int64_t SplitHandPayout(const std::vector<Card>& hand, const std::vector<Card>& house, int64_t bet);

    // A bot's choice with the house showing up: draws on 11 or less and stands on 19 or more;
    // 12 to 16 draw against a house card of seven or more and stand against less; a soft 17 or
    // less draws, a soft 18 draws against nine, ten or an ace; the roll (0..1, drawn for every
    // choice) turns the choice over one time in ten between 12 and 18, so the bots differ.
    static bool BotDraws(const std::vector<Card>& hand, Card houseUp, double roll);
};
} // namespace gameserver
