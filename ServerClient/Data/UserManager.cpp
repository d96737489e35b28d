/*
 * Keeps users in two tables, one keyed by name and one by id, each behind its own lock. Adding
 * writes the name table before the id table, and lookups copy the shared reference out while the
 * lock is held, so callers never touch a table entry directly. The global variant puts a reference
 * count in front: its first add and last release reach the base tables, and the calls in between
 * only change the number.
 */
#include "ServerClient/Data/UserManager.h"

#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/ServerRoom.h"

UserManager::UserManager(ServerFacadeLink* facade) : m_Facade(facade)
{
}

// m_Facade stays null here. LogWarning looks the facade up through the room on each call, so a
// room that gets its manager later starts to log from then on.
UserManager::UserManager(ServerRoom* room) : m_Room(room)
{
}

bool UserManager::ContainsUserId(int32_t id) const
{
    Mutex::AutoLock lock(m_IdsLock);
    return m_UsersById.count(id) != 0;
}

// Compares addresses in a linear scan of the name table. A user displaced from the id table by one
// with another name is therefore still found.
bool UserManager::ContainsUserObject(const ServerUser* user) const
{
    Mutex::AutoLock lock(m_NamesLock);
    for (const auto& entry : m_UsersByName)
        if (entry.second.get() == user)
            return true;
    return false;
}

ServerUserRef UserManager::GetUserById(int32_t id) const
{
    // Locked, unlike the plain table read it replaces: the reader thread adds users while the
    // game looks them up.
    Mutex::AutoLock lock(m_IdsLock);
    auto found = m_UsersById.find(id);
    return found == m_UsersById.end() ? nullptr : found->second;
}

void UserManager::AddUser(const ServerUserRef& user)
{
    if (!user)
        return;
    if (ContainsUserId(user->Id()))
        LogWarning("Replacing a user already present under the same id: " + user->ToString());
    AddUserInternal(user);
}

// The inner scope frees the names lock before the ids lock is taken, so a reader in between can
// find the user by name but not yet by id.
void UserManager::AddUserInternal(const ServerUserRef& user)
{
    {
        Mutex::AutoLock lock(m_NamesLock);
        m_UsersByName[user->Name()] = user;
    }
    Mutex::AutoLock lock(m_IdsLock);
    m_UsersById[user->Id()] = user;
}

void UserManager::RemoveUser(const ServerUserRef& user)
{
    if (!user)
        return;
    {
        Mutex::AutoLock lock(m_NamesLock);
        m_UsersByName.erase(user->Name());
    }
    Mutex::AutoLock lock(m_IdsLock);
    m_UsersById.erase(user->Id());
}

std::vector<ServerUserRef> UserManager::UserList() const
{
    Mutex::AutoLock lock(m_IdsLock);
    std::vector<ServerUserRef> list;
    list.reserve(m_UsersById.size());
    for (const auto& entry : m_UsersById)
        list.push_back(entry.second);
    return list;
}

void UserManager::ClearAll()
{
    // Each table is emptied under its own lock, one after the other.
    {
        Mutex::AutoLock lock(m_NamesLock);
        m_UsersByName.clear();
    }
    Mutex::AutoLock lock(m_IdsLock);
    m_UsersById.clear();
}

void UserManager::LogWarning(const std::string& text) const
{
    ServerFacadeLink* facade = m_Facade;
    if (facade == nullptr && m_Room != nullptr && m_Room->GetRoomManager() != nullptr)
        facade = m_Room->GetRoomManager()->Facade();
    if (facade == nullptr)
        return;
    facade->GetLogger().Warn(text);
}

GlobalUserManager::GlobalUserManager(ServerFacadeLink* facade) : UserManager(facade)
{
}

// The counts lock is held across the table update, so count and tables change together as seen by
// other adds and releases.
void GlobalUserManager::AddUser(const ServerUserRef& user)
{
    if (!user)
        return;
    Mutex::AutoLock lock(m_CountsLock);
    auto found = m_ReferenceCounts.find(user);
    if (found != m_ReferenceCounts.end())
    {
        ++found->second;
        return;
    }
    // The qualified call bypasses virtual dispatch; a plain AddUser would re-enter this override.
    UserManager::AddUser(user);
    m_ReferenceCounts[user] = 1;
}

void GlobalUserManager::ReleaseUser(const ServerUserRef& user, bool disconnected)
{
    if (!user)
        return;
    Mutex::AutoLock lock(m_CountsLock);
    auto found = m_ReferenceCounts.find(user);
    if (found == m_ReferenceCounts.end())
    {
        LogWarning("Releasing a user the global user manager does not count: " + user->ToString());
        return;
    }
    if (found->second <= 0)
    {
        LogWarning("Releasing a user whose reference count is already 0: " + user->ToString());
        return;
    }
    --found->second;
    // With a count of 3, an ordinary release leaves 2 and the tables alone, while a disconnected
    // one drops the entry although 2 remain.
    if (found->second == 0 || disconnected)
    {
        // Qualified because the override of RemoveUser calls ReleaseUser again.
        UserManager::RemoveUser(user);
        m_ReferenceCounts.erase(found);
    }
}

int32_t GlobalUserManager::ReferenceCount(const ServerUserRef& user) const
{
    Mutex::AutoLock lock(m_CountsLock);
    auto found = m_ReferenceCounts.find(user);
    return found == m_ReferenceCounts.end() ? -1 : found->second;
}
