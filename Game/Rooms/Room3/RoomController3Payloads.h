// The third room's reply payloads over the older client (room 4 reads the seat ones too): plain
// classes whose public fields are named after the reply's JSON keys, filled by the payload reader
// (absent keys keep their defaults: 0, false or null). Seat numbers are 1-based; lists are
// indexed by seat index. Main thread.
#pragma once

#include "Game/Network/PayloadReader.h"

namespace Game
{
struct Room3SeatJoinPayload : PayloadBase
{
    int32_t seatNumber;
    double amount; // what the player brings to the table
    ScriptRef<ScriptString> playerName;
};

// A command that names one seat.
struct Room3SeatPayload : PayloadBase
{
    int32_t seatNumber;
};

// The committed bets and the winners: names (empty: nobody) and amounts by entry.
struct Room3NamedAmountsPayload : PayloadBase
{
    ScriptRef<ScriptArray> amounts;     // double
    ScriptRef<ScriptArray> playerNames; // text
};

struct Room3EntriesPayload : PayloadBase
{
    ScriptRef<ScriptArray> entries; // text; only the count is read
};

struct Room3ValuePayload : PayloadBase
{
    int32_t value;
};

struct Room3DealCardsPayload : PayloadBase
{
    int32_t dealerValue;
    ScriptRef<ScriptArray> seatValues; // int32
    ScriptRef<ScriptArray> hands;      // int32: each seat's opening card, 52 none
};

struct Room3SeatsPayload : PayloadBase
{
    ScriptRef<ScriptArray> seats; // int32; only the count is read
};

struct Room3SeatAmountPayload : PayloadBase
{
    int32_t seatNumber;
    double amount;
};

struct Room3BalancesPayload : PayloadBase
{
    ScriptRef<ScriptString> balances[8]; // balance0 … balance7: numbers as text
};

struct Room3PlayerBetPayload : PayloadBase
{
    int32_t seatNumber;
    ScriptRef<ScriptArray> sideBets; // double
    ScriptRef<ScriptArray> mainBets; // double
};

struct Room3NextTurnPayload : PayloadBase
{
    int32_t value;
    int32_t nextSeatNumber;
};

struct Room3CardDealtPayload : PayloadBase
{
    bool faceUp;
    int32_t nextSeatNumber;
    int32_t seatNumber;
    int32_t dealValue;
    int32_t cardCodes[6]; // cardCode1 … cardCode6: the card for a hand of 1 to 6 cards
};

struct Room3TextPayload : PayloadBase
{
    ScriptRef<ScriptString> amountText; // the pot total as a number's text
    ScriptRef<ScriptString> text;       // the room's info text
};

void RegisterRoom3PayloadClasses();
} // namespace Game
