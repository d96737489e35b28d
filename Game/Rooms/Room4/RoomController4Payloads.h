// The fourth room's own reply payloads over the older client (the ones whose shape is room 3's
// are room 3's classes): plain classes whose public fields are named after the reply's JSON keys,
// filled by the payload reader (absent keys keep their defaults: 0 or null). Seat numbers are
// 1-based; lists are indexed by seat index. Main thread.
#pragma once

#include "Game/Network/PayloadReader.h"

namespace Game
{
// A player took a seat: room 3's fields and the player's avatar name.
struct Room4SeatJoinPayload : PayloadBase
{
    int32_t seatNumber;
    double amount;
    ScriptRef<ScriptString> playerName;
    ScriptRef<ScriptString> avatarId;
};

struct Room4RoundResetPayload : PayloadBase
{
    int32_t dealerSeatNumber;
    ScriptRef<ScriptArray> entries;         // text; a non-empty entry: the seat is in the round
    ScriptRef<ScriptArray> seatAmountTexts; // text: each seat's amount as shown
};

struct Room4CountdownPayload : PayloadBase
{
    int32_t value;
    int32_t dealerSeatNumber;
};

// Every seat's two cards and points, with the round's results (the deal) or without (all shown).
struct Room4HandsPayload : PayloadBase
{
    ScriptRef<ScriptArray> points;      // int32
    ScriptRef<ScriptArray> cards1;      // int32, 28 none
    ScriptRef<ScriptArray> cards2;      // int32, 28 none
    ScriptRef<ScriptArray> results;     // double (the deal only)
    ScriptRef<ScriptArray> playerNames; // text (the deal only)
};

struct Room4SeatCardsPayload : PayloadBase
{
    int32_t seatNumber;
    int32_t card1;
    int32_t card2;
    int32_t points;
};

struct Room4BalanceListPayload : PayloadBase
{
    ScriptRef<ScriptArray> balances; // text: numbers
};

struct Room4SeatBetPayload : PayloadBase
{
    int32_t seatNumber;
    ScriptRef<ScriptArray> bets; // double
};

void RegisterRoom4PayloadClasses();
} // namespace Game
