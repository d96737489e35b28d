// The words the older hold'em tables read: table A2 and table B get the same dealer events in
// the same data-object layout (seat, bet, stack under the first keys; cards as rank and suit
// texts; pots from key 3), but name their commands, seat events, cards and results each its own
// way. One speaker (TableA2Speaker) speaks either table through these words. Plain values.
#pragma once

#include "Tools/GameServer/Dealer/Deck.h"

#include <cstdint>
#include <string>

namespace gameserver
{
// Which older-client table a dealer room's older-protocol watchers sit at.
enum class OlderTable : int
{
    A2,
    B,
};

struct OlderTableWords
{
    OlderTable table = OlderTable::A2;
    // Seat events: the key that marks one, its value for a seat taken and for a seat left, the
    // seat taken's command and the key of its three amounts ('*'-joined).
    const char* seatEventKey;
    const char* seatTaken;
    const char* seatLeft;
    const char* seatedCommand;
    const char* amountsKey;
    // The table commands.
    const char* blind;
    const char* raise;
    const char* holeCards;
    const char* limits;
    const char* river;
    const char* wonWithoutShowdown;
    const char* winner;
    const char* shownHands;
    const char* topUpArmed;
    // The winner detail's keys beside the shared ones: the amount won, the second amount (a
    // jackpot or bonus, always 0 here) and the best five's names (after a four-letter prefix).
    const char* wonKey;
    const char* secondWinKey;
    const char* bestKey;
    // A refused action's and a refused seat's notice texts.
    const char* actionRefused;
    const char* seatRefused;

    static const OlderTableWords& For(OlderTable table);

    // A card as the table reads it: its rank and suit texts, the numbers its restored board
    // carries, and the name the table gives the card's image (its best five are found by it).
    std::string RankText(Card card) const;
    std::string SuitText(Card card) const;
    int32_t RankNumber(Card card) const;
    int32_t SuitNumber(Card card) const;
    std::string CardName(Card card) const;
};
} // namespace gameserver
