/*
 * Keeps a room's name and variables under one lock and builds rooms from received arrays.
 * FromTypedArray picks the room class by the array's size, fills the common fields through the
 * setters and lets an area room read its tail last. Lists are handed out as copies, so callers
 * never walk the live variable table. ToString takes the room's lock through Name, so methods here
 * call it only while they don't hold that lock.
 */
#include "ServerClient/Data/ServerRoom.h"

#include "ServerClient/Data/AreaRoom.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"

ServerRoom::ServerRoom(int32_t id, std::string name, std::string groupId)
    : m_Id(id), m_Name(std::move(name)), m_GroupId(std::move(groupId)), m_Users(this)
{
}

std::string ServerRoom::Name() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_Name;
}

void ServerRoom::SetName(const std::string& name)
{
    Mutex::AutoLock lock(m_Lock);
    m_Name = name;
}

// The list holds shared references in name order, the order of the map. It stays usable while
// another thread changes the table, and a variable removed meanwhile lives on in the copy.
std::vector<RoomVariableRef> ServerRoom::VariableList() const
{
    Mutex::AutoLock lock(m_Lock);
    std::vector<RoomVariableRef> list;
    list.reserve(m_Variables.size());
    for (const auto& entry : m_Variables)
        list.push_back(entry.second);
    return list;
}

RoomVariableRef ServerRoom::GetVariable(const std::string& name) const
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_Variables.find(name);
    return found == m_Variables.end() ? nullptr : found->second;
}

void ServerRoom::SetVariable(const RoomVariableRef& variable)
{
    // Checked before locking because the error text needs ToString, which takes m_Lock itself.
    if (!variable)
        throw NullValueError("No room variable to set in " + ToString());
    Mutex::AutoLock lock(m_Lock);
    if (variable->IsNull())
        m_Variables.erase(variable->Name());
    else
        m_Variables[variable->Name()] = variable;
}

// The lock is taken anew for each variable, so a reader can see some of them applied before the
// rest. A null entry throws after the earlier ones have been stored.
void ServerRoom::SetVariables(const std::vector<RoomVariableRef>& variables)
{
    for (const RoomVariableRef& variable : variables)
        SetVariable(variable);
}

void ServerRoom::SetRoomManager(RoomManager* manager)
{
    // The exchange succeeds only from null and in one atomic step, so of two threads attaching at
    // once one wins and the other throws. Passing the same manager twice also throws.
    RoomManager* expected = nullptr;
    if (!m_RoomManager.compare_exchange_strong(expected, manager))
        throw ServerClientError("The room already belongs to a room manager: " + ToString());
}

void ServerRoom::Merge(const ServerRoom& other)
{
    // Copied first so that the other room's lock is released before this one is taken. Two rooms
    // merging each other's variables therefore never wait on each other with a lock held.
    std::vector<RoomVariableRef> variables = other.VariableList();
    {
        // Clearing and refilling under one lock lets readers see either the old variables or the
        // new ones, not an empty table in between.
        Mutex::AutoLock lock(m_Lock);
        m_Variables.clear();
        for (const RoomVariableRef& variable : variables)
            m_Variables[variable->Name()] = variable;
    }
    m_Users.ClearAll();
    for (const ServerUserRef& user : other.UserList())
        m_Users.AddUser(user);
}

std::string ServerRoom::ToString() const
{
    return "[Room: " + Name() + ", id: " + std::to_string(m_Id) + ", group: " + m_GroupId + "]";
}

std::shared_ptr<ServerRoom> ServerRoom::FromTypedArray(const TypedArray& array)
{
    int32_t id = array.GetInt(0);
    std::string name = array.GetText(1).value_or(std::string());
    std::string groupId = array.GetText(2).value_or(std::string());
    std::shared_ptr<ServerRoom> room;
    AreaRoom* area = nullptr;
    if (array.Size() == 14)
    {
        auto areaRoom = std::make_shared<AreaRoom>(id, std::move(name), std::move(groupId));
        // The plain pointer is kept for the area-only call at the end. It stays valid because room
        // shares ownership of the same object.
        area = areaRoom.get();
        room = std::move(areaRoom);
    }
    else
        room = std::make_shared<ServerRoom>(id, std::move(name), std::move(groupId));
    room->SetSpectatorsEnabled(array.GetBool(3));
    room->SetFlagB(array.GetBool(4));
    room->SetFlagC(array.GetBool(5));
    room->SetUserCount(array.GetShort(6));
    room->SetMaxUsers(array.GetShort(7));
    TypedArrayRef variables = array.GetArray(8);
    // An absent list is an error, while a list of size 0 is accepted and leaves the room without
    // variables.
    if (!variables)
        throw NullValueError("The room array of " + room->ToString() + " has no variable list at element 8");
    if (variables->Size() > 0)
    {
        std::vector<RoomVariableRef> list;
        for (int32_t i = 0; i < variables->Size(); ++i)
        {
            TypedArrayRef variable = variables->GetArray(i);
            if (!variable)
                throw NullValueError("Room variable " + std::to_string(i) + " of " + room->ToString() + " is empty");
            list.push_back(RoomVariable::FromTypedArray(*variable));
        }
        room->SetVariables(list);
    }
    // When element 3 was false, both counters keep their 0 and Capacity equals MaxUsers. With 20
    // users and 5 spectators allowed it is 25.
    if (room->SpectatorsEnabled())
    {
        room->SetSpectatorCount(array.GetShort(9));
        room->SetMaxSpectators(array.GetShort(10));
    }
    if (area != nullptr)
        area->ReadAreaTail(array);
    return room;
}
