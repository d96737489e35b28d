// ServerRoom: the client's picture of one server room, with its variables and its own table of
// the users in it. The system responses build and change rooms on the reader thread while the
// game reads them on the main thread: flags and counters are atomic, the name and the
// variable table are locked.
#pragma once

#include "ServerClient/Data/ServerVariable.h"
#include "ServerClient/Data/UserManager.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

class RoomManager;
class TypedArray;

class ServerRoom
{
public:
    ServerRoom(int32_t id, std::string name, std::string groupId);
    virtual ~ServerRoom() = default;
    ServerRoom(const ServerRoom&) = delete;
    ServerRoom& operator=(const ServerRoom&) = delete;

    int32_t Id() const { return m_Id; }
    std::string Name() const;
    void SetName(const std::string& name);
    const std::string& GroupId() const { return m_GroupId; }
    bool IsJoined() const { return m_IsJoined; }
    void SetIsJoined(bool value) { m_IsJoined = value; }
    bool SpectatorsEnabled() const { return m_SpectatorsEnabled; }
    void SetSpectatorsEnabled(bool value) { m_SpectatorsEnabled = value; }
    bool FlagB() const { return m_FlagB; }
    void SetFlagB(bool value) { m_FlagB = value; }
    bool FlagC() const { return m_FlagC; }
    void SetFlagC(bool value) { m_FlagC = value; }
    // A managed room belongs to a followed group and stays in the room manager after the
    // client leaves it.
    bool IsManaged() const { return m_IsManaged; }
    void SetIsManaged(bool value) { m_IsManaged = value; }
    int32_t UserCount() const { return m_UserCount; }
    void SetUserCount(int32_t value) { m_UserCount = value; }
    int32_t MaxUsers() const { return m_MaxUsers; }
    void SetMaxUsers(int32_t value) { m_MaxUsers = value; }
    int32_t SpectatorCount() const { return m_SpectatorCount; }
    void SetSpectatorCount(int32_t value) { m_SpectatorCount = value; }
    int32_t MaxSpectators() const { return m_MaxSpectators; }
    void SetMaxSpectators(int32_t value) { m_MaxSpectators = value; }
    // Players and spectators together: MaxUsers + MaxSpectators.
    int32_t Capacity() const { return m_MaxUsers + m_MaxSpectators; }

    void AddUser(const ServerUserRef& user) { m_Users.AddUser(user); }
    void RemoveUser(const ServerUserRef& user) { m_Users.RemoveUser(user); }
    bool ContainsUser(const ServerUserRef& user) const { return m_Users.ContainsUser(user); }
    bool ContainsUserObject(const ServerUser* user) const { return m_Users.ContainsUserObject(user); }
    ServerUserRef GetUserById(int32_t id) const { return m_Users.GetUserById(id); }
    std::vector<ServerUserRef> UserList() const { return m_Users.UserList(); }
    UserManager& Users() { return m_Users; }

    std::vector<RoomVariableRef> VariableList() const;
    RoomVariableRef GetVariable(const std::string& name) const;
    // A variable of kind Null removes its name; any other replaces the one of its name. No
    // variable raises NullValueError.
    void SetVariable(const RoomVariableRef& variable);
    void SetVariables(const std::vector<RoomVariableRef>& variables);

    RoomManager* GetRoomManager() const { return m_RoomManager; }
    // Attaches the room once; a second manager raises ServerClientError.
    void SetRoomManager(RoomManager* manager);

    // Takes over the other room's variables and users (nothing else).
    void Merge(const ServerRoom& other);

    std::string ToString() const;

    // Elements 0 id, 1 name, 2 group, 3..5 flags, 6 user count, 7 max users (16-bit),
    // 8 the room-variable arrays (required), 9 and 10 the spectator counters when spectators
    // are enabled. An array of exactly 14 elements is an area room (11..13 its vectors).
    static std::shared_ptr<ServerRoom> FromTypedArray(const TypedArray& array);

private:
    const int32_t m_Id;
    mutable Mutex m_Lock; // name and variables
    std::string m_Name;
    const std::string m_GroupId;
    std::atomic<bool> m_IsJoined{ false };
    std::atomic<bool> m_SpectatorsEnabled{ false };
    std::atomic<bool> m_FlagB{ false };
    std::atomic<bool> m_FlagC{ false };
    std::atomic<bool> m_IsManaged{ true };
    std::map<std::string, RoomVariableRef> m_Variables;
    UserManager m_Users;
    std::atomic<int32_t> m_UserCount{ 0 };
    std::atomic<int32_t> m_MaxUsers{ 0 };
    std::atomic<int32_t> m_SpectatorCount{ 0 };
    std::atomic<int32_t> m_MaxSpectators{ 0 };
    std::atomic<RoomManager*> m_RoomManager{ nullptr };
};

using ServerRoomRef = std::shared_ptr<ServerRoom>;
