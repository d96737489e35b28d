// The fifth room's reply payloads over the older client: plain classes whose public fields are
// named after the reply's JSON keys, filled by the payload reader (absent keys keep their
// defaults). Lists are indexed by seat index; seat numbers are one-based. The seat, round,
// balance and winner payloads are the first room's (RoomController1Payloads.h): the two rooms'
// servers send them alike. Main thread.
#pragma once

#include "Game/Network/PayloadReader.h"

namespace Game::Room5
{
// RoundStarted and BetsOpened.
struct RoundStartPayload : PayloadBase
{
    int32_t next;   // the seat number whose turn starts
    double pot;
    ScriptRef<ScriptArray> bets;   // double
    ScriptRef<ScriptArray> stacks; // double
    ScriptRef<ScriptArray> names;  // text
};

struct StacksPayload : PayloadBase
{
    ScriptRef<ScriptArray> names;  // text
    ScriptRef<ScriptArray> stacks; // double
};

// The hand's cards and values: three cards at the first deal, four at the last.
struct ThreeCardDealPayload : PayloadBase
{
    double callBase;
    double raise;
    ScriptRef<ScriptArray> firstValues;  // int32
    ScriptRef<ScriptArray> secondValues; // int32
    ScriptRef<ScriptArray> cards[3];     // cards1 … cards3, int32 card codes
    ScriptRef<ScriptArray> stacks;       // double
    ScriptRef<ScriptArray> bets;         // double
    ScriptRef<ScriptArray> names;        // text
};

struct FourCardDealPayload : PayloadBase
{
    double pot;
    ScriptRef<ScriptArray> firstValues;  // int32
    ScriptRef<ScriptArray> secondValues; // int32
    ScriptRef<ScriptArray> cards[4];     // cards1 … cards4
    ScriptRef<ScriptArray> names;        // text
};

struct PotPayload : PayloadBase
{
    double amount;
};

// The five actions (bet, call, check, fold, all-in).
struct ActionPayload : PayloadBase
{
    int32_t next;  // seat number
    int32_t actor; // seat number
    double callBase;
    double raise;
    ScriptRef<ScriptArray> bets;   // double
    ScriptRef<ScriptArray> stacks; // double
};

struct ShowdownPayload : PayloadBase
{
    int32_t winner; // seat index
    bool noReveal;
    double pot;
    ScriptRef<ScriptString> winAmount;   // a number's text
    ScriptRef<ScriptArray> firstValues;  // int32
    ScriptRef<ScriptArray> secondValues; // int32
    ScriptRef<ScriptArray> cards[4];     // cards1 … cards4
    ScriptRef<ScriptArray> statuses;     // text
    ScriptRef<ScriptArray> names;        // text
};

struct RoomNoticePayload : PayloadBase
{
    ScriptRef<ScriptString> text;
};

// Registers these and the first room's payload classes (the script namespace "Room5").
void RegisterPayloadClasses();
} // namespace Game::Room5
