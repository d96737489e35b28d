// UserManager: a table of users by name and by id. Each room owns one with the users in it;
// the facade owns the GlobalUserManager, which also counts for each user how many room
// memberships refer to it. Locks are taken in the order counts, names, ids, one at a time
// apart from the counting operations; every method may be called from any thread.
#pragma once

#include "ServerClient/Data/ServerUser.h"
#include "Runtime/Threads/Mutex.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ServerFacadeLink;
class ServerRoom;

class UserManager
{
public:
    explicit UserManager(ServerFacadeLink* facade);
    explicit UserManager(ServerRoom* room);
    virtual ~UserManager() = default;
    UserManager(const UserManager&) = delete;
    UserManager& operator=(const UserManager&) = delete;

    bool ContainsUserId(int32_t id) const;
    // Whether this very user object is in the table.
    bool ContainsUser(const ServerUserRef& user) const { return ContainsUserObject(user.get()); }
    bool ContainsUserObject(const ServerUser* user) const;
    ServerUserRef GetUserById(int32_t id) const;
    // A user already present under the same id is replaced, with a warning.
    virtual void AddUser(const ServerUserRef& user);
    // Removes the user's name and id; absent keys are no error.
    virtual void RemoveUser(const ServerUserRef& user);
    // A snapshot, ordered by id.
    std::vector<ServerUserRef> UserList() const;
    void ClearAll();

    // Writes a warning through the owning facade's logger (the room's room manager's facade
    // for a room's table); dropped when no facade is reachable.
    void LogWarning(const std::string& text) const;

    ServerRoom* Room() const { return m_Room; }
    ServerFacadeLink* Facade() const { return m_Facade; }

protected:
    void AddUserInternal(const ServerUserRef& user);

private:
    mutable Mutex m_NamesLock;
    mutable Mutex m_IdsLock;
    std::unordered_map<std::string, ServerUserRef> m_UsersByName;
    std::map<int32_t, ServerUserRef> m_UsersById;
    ServerRoom* m_Room = nullptr;
    ServerFacadeLink* m_Facade = nullptr;
};

class GlobalUserManager : public UserManager
{
public:
    explicit GlobalUserManager(ServerFacadeLink* facade);

    // Counts one more reference; the first one adds the user to the tables.
    void AddUser(const ServerUserRef& user) override;
    void RemoveUser(const ServerUserRef& user) override { ReleaseUser(user, false); }
    // Counts one reference less; at 0, or at once when disconnected, the user is removed.
    // Releasing a user that is not counted, or whose count is 0, warns and changes nothing.
    void ReleaseUser(const ServerUserRef& user, bool disconnected);
    // The user's count, or -1 when it is not counted.
    int32_t ReferenceCount(const ServerUserRef& user) const;

private:
    mutable Mutex m_CountsLock;
    std::unordered_map<ServerUserRef, int32_t> m_ReferenceCounts;
};
