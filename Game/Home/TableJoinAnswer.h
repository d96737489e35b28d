// The table-join answer of the older game server as the sign-in screens read it: the players
// of the table from its flat player list (23 entries a player; the number, name, second amount,
// first text and amount are read) into the player registry. Main thread.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"

#include <cstdint>

namespace Game
{
inline constexpr int32_t kTablePlayerEntries = 23;

// A number of an extension reply, which the server sends as a number or as its decimal text;
// anything else (no value, a non-numeric text) raises the format error.
double ReplyNumber(const LegacyValue& value);

// Adds a player for every whole record of the list whose name entry is a text; a name already
// registered keeps its record (the registry logs the duplicate). Numbers are taken as numbers
// or parsed from text; a missing or unreadable amount raises the format error and stops there,
// the players before it staying registered. Returns the number of records read.
int32_t ReadTablePlayers(const LegacyDataObject& list);
} // namespace Game
