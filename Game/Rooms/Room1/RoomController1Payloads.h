// The first room's reply payloads over the older client: plain classes whose public fields are
// named after the reply's JSON keys, filled by the payload reader (absent keys keep their
// defaults: 0, false or null). Lists are indexed by seat index. Main thread.
#pragma once

#include "Game/Network/PayloadReader.h"

namespace Game
{
struct SeatTakenPayload : PayloadBase
{
    int32_t seat;
    double amount;
    ScriptRef<ScriptString> name;
    ScriptRef<ScriptString> avatar; // the avatar's id (the fifth room fetches it)
};

struct SeatLeftPayload : PayloadBase
{
    int32_t seat;
};

struct BetsOpenedPayload : PayloadBase
{
    ScriptRef<ScriptArray> amounts; // double
    ScriptRef<ScriptArray> names;   // text
};

struct RoundResetPayload : PayloadBase
{
    ScriptRef<ScriptArray> names;       // text
    ScriptRef<ScriptArray> amountTexts; // text
};

struct BetTimerPayload : PayloadBase
{
    int32_t seconds;
};

struct InitialDealPayload : PayloadBase
{
    int32_t dealerValue;
    int32_t turn;
    ScriptRef<ScriptArray> values; // int32
    ScriptRef<ScriptArray> first;  // int32
    ScriptRef<ScriptArray> second; // int32
};

struct BankerCardPayload : PayloadBase
{
    int32_t card;
    int32_t value;
};

struct ActionsClosedPayload : PayloadBase
{
    ScriptRef<ScriptArray> seats; // int32
};

struct SeatSettledPayload : PayloadBase
{
    int32_t seat;
    double amount;
};

struct BankCollectedPayload : PayloadBase
{
    int32_t seat;
    ScriptRef<ScriptString> amount; // a number's text
};

struct SeatInfoTextPayload : PayloadBase
{
    ScriptRef<ScriptString> texts[8]; // t0 … t7
};

struct SeatAmountsPayload : PayloadBase
{
    int32_t seat;
    ScriptRef<ScriptArray> amounts; // double
};

struct SeatNumberPayload : PayloadBase
{
    int32_t seat;
};

struct CardDealtPayload : PayloadBase
{
    bool firstFlag;
    bool secondFlag;
    int32_t turn;
    int32_t seat;
    int32_t hand; // 1: the second hand
    int32_t firstValue;
    int32_t secondValue;
    ScriptRef<ScriptArray> firstCards;  // 7 int32, 52 = empty
    ScriptRef<ScriptArray> secondCards; // 7 int32, 52 = empty
};

struct DoubledDownPayload : PayloadBase
{
    int32_t turn;
    int32_t seat;
};

struct RoundNumberPayload : PayloadBase
{
    int32_t round;
};

struct BalanceChangedPayload : PayloadBase
{
    ScriptRef<ScriptString> balance; // a number's text
};

struct TableClearedPayload : PayloadBase
{
};

struct WinnerShownPayload : PayloadBase
{
    ScriptRef<ScriptArray> names;   // text
    ScriptRef<ScriptArray> amounts; // double
};

void RegisterRoom1PayloadClasses();
} // namespace Game
