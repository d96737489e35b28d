/*
 * Keeps the client's rooms in two tables, by id and by name, next to a list of followed groups.
 * AddRoom and RemoveRoom update both tables, one lock after the other, so another thread can
 * briefly find a room in one table and not in the other. List queries scan the id table under its
 * lock and return copies of the references, which callers can walk without a lock. Joined and
 * managed states live in the rooms themselves.
 */
#include "ServerClient/Data/RoomManager.h"

#include <algorithm>

// The facade pointer is only stored and handed back by Facade(); the manager does not delete it.
RoomManager::RoomManager(ServerFacadeLink* facade) : m_Facade(facade)
{
}

void RoomManager::AddRoom(const ServerRoomRef& room, bool addGroup)
{
    if (!room)
        return;
    {
        Mutex::AutoLock lock(m_IdsLock);
        // A room already stored under this id is replaced in the table, without a merge;
        // ReplaceRoom is the call that keeps the held one.
        m_RoomsById[room->Id()] = room;
    }
    {
        Mutex::AutoLock lock(m_NamesLock);
        m_RoomsByName[room->Name()] = room;
    }
    if (addGroup)
    {
        // Check and append under one lock so two threads cannot both add the group.
        Mutex::AutoLock lock(m_GroupsLock);
        // ContainsGroup and AddGroup lock m_GroupsLock again on the same thread, so this relies on
        // a Mutex its owner can re-enter.
        if (!ContainsGroup(room->GroupId()))
            AddGroup(room->GroupId());
    }
    else
        room->SetIsManaged(false);
}

// Callers must go on with the returned room: when the id is already held, the argument is only
// merged from and never stored. In that case addGroup has no effect.
ServerRoomRef RoomManager::ReplaceRoom(const ServerRoomRef& room, bool addGroup)
{
    if (!room)
        return nullptr;
    ServerRoomRef held = GetRoomById(room->Id());
    if (held)
    {
        held->Merge(*room);
        return held;
    }
    AddRoom(room, addGroup);
    return room;
}

bool RoomManager::ContainsGroup(const std::string& groupId) const
{
    Mutex::AutoLock lock(m_GroupsLock);
    return std::find(m_Groups.begin(), m_Groups.end(), groupId) != m_Groups.end();
}

// Callers that need unique entries must check first, as AddRoom does.
void RoomManager::AddGroup(const std::string& groupId)
{
    Mutex::AutoLock lock(m_GroupsLock);
    m_Groups.push_back(groupId);
}

std::vector<std::string> RoomManager::Groups() const
{
    Mutex::AutoLock lock(m_GroupsLock);
    return m_Groups;
}

void RoomManager::RemoveGroup(const std::string& groupId)
{
    {
        Mutex::AutoLock lock(m_GroupsLock);
        auto found = std::find(m_Groups.begin(), m_Groups.end(), groupId);
        if (found != m_Groups.end())
            m_Groups.erase(found);
    }
    // The group lock is released by now, and the loop runs over a copied list, so RemoveRoom can
    // take the table locks and erase entries without disturbing it. The rooms are handled even if
    // the group was not in the list.
    for (const ServerRoomRef& room : GetRoomListFromGroup(groupId))
    {
        if (!room->IsJoined())
            RemoveRoom(room);
        else
            room->SetIsManaged(false);
    }
}

void RoomManager::ChangeRoomName(const ServerRoomRef& room, const std::string& newName)
{
    if (!room)
        return;
    // The old name has to be read before SetName, as it is the key of the entry to erase.
    std::string oldName = room->Name();
    room->SetName(newName);
    Mutex::AutoLock lock(m_NamesLock);
    // Erasing before inserting matters when both names are equal: the other order would delete the
    // entry just written.
    m_RoomsByName.erase(oldName);
    m_RoomsByName[newName] = room;
}

void RoomManager::ChangeFlagC(const ServerRoomRef& room, bool value)
{
    if (room)
        room->SetFlagC(value);
}

// Changes the room only; neither table is keyed by capacity, so no manager lock is taken.
void RoomManager::ChangeRoomCapacity(const ServerRoomRef& room, int32_t maxUsers, int32_t maxSpectators)
{
    if (!room)
        return;
    room->SetMaxUsers(maxUsers);
    room->SetMaxSpectators(maxSpectators);
}

ServerRoomRef RoomManager::GetRoomById(int32_t id) const
{
    // Locked: the reader thread adds and removes rooms while the game looks them up.
    Mutex::AutoLock lock(m_IdsLock);
    auto found = m_RoomsById.find(id);
    return found == m_RoomsById.end() ? nullptr : found->second;
}

// Uses the name table and its own lock, so a renamed room is found under its new name only once
// ChangeRoomName has updated the table.
ServerRoomRef RoomManager::GetRoomByName(const std::string& name) const
{
    Mutex::AutoLock lock(m_NamesLock);
    auto found = m_RoomsByName.find(name);
    return found == m_RoomsByName.end() ? nullptr : found->second;
}

std::vector<ServerRoomRef> RoomManager::GetRoomList() const
{
    Mutex::AutoLock lock(m_IdsLock);
    std::vector<ServerRoomRef> list;
    for (const auto& entry : m_RoomsById)
        list.push_back(entry.second);
    return list;
}

// The group is compared on each room at call time, since there is no table by group; the cost
// grows with all known rooms.
std::vector<ServerRoomRef> RoomManager::GetRoomListFromGroup(const std::string& groupId) const
{
    Mutex::AutoLock lock(m_IdsLock);
    std::vector<ServerRoomRef> list;
    for (const auto& entry : m_RoomsById)
        if (entry.second->GroupId() == groupId)
            list.push_back(entry.second);
    return list;
}

std::vector<ServerRoomRef> RoomManager::GetJoinedRooms() const
{
    Mutex::AutoLock lock(m_IdsLock);
    std::vector<ServerRoomRef> list;
    for (const auto& entry : m_RoomsById)
        if (entry.second->IsJoined())
            list.push_back(entry.second);
    return list;
}

std::vector<ServerRoomRef> RoomManager::GetUserRooms(const ServerUserRef& user) const
{
    Mutex::AutoLock lock(m_IdsLock);
    std::vector<ServerRoomRef> list;
    for (const auto& entry : m_RoomsById)
        if (entry.second->ContainsUser(user))
            list.push_back(entry.second);
    return list;
}

// Erases by the room's current id and name, not by object identity, so a room that is not stored
// is simply ignored if nothing shares its keys. The id lock is released before the name lock is
// taken.
void RoomManager::RemoveRoom(const ServerRoomRef& room)
{
    if (!room)
        return;
    {
        Mutex::AutoLock lock(m_IdsLock);
        m_RoomsById.erase(room->Id());
    }
    Mutex::AutoLock lock(m_NamesLock);
    m_RoomsByName.erase(room->Name());
}

// Only the rooms' own user lists change, so the iteration over the table stays valid, and a room
// that loses its last user remains stored.
void RoomManager::RemoveUser(const ServerUserRef& user)
{
    Mutex::AutoLock lock(m_IdsLock);
    for (const auto& entry : m_RoomsById)
        if (entry.second->ContainsUser(user))
            entry.second->RemoveUser(user);
}
