/*
 * Takes room events from the older server client, keeps their results for the game, and resolves
 * the lobby's selected keys to table records. Attach subscribes four handlers and keeps their
 * tokens, which Reset uses to take them off again. A room join passes the scene and name checks,
 * then the outside callback, and last becomes JoinedRoom, which RoomName falls back on. The Select
 * methods rest on two templates: one searches one or two catalogues and writes a label, the other
 * returns a group's record. Joins from the newer client travel separately, through Notify to a
 * list of handlers keyed by owner.
 */
#include "Game/Network/NetworkEvents.h"

#include <algorithm>

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace
{
namespace Literals = GameLiterals::Network;

void NetworkEventsLog(const std::string& text)
{
    OrvexEngine::Debug::Log(ScriptStringNew(text.c_str()).Get());
}

void NetworkEventsError(const std::string& text)
{
    OrvexEngine::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}

// The two overloads let the template below log either key type. They must stay declared above it,
// since argument-dependent lookup for int32_t or std::string does not search this namespace.
std::string NetworkEventsKeyText(int32_t key) { return std::to_string(key); }
const std::string& NetworkEventsKeyText(const std::string& key) { return key; }

// The shared selection rule: look the key up in the first catalogue, then in the second; a hit
// becomes the selection; a miss changes nothing and answers false; a non-empty label is written
// into the selection.
template<class Directory, class Key>
bool SelectInCatalogues(const std::shared_ptr<Directory>& first, const std::shared_ptr<Directory>* second, const Key& key,
                        std::shared_ptr<typename Directory::RecordType>& selection, const std::string& label)
{
    // An empty first catalogue raises even when the second holds the key; an empty second one
    // raises only after a miss in the first.
    if (!first)
        RaiseNullReferenceError();
    auto found = first->Tables.find(key);
    bool hit = found != first->Tables.end();
    if (!hit && second != nullptr)
    {
        if (!*second)
            RaiseNullReferenceError();
        found = (*second)->Tables.find(key);
        hit = found != (*second)->Tables.end();
    }
    if (!hit)
    {
        NetworkEventsError(std::string(Literals::kSelectionMissing) + NetworkEventsKeyText(key));
        return false;
    }
    // The selection moves before the label is looked at, so a hit with an empty label answers
    // false and still changes the selection.
    selection = found->second;
    if (!selection)
        return false;
    if (label.empty())
        return false;
    // The record is shared with the catalogue, so the new label shows there too.
    selection->Label = label;
    return true;
}

template<class Group>
auto SelectInGroup(Group& group, const char* groupName)
{
    if (!group.Catalogue)
        RaiseNullReferenceError();
    auto found = group.Catalogue->Tables.find(group.Key);
    if (found != group.Catalogue->Tables.end())
        group.Selection = found->second;
    else
        NetworkEventsError(std::string(Literals::kSelectionMissing) + groupName + " " + group.Key);
    // After a miss this is the earlier selection, or null if there was none, so a non-null result
    // does not prove that the key was found.
    return group.Selection;
}
} // namespace

std::string NetworkEvents::LobbyRoomName = Literals::kLobbyRoomName;

NetworkEvents* NetworkEvents::Attach()
{
    return Attach(SessionManager::GetInstance()->GetClient());
}

NetworkEvents* NetworkEvents::Attach(LegacyServerClient& client)
{
    // Without this guard a second call would handle each event twice and overwrite the tokens
    // needed to remove the first set. While subscribed, a different client passed in is ignored.
    if (!Subscribed)
    {
        LegacyEventHandlers& handlers = client.Handlers();
        m_Client = &client;
        m_Tokens[0] = handlers.RoomJoined().Add([this](const LegacyRoomPtr& room) { OnRoomJoined(room); });
        m_Tokens[1] = handlers.RoomJoinError().Add([this](const std::string& error) { OnRoomJoinError(error); });
        m_Tokens[2] = handlers.RoomList().Add([this](const LegacyRoomTablePtr& table) { OnRoomList(table); });
        m_Tokens[3] = handlers.RoomLeft().Add([this](int32_t number) { OnRoomNumber(number); });
        Subscribed = true;
    }
    JoinedRoom = nullptr;
    return this;
}

void NetworkEvents::Reset()
{
    // Catalogues are emptied in place, so other holders of the same directory see it empty too.
    // Records already selected stay alive through their own pointers.
    Rooms.clear();
    for (auto* catalogue : { &IdCatalogueA, &IdCatalogueB })
        if (*catalogue)
            (*catalogue)->Tables.clear();
    for (auto* catalogue : { &NameCatalogueA, &NameCatalogueB })
        if (*catalogue)
            (*catalogue)->Tables.clear();
    if (GroupE.Catalogue)
        GroupE.Catalogue->Tables.clear();
    if (GroupF.Catalogue)
        GroupF.Catalogue->Tables.clear();
    if (GroupG.Catalogue)
        GroupG.Catalogue->Tables.clear();
    if (m_Client != nullptr)
    {
        LegacyEventHandlers& handlers = m_Client->Handlers();
        // Token indexes must match the order in Attach. The handlers capture this object, so they
        // have to come off before it is destroyed if the client can still raise events.
        handlers.RoomJoined().Remove(m_Tokens[0]);
        handlers.RoomJoinError().Remove(m_Tokens[1]);
        handlers.RoomList().Remove(m_Tokens[2]);
        handlers.RoomLeft().Remove(m_Tokens[3]);
        m_Client = nullptr;
    }
    Subscribed = false;
}

