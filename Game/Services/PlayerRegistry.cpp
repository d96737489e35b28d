/*
 * Keeps the player records in a map ordered by name, with the local player's record held a second
 * time in localPlayer. SetLocalPlayer empties the map, so other players have to be added after it.
 * Look-ups return raw pointers into shared records, valid only while something still owns the
 * record. Walks that may change the map go over a snapshot, and views are tested for being alive
 * before use.
 */
#include "Game/Services/PlayerRegistry.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "ScriptApi/Core/Logging.h"

#include <vector>

namespace Game
{
namespace
{
namespace L = GameLiterals::Services;

// A destroyed engine object can leave a non-null pointer behind, so the null test alone is not
// enough.
bool Alive(OrvexEngine::GameObject* view)
{
    return view != nullptr && OrvexEngine::Object::op_Implicit(view);
}

// The records first: the walk may remove entries.
std::vector<std::shared_ptr<PlayerInfo>> Snapshot(const std::map<std::string, std::shared_ptr<PlayerInfo>>& players)
{
    std::vector<std::shared_ptr<PlayerInfo>> list;
    list.reserve(players.size());
    for (const auto& [name, player] : players)
        list.push_back(player);
    return list;
}
} // namespace

void PlayerRegistry::SetLocalPlayer(const std::string& name, const std::string& credential)
{
    players.clear();
    localPlayer = std::make_shared<LocalPlayerInfo>(name, credential);
    hasLocalPlayer = true;
    players[name] = localPlayer;
}

void PlayerRegistry::AddPlayer(std::shared_ptr<PlayerInfo> player)
{
    if (!player)
        return;
    // Copied, not referenced: on a duplicate, emplace may destroy the rejected record, and the log
    // line still needs its name.
    const std::string name = player->GetName();
    if (!players.emplace(name, std::move(player)).second)
        OrvexEngine::Debug::LogError(ScriptStringNew((std::string(L::kDuplicatePlayerLine) + name).c_str()).Get());
}

bool PlayerRegistry::RemovePlayer(const std::string& name)
{
    // Erases the table's entry only; localPlayer keeps its own hold on the local record.
    return players.erase(name) != 0;
}

void PlayerRegistry::RemoveUnflaggedPlayers()
{
    // The snapshot also keeps each record alive while erase reads the name out of it.
    for (const auto& player : Snapshot(players))
        if (!player->GetFlag())
            players.erase(player->GetName());
}

int32_t PlayerRegistry::CountUnflaggedPlayers() const
{
    int32_t count = 0;
    for (const auto& player : Snapshot(players))
        if (!player->GetFlag())
            ++count;
    return count;
}

PlayerInfo* PlayerRegistry::FindPlayerByName(const std::string& name) const
{
    // Compares the record's current name, not the map key, so a record renamed through SetName is
    // found here while GetPlayer still goes by the key.
    for (const auto& [key, player] : players)
        if (player && player->GetName() == name)
            return player.get();
    return nullptr;
}

PlayerInfo* PlayerRegistry::FindPlayerByNumber(int32_t number) const
{
    // With equal numbers the first name in map order wins: "ann" comes before "bob".
    for (const auto& [key, player] : players)
        if (player && player->GetNumber() == number)
            return player.get();
    return nullptr;
}

PlayerInfo* PlayerRegistry::GetPlayer(const std::string& name) const
{
    if (name.empty())
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(L::kEmptyPlayerNameLine).Get());
        return nullptr;
    }
    auto found = players.find(name);
    return found == players.end() ? nullptr : found->second.get();
}

OrvexEngine::GameObject* PlayerRegistry::GetPlayerView(const std::string& name) const
{
    PlayerInfo* player = FindPlayerByName(name);
    if (player != nullptr && Alive(player->GetView()))
        return player->GetView();
    // The line ends with the table's size, which tells an empty table from a single missing
    // player.
    const std::string line = std::string(L::kMissingViewFirst) + name + L::kMissingViewSecond + std::to_string(players.size());
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
    return nullptr;
}

OrvexEngine::GameObject* PlayerRegistry::GetLivePlayerView(const std::string& name) const
{
    PlayerInfo* player = GetPlayer(name);
    return player != nullptr && Alive(player->GetView()) ? player->GetView() : nullptr;
}

bool PlayerRegistry::IsLocalPlayerView(OrvexEngine::Object* object) const
{
    // Without this test a null argument would match the blank local record, which has no view
    // either.
    if (!hasLocalPlayer)
        return false;
    return OrvexEngine::Object::op_Equality(localPlayer->GetView(), object);
}

void PlayerRegistry::ForEachPlayerView(bool active) const
{
    for (const auto& player : Snapshot(players))
        if (Alive(player->GetView()))
            player->GetView()->SetActive(active);
}
ScriptRef<OrvexEngine::GameObject> PlayerRegistry::CreatePlayerView()
{
    return ResourceUtil::InstantiateResource(GameLiterals::Services::kPlayerViewResource);
}
} // namespace Game
