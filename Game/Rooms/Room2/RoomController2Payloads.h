// The second room's reply payloads over the older client that room 1's and room 5's do not
// already give (RoomController2.cpp reads those too: the seat, bet, timer, settle, collect and
// notice payloads): plain classes whose public fields are named after the reply's JSON keys,
// filled by the payload reader (absent keys keep their defaults). Seat numbers are 1-based;
// lists are indexed by seat index. Main thread.
#pragma once

#include "Game/Network/PayloadReader.h"

namespace Game
{
struct ArrangeRoundResetPayload : PayloadBase
{
    ScriptRef<ScriptArray> names;   // text
    ScriptRef<ScriptArray> amounts; // double
};

// The deal and the reveal: card list c (cards0 … cards12) holds card position c of every seat.
struct ArrangeDealPayload : PayloadBase
{
    ScriptRef<ScriptArray> cards[13]; // int32
};

struct HandsRevealedPayload : PayloadBase
{
    ScriptRef<ScriptArray> flags;         // int32; -1: the third outcome
    ScriptRef<ScriptArray> results;       // double
    ScriptRef<ScriptArray> secondResults; // double
    ScriptRef<ScriptArray> marks;         // text; empty: no reveal
    ScriptRef<ScriptArray> rows1;         // text: the row's category code
    ScriptRef<ScriptArray> rows2;
    ScriptRef<ScriptArray> rows3;
};

struct ArrangeSeatInfoPayload : PayloadBase
{
    double info[4]; // info0 … info3
};

struct SideBetAcceptedPayload : PayloadBase
{
    int32_t pair;
    double amount;
};

struct SideBetOfferedPayload : PayloadBase
{
    int32_t first;
    int32_t second;
    double amount;
};

struct ArrangeRoundNumberPayload : PayloadBase
{
    int32_t round;
    ScriptRef<ScriptArray> names; // text
};

// Registers these with the first and fifth rooms' payload classes.
void RegisterRoom2PayloadClasses();
} // namespace Game
