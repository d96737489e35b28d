// RoomManager: all rooms the client knows of, by id and by name, and the list of followed room
// groups. The system responses change it on the reader thread while the game reads it on the
// main thread; each of the three tables has its own lock and operations hold one at a time.
#pragma once

#include "ServerClient/Data/ServerRoom.h"
#include "Runtime/Threads/Mutex.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ServerFacadeLink;

class RoomManager
{
public:
    explicit RoomManager(ServerFacadeLink* facade);
    RoomManager(const RoomManager&) = delete;
    RoomManager& operator=(const RoomManager&) = delete;

    // Stores the room by id and name; with addGroup its group is followed (once), without it
    // the room is marked unmanaged.
    void AddRoom(const ServerRoomRef& room, bool addGroup = true);
    // A room already held under the same id takes over the new room's variables and users and
    // is returned; otherwise the new room is added and returned.
    ServerRoomRef ReplaceRoom(const ServerRoomRef& room, bool addGroup = true);
    // Unfollows the group (its first entry): its rooms that are not joined are removed, joined
    // ones stay, unmanaged.
    void RemoveGroup(const std::string& groupId);
    bool ContainsGroup(const std::string& groupId) const;
    // Appends the group without a duplicate check.
    void AddGroup(const std::string& groupId);
    std::vector<std::string> Groups() const;

    void ChangeRoomName(const ServerRoomRef& room, const std::string& newName);
    void ChangeFlagC(const ServerRoomRef& room, bool value);
    void ChangeRoomCapacity(const ServerRoomRef& room, int32_t maxUsers, int32_t maxSpectators);

    ServerRoomRef GetRoomById(int32_t id) const;
    ServerRoomRef GetRoomByName(const std::string& name) const;
    // Snapshots, ordered by room id.
    std::vector<ServerRoomRef> GetRoomList() const;
    std::vector<ServerRoomRef> GetRoomListFromGroup(const std::string& groupId) const;
    std::vector<ServerRoomRef> GetJoinedRooms() const;
    std::vector<ServerRoomRef> GetUserRooms(const ServerUserRef& user) const;

    void RemoveRoom(const ServerRoomRef& room);
    // Removes the user from every room holding it.
    void RemoveUser(const ServerUserRef& user);

    ServerFacadeLink* Facade() const { return m_Facade; }

private:
    mutable Mutex m_GroupsLock;
    mutable Mutex m_IdsLock;
    mutable Mutex m_NamesLock;
    std::vector<std::string> m_Groups;
    std::map<int32_t, ServerRoomRef> m_RoomsById;
    std::unordered_map<std::string, ServerRoomRef> m_RoomsByName;
    ServerFacadeLink* m_Facade;
};