void RoomJoinedCallbacks::Add(const void* owner, Handler handler)
{
    // Removing first keeps one entry per owner, and also moves an owner that is added again to the
    // end of the calling order.
    Remove(owner);
    m_Entries.emplace_back(owner, std::make_shared<Handler>(std::move(handler)));
}

void RoomJoinedCallbacks::Remove(const void* owner)
{
    std::erase_if(m_Entries, [owner](const auto& entry) { return entry.first == owner; });
}

bool RoomJoinedCallbacks::Contains(const void* owner) const
{
    return std::any_of(m_Entries.begin(), m_Entries.end(), [owner](const auto& entry) { return entry.first == owner; });
}

void RoomJoinedCallbacks::Invoke(const std::any& room)
{
    // A copy: the handlers stay alive and the walk stays valid while they change the list. A
    // handler that an earlier one removed is not called.
    const auto entries = m_Entries;
    // Handlers added during the walk wait for the next Invoke, as they are not in the copy. An
    // empty std::function is skipped because calling it would throw.
    for (const auto& [owner, handler] : entries)
        if (Contains(owner) && *handler)
            (*handler)(room);
}

void NetworkEvents::Notify(const std::any& room)
{
    Callback.Invoke(room);
}

bool NetworkEvents::SelectById(const std::string& label)
{
    return SelectInCatalogues(IdCatalogueA, &IdCatalogueB, SelectedId, IdSelection, label);
}

bool NetworkEvents::SelectByName(const std::string& label)
{
    NetworkEventsError(std::string(Literals::kSelectByNameTrace) + SelectedName);
    return SelectInCatalogues(NameCatalogueA, &NameCatalogueB, SelectedName, NameSelection, label);
}

bool NetworkEvents::SelectE(const std::string& label)
{
    // The template arguments are spelled out because Directory cannot be deduced from a nullptr
    // argument.
    return SelectInCatalogues<TableDirectory2, std::string>(GroupE.Catalogue, nullptr, GroupE.Key, GroupE.Selection, label);
}

std::shared_ptr<TableRecord4> NetworkEvents::SelectF() { return SelectInGroup(GroupF, "F"); }
std::shared_ptr<TableRecord5> NetworkEvents::SelectG() { return SelectInGroup(GroupG, "G"); }
std::shared_ptr<TableRecord6> NetworkEvents::SelectH() { return SelectInGroup(GroupH, "H"); }
std::shared_ptr<TableRecord7> NetworkEvents::SelectI() { return SelectInGroup(GroupI, "I"); }

std::string NetworkEvents::RoomName() const
{
    // Settings win even when their name is empty; the joined room is consulted only when there are
    // none.
    if (Settings)
        return Settings->Name;
    if (JoinedRoom && JoinedRoom->GetName() != LobbyRoomName)
        return JoinedRoom->GetName();
    return std::string();
}

void NetworkEvents::OnRoomJoined(const LegacyRoomPtr& room)
{
    if (!room)
        RaiseNullReferenceError();
    const std::string scene = ScriptStringToUtf8(OrvexEngine::Application::get_loadedSceneName().Get());
    if (scene == Literals::kLobbySceneName || scene == Literals::kLobbyTablesSceneName)
    {
        // The id is recorded only in the two lobby scenes, whereas JoinedRoom below is set in any
        // scene, so the two can refer to different rooms.
        JoinedRoomId = room->GetId();
        if (room->GetName() != LobbyRoomName)
        {
            const int32_t kind = LobbyController::currentGameKind;
            if (bool* flag = RoomJoinFlags::ForKind(kind))
            {
                const int line = kind == 1 ? 0 : kind <= 3 ? 1 : kind - 2;
                NetworkEventsLog(Literals::kJoinedKindLines[line]);
                *flag = true;
            }
        }
    }
    // The callback runs before JoinedRoom changes, so Room() still gives the previous room inside
    // it; if it throws, JoinedRoom keeps that room.
    if (RoomJoinedCallback)
        RoomJoinedCallback(room);
    JoinedRoom = room;
}

void NetworkEvents::OnRoomJoinError(const std::string& error)
{
    NetworkEventsError(std::string(Literals::kRoomJoinErrorLine) + error);
    UIManager::GetInstance()->ShowMessage(Localization::Get(Literals::kRoomJoinErrorKey));
    UIManager::GetInstance()->HideLoading(true);
}

void NetworkEvents::OnRoomList(const LegacyRoomTablePtr& table)
{
    try
    {
        if (!table)
            RaiseNullReferenceError();
        // Lists are merged by id: a room missing from the new list stays stored.
        for (const auto& [id, room] : *table)
            Rooms[id] = room;
    }
    catch (...)
    {
        // The failure ends here and does not reach the client's event dispatch. Both texts
        // describe the exception in flight, so they are read inside the catch block.
        NetworkEventsLog(std::string(Literals::kRoomListFailure) + CurrentFailureMessage() + Literals::kRoomListSeparator + CurrentFailureText());
    }
}

void NetworkEvents::OnRoomNumber(int32_t number)
{
    // Leaving is only logged; JoinedRoom and Rooms keep their values.
    NetworkEventsLog(std::string(Literals::kRoomNumberLine) + std::to_string(number));
}
} // namespace Game
