// The payload classes of the lobby's JSON replies (the older server's room lists of the game kinds
// 1 to 7, the details and players of the room being joined, the jackpot that completes an entry
// and the balance update), read by the payload reader by member name, and the list accessors
// the handlers read them with. The member names are the keys the game server writes.
#pragma once

#include "Game/Network/PayloadReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
// Kind 1's list: the players as texts, no seat counts.
struct JsonRoomList1 : PayloadBase
{
    int32_t count;
    ScriptRef<ScriptArray> amountsA; // texts
    ScriptRef<ScriptArray> amountsB;
    ScriptRef<ScriptArray> amountsC;
    ScriptRef<ScriptArray> playersTexts;
    ScriptRef<ScriptArray> names;
};

// The lists of kinds 2 to 7 (B: 2, 3 and 7; C: 4 and 6; D: 5) share their fields.
struct JsonRoomListB : PayloadBase
{
    int32_t count;
    ScriptRef<ScriptArray> players;    // 32-bit integers
    ScriptRef<ScriptArray> maxPlayers; // texts from here on
    ScriptRef<ScriptArray> amountsA;
    ScriptRef<ScriptArray> amountsB;
    ScriptRef<ScriptArray> amountsC;
    ScriptRef<ScriptArray> names;
};
struct JsonRoomListC : JsonRoomListB {};
struct JsonRoomListD : JsonRoomListB {};

// The players of a room being joined: names and two texts, amounts as numbers (kind 5: texts).
struct JsonRoomPlayers : PayloadBase
{
    ScriptRef<ScriptArray> playerNames;
    ScriptRef<ScriptArray> playerTextsA;
    ScriptRef<ScriptArray> playerTextsB;
    ScriptRef<ScriptArray> playerAmounts; // 64-bit floats
};

struct JsonRoomDetails1 : JsonRoomPlayers
{
    double valueA, valueB, valueC, valueD;
    double amountA, amountB, amountC;
    int32_t markValue;
};

// Kinds 2 and 3; seatNumber is the local player's 1-based seat at a kind-3 table.
struct JsonRoomDetails2 : JsonRoomPlayers
{
    double valueA, valueB, valueC, valueD, valueE, valueF, valueG;
    double amountA, amountB;
    int32_t seatNumber;
};

// Kinds 4 and 6.
struct JsonRoomDetails4 : JsonRoomPlayers
{
    double amountA, amountB;
    double baseValue;
    bool optionFlag;
    double settingA, settingB, settingC, settingD, settingE, settingF, settingG, settingH;
    ScriptRef<ScriptString> settingText;
};

struct JsonRoomDetails5 : PayloadBase
{
    ScriptRef<ScriptArray> playerNames;
    ScriptRef<ScriptArray> playerTextsA;
    ScriptRef<ScriptArray> playerTextsB;
    ScriptRef<ScriptArray> playerAmountTexts; // texts
    double amountA, amountB;
    double extraAmount;
    ScriptRef<ScriptArray> settingList; // texts
};

struct JsonRoomDetails7 : JsonRoomPlayers
{
    double valueA, valueB, valueC, valueD, valueE, valueF, valueG, valueH, valueI;
    double amountA, amountB;
};

struct JsonJackpotReply : PayloadBase
{
    ScriptRef<ScriptString> jackpot;
};

struct JsonBalanceReply : PayloadBase
{
    ScriptRef<ScriptString> amount;
    double accountValueA, accountValueB, accountValueC;
    ScriptRef<ScriptArray> infoPairs; // texts
};

// Registers the classes above in the game's assembly (part of the lobby's registration).
void RegisterLobbyPayloadClasses();

// The class of a lobby payload by its name (registered on first use).
ScriptClass* LobbyPayloadClass(const char* name);

// A payload read from JSON text; a text that does not read into the class raises the
// serialization failure (the reply then ends).
template<class T>
ScriptRef<T> ReadLobbyPayload(const std::string& json, const char* className);
ScriptRef<ScriptObject> ReadLobbyPayloadObject(const std::string& json, const char* className);
template<class T>
ScriptRef<T> ReadLobbyPayload(const std::string& json, const char* className)
{
    ScriptRef<ScriptObject> object = ReadLobbyPayloadObject(json, className);
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}

// A payload list's entries: its length (0 for a missing list); an entry at an index the list
// does not have raises the argument-out-of-range failure, as reading past a list does.
size_t PayloadListLength(const ScriptRef<ScriptArray>& list);
std::string PayloadText(const ScriptRef<ScriptArray>& list, size_t index);
int32_t PayloadInt(const ScriptRef<ScriptArray>& list, size_t index);
double PayloadDouble(const ScriptRef<ScriptArray>& list, size_t index);
std::vector<std::string> PayloadTexts(const ScriptRef<ScriptArray>& list);
} // namespace Game
