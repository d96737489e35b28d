/*
 * Holds one user's identity, level, variables and per-room player ids, and builds users from
 * received arrays. Id, name and the isItMe flag are written only during construction and are read
 * without the lock; the remaining state is reached under m_Lock. ToString uses just those fixed
 * fields, so it can be called with the lock held. FromTypedArray fills a new user through the same
 * setters that later changes use.
 */
#include "ServerClient/Data/ServerUser.h"

#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/TypedArray.h"

ServerUser::ServerUser(int32_t id, std::string name, bool isItMe)
{
    Init(id, std::move(name), isItMe);
}

// Takes no lock because only the constructor calls it, before another thread can know the object.
void ServerUser::Init(int32_t id, std::string name, bool isItMe)
{
    m_Id = id;
    m_Name = std::move(name);
    m_IsItMe = isItMe;
    m_Variables.clear();
    m_PlayerIds.clear();
}

int32_t ServerUser::Level() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Level;
}

void ServerUser::SetLevel(int32_t level)
{
    Mutex::AutoLock lock(m_Lock);
    m_Level = level;
}

// One user can have a different player id in each room, so the table is keyed by room id. A second
// call for the same room replaces the earlier id.
void ServerUser::SetPlayerId(int32_t playerId, const ServerRoom& room)
{
    Mutex::AutoLock lock(m_Lock);
    m_PlayerIds[room.Id()] = playerId;
}

// Nothing means no id was ever stored for the room, which differs from a stored -1.
std::optional<int32_t> ServerUser::GetPlayerId(int32_t roomId) const
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_PlayerIds.find(roomId);
    if (found == m_PlayerIds.end())
        return std::nullopt;
    return found->second;
}

void ServerUser::SetUserManager(UserManager* manager)
{
    Mutex::AutoLock lock(m_Lock);
    // A set manager is never replaced: even the same manager or null throws once one is attached.
    // The test and the assignment share one lock, so two threads cannot both attach.
    if (m_UserManager != nullptr)
        throw ServerClientError("The user already belongs to a user manager: " + ToString());
    m_UserManager = manager;
}

UserManager* ServerUser::GetUserManager() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_UserManager;
}

bool ServerUser::IsJoinedInRoom(const ServerRoom& room) const
{
    // Asks with this object's address rather than its id, and takes no lock of the user.
    return room.ContainsUserObject(this);
}

void ServerUser::SetVariable(const UserVariableRef& variable)
{
    if (!variable)
        return;
    Mutex::AutoLock lock(m_Lock);
    if (variable->IsNull())
        m_Variables.erase(variable->Name());
    else
        m_Variables[variable->Name()] = variable;
}

// Returns a shared reference, so the variable stays alive for the caller even if it is removed
// from the table afterwards.
UserVariableRef ServerUser::GetVariable(const std::string& name) const
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_Variables.find(name);
    return found == m_Variables.end() ? nullptr : found->second;
}

std::vector<UserVariableRef> ServerUser::VariableList() const
{
    Mutex::AutoLock lock(m_Lock);
    std::vector<UserVariableRef> list;
    for (const auto& entry : m_Variables)
        list.push_back(entry.second);
    return list;
}

std::shared_ptr<AreaVector> ServerUser::AreaLocation() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_AreaLocation;
}

void ServerUser::SetAreaLocation(std::shared_ptr<AreaVector> location)
{
    Mutex::AutoLock lock(m_Lock);
    m_AreaLocation = std::move(location);
}

std::string ServerUser::ToString() const
{
    return "[User: " + m_Name + ", id: " + std::to_string(m_Id) + ", isItMe: " + (m_IsItMe ? "true" : "false") + "]";
}

std::shared_ptr<ServerUser> ServerUser::FromTypedArray(const TypedArray& array, const ServerRoom* room)
{
    auto user = std::make_shared<ServerUser>(array.GetInt(0), array.GetText(1).value_or(std::string()));
    user->SetLevel(array.GetShort(2));
    // Without a room there is no key to store the id under, so element 3 is left unread and
    // GetPlayerId finds nothing.
    if (room != nullptr)
        user->SetPlayerId(array.GetShort(3), *room);
    TypedArrayRef variables = array.GetArray(4);
    // The list must be present even when the user has no variables; an empty list simply skips the
    // loop.
    if (!variables)
        throw NullValueError("The user array of " + user->ToString() + " has no variable list at element 4");
    for (int32_t i = 0; i < variables->Size(); ++i)
    {
        TypedArrayRef variable = variables->GetArray(i);
        if (!variable)
            throw NullValueError("User variable " + std::to_string(i) + " of " + user->ToString() + " is empty");
        // A variable of kind Null erases its name here too, so it cancels an earlier entry of the
        // same name in the list.
        user->SetVariable(UserVariable::FromTypedArray(*variable));
    }
    return user;
}
