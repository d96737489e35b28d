// The older client's picture of the server: rooms with their users and variables, users, the
// signed-in user's buddies, and the locked list that holds buddies and id lists. Plain records,
// written by the message handlers on the reader (or tunnel) thread, read by the game on the
// main thread; only LegacySyncList takes a lock.
#pragma once

#include "ServerClient/Legacy/LegacyXml.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

class LegacyUser;
class LegacyRoom;
class LegacyBuddy;
using LegacyUserPtr = std::shared_ptr<LegacyUser>;
using LegacyRoomPtr = std::shared_ptr<LegacyRoom>;
using LegacyBuddyPtr = std::shared_ptr<LegacyBuddy>;
using LegacyUserMap = std::unordered_map<int32_t, LegacyUserPtr>;
using LegacyRoomTable = std::map<int32_t, LegacyRoomPtr>;
using LegacyRoomTablePtr = std::shared_ptr<LegacyRoomTable>;

class LegacyUser
{
public:
    LegacyUser(int32_t id, std::string name) : m_Id(id), m_Name(std::move(name)) {}

    int32_t GetId() const { return m_Id; }
    const std::string& GetName() const { return m_Name; }
    LegacyVariables& GetVariables() { return m_Variables; }
    bool IsSpectator() const { return m_Spectator; }
    void SetSpectator(bool value) { m_Spectator = value; }
    bool GetExtraFlag() const { return m_ExtraFlag; }
    void SetExtraFlag(bool value) { m_ExtraFlag = value; }
    int32_t GetPlayerId() const { return m_PlayerId; }
    void SetPlayerId(int32_t value) { m_PlayerId = value; }

private:
    int32_t m_Id;
    std::string m_Name;
    LegacyVariables m_Variables;
    bool m_Spectator = false;
    bool m_ExtraFlag = false;
    int32_t m_PlayerId = 0;
};

class LegacyRoom
{
public:
    LegacyRoom(int32_t id, std::string name, int32_t maxUsers, int32_t maxSpectators, bool firstFlag, bool gameFlag,
               bool thirdFlag, bool fourthFlag, int32_t userCount = 0, int32_t spectatorCount = 0);

    // Stores the user under id (replacing) and counts it: a spectator of a game room in the
    // spectator count, anyone else in the user count (also when an entry was replaced).
    void AddUser(const LegacyUserPtr& user, int32_t id);
    void RemoveUser(int32_t id);
    // By id (int32) or by exact name (text, first in the map's order).
    LegacyUserPtr GetUser(int32_t id) const;
    LegacyUserPtr GetUser(const std::string& name) const;
    void ClearUsers();
    LegacyUserMap& GetUsers() { return m_Users; }
    void SetUsers(LegacyUserMap users) { m_Users = std::move(users); }
    LegacyVariables& GetVariables() { return m_Variables; }
    void SetVariables(LegacyVariables variables) { m_Variables = std::move(variables); }
    void ClearVariables() { m_Variables.clear(); }

    int32_t GetId() const { return m_Id; }
    const std::string& GetName() const { return m_Name; }
    int32_t GetUserCount() const { return m_UserCount; }
    int32_t GetSpectatorCount() const { return m_SpectatorCount; }
    int32_t GetMaxUsers() const { return m_MaxUsers; }
    int32_t GetMaxSpectators() const { return m_MaxSpectators; }
    bool IsGame() const { return m_GameFlag; }
    int32_t GetMyPlayerId() const { return m_MyPlayerId; }
    void SetMyPlayerId(int32_t id) { m_MyPlayerId = id; }
    void SetUserCount(int32_t count) { m_UserCount = count; }
    void SetSpectatorCount(int32_t count) { m_SpectatorCount = count; }

private:
    int32_t m_Id;
    std::string m_Name;
    int32_t m_MaxUsers;
    int32_t m_MaxSpectators;
    bool m_FirstFlag;
    bool m_GameFlag;
    bool m_ThirdFlag;
    bool m_FourthFlag;
    int32_t m_UserCount;
    int32_t m_SpectatorCount;
    int32_t m_MyPlayerId = 0;
    LegacyUserMap m_Users;
    LegacyVariables m_Variables;
};

using LegacyBuddyVariables = std::unordered_map<std::string, std::string>;

class LegacyBuddy
{
public:
    LegacyBuddy(int32_t id, std::string name, bool statusFlag, bool localFlag, LegacyBuddyVariables variables = {})
        : m_Id(id), m_Name(std::move(name)), m_StatusFlag(statusFlag), m_LocalFlag(localFlag),
          m_Variables(std::make_shared<LegacyBuddyVariables>(std::move(variables)))
    {
    }

    int32_t GetId() const { return m_Id; }
    const std::string& GetName() const { return m_Name; }
    bool GetStatusFlag() const { return m_StatusFlag; }
    bool GetLocalFlag() const { return m_LocalFlag; }
    void SetLocalFlag(bool value) { m_LocalFlag = value; }
    LegacyBuddyVariables& GetVariables() { return *m_Variables; }
    // The map is shared when an update takes it over from the buddy it replaces.
    const std::shared_ptr<LegacyBuddyVariables>& GetVariableMap() const { return m_Variables; }
    void SetVariableMap(std::shared_ptr<LegacyBuddyVariables> map) { m_Variables = std::move(map); }
    void SetVariable(const std::string& name, const std::string& value) { (*m_Variables)[name] = value; }
    void SetVariables(LegacyBuddyVariables variables) { *m_Variables = std::move(variables); }

private:
    int32_t m_Id;
    std::string m_Name;
    bool m_StatusFlag;
    bool m_LocalFlag;
    std::shared_ptr<LegacyBuddyVariables> m_Variables;
};

// A list whose Add, Clear, Remove and snapshot take its lock.
template <class T> class LegacySyncList
{
public:
    void Add(T item)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Items.push_back(std::move(item));
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Items.clear();
    }
    void Remove(const T& item)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto it = m_Items.begin(); it != m_Items.end(); ++it)
            if (*it == item)
            {
                m_Items.erase(it);
                return;
            }
    }
    // A copy taken under the lock; the caller enumerates it without the lock.
    std::vector<T> Snapshot() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Items;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Items.size();
    }

private:
    mutable std::mutex m_Lock;
    std::vector<T> m_Items;
};

using LegacyBuddyList = LegacySyncList<LegacyBuddyPtr>;
using LegacyIdList = LegacySyncList<int32_t>;
