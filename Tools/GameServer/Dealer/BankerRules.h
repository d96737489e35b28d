#pragma once
// The banker game's rules. Eight seats; the fourth (index 3) is the house's banker, who covers
// every other seat's bet. The deck is the 28 cards Two to Eight of the four suits, numbered as
// the banker table names its card faces: card c is the Two plus c / 4 in suit c % 4, so it counts
// c / 4 + 2 points; 28 is no card. Each betting seat and the banker get two cards; a hand is worth
// its points mod 10. A hand above the banker's wins its bet again (even money); any other hand,
// a tie included, loses its bet to the banker: the tie is the banker's edge.
#include "Tools/GameServer/Dealer/Deck.h"
#include "Tools/GameServer/Dealer/TableRules.h"

#include <cstdint>

namespace gameserver
{
class BankerRules
{
public:
    static constexpr int kSeats = 8;
    static constexpr int kBankerSeat = 3;
    static constexpr int kCards = 28;
    static constexpr int32_t kNoCard = 28;
    // The one fixed stake a seat may put down in one go (the table shows it as it is).
    static constexpr int64_t kFixedBet = 2000;

    // The card's number on the banker table, or kNoCard for a dealer card outside Two to Eight.
    static int32_t TableCard(Card card);
    // 2 .. 8; 0 for no card or a number past the deck.
    static int Points(int32_t card);
    // The two cards' points mod 10.
    static int Value(int32_t card1, int32_t card2);
    // What the seat's bet earns against the banker: +bet when its value is higher, -bet else.
    static int64_t Settle(int64_t bet, int seatValue, int bankerValue);
    // The room's bet limits: its own, else the big blind to fifty of them (capped by the top
    // buy-in).
    static int64_t MinBet(const TableRules& rules);
    static int64_t MaxBet(const TableRules& rules);

    // The three-card variant (TableKind::BankerThree): six seats round the banker's (index 3),
    // the whole deck, three cards a seat. A card's number is the dealer's own (rank c % 13 from
    // the Two, suit c / 13); 52 is no card. The Two to the Nine count their pips, the Ten and the
    // faces nothing, the Ace one; a hand is worth its three cards' points mod 10, settled as above.
    static constexpr int kThreeSeats = 6;
    static constexpr int32_t kThreeNoCard = 52;
    static int ThreePoints(int32_t card);
    static int ThreeValue(int32_t card1, int32_t card2, int32_t card3);
    // The variant's seats, cards a seat, no-card number and hand value.
    static int SeatsOf(TableKind kind) { return kind == TableKind::BankerThree ? kThreeSeats : kSeats; }
    static int CardsOf(TableKind kind) { return kind == TableKind::BankerThree ? 3 : 2; }
    static int32_t NoCardOf(TableKind kind) { return kind == TableKind::BankerThree ? kThreeNoCard : kNoCard; }
    static int32_t TableCardOf(TableKind kind, Card card);
    static int ValueOf(TableKind kind, int32_t card1, int32_t card2, int32_t card3);
};
} // namespace gameserver
