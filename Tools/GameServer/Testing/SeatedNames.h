// The names a scripted table's state reply seats, each folded to lower case: the scripted
// tables' tests read from them that no two seated players differ only in case (the road's
// account "ANN" beside a scripted "ann" read as one player in two seats).
#pragma once

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/TableScreenScript.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace gameserver::scripttest
{
inline std::vector<std::string> FoldedSeatedNames(const TableScreenReply& state)
{
    namespace lit = GameLiterals::TableScreen;
    std::vector<std::string> names;
    const TypedArrayRef players = state.params->GetObject(lit::kKeyData)->GetArray(lit::kKeyPlayers);
    for (int32_t i = 0; players && i < players->Size(); ++i)
    {
        std::string name = players->GetObject(i)->GetText(lit::kKeyUserName).value_or("");
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        names.push_back(name);
    }
    return names;
}
} // namespace gameserver::scripttest
