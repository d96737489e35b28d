/*
 * Keeps the buddy table, the own buddy variables and each buddy's variables behind locks, and
 * decodes a buddy from its wire array. Lookups copy a shared pointer out under the lock and lists
 * are snapshots, so callers go on using the results after the lock is released. Buddies are keyed
 * by name, and a lookup by id has to walk the table. The own online state is not a field of its
 * own but one of the own variables.
 */
#include "ServerClient/Data/ServerBuddy.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"

ServerBuddy::ServerBuddy(int32_t id, std::string name, bool blockFlag, bool isProvisional)
    : m_Id(id), m_Name(std::move(name)), m_BlockFlag(blockFlag), m_IsProvisional(isProvisional)
{
}

void ServerBuddy::SetVariable(const BuddyVariableRef& variable)
{
    if (!variable)
        throw NullValueError("No buddy variable to set on " + ToString());
    // The null check above needs no lock, since its message reads only the constant name and the
    // atomic id.
    Mutex::AutoLock lock(m_Lock);
    m_Variables[variable->Name()] = variable;
}

void ServerBuddy::SetVariables(const std::vector<BuddyVariableRef>& variables)
{
    // The lock is taken anew for each variable, so another thread can see part of the batch, and a
    // null entry raises after the earlier ones are stored.
    for (const BuddyVariableRef& variable : variables)
        SetVariable(variable);
}

bool ServerBuddy::RemoveVariable(const std::string& name)
{
    Mutex::AutoLock lock(m_Lock);
    return m_Variables.erase(name) != 0;
}

BuddyVariableRef ServerBuddy::GetVariable(const std::string& name) const
{
    Mutex::AutoLock lock(m_Lock);
    auto found = m_Variables.find(name);
    return found == m_Variables.end() ? nullptr : found->second;
}

std::vector<BuddyVariableRef> ServerBuddy::VariableList() const
{
    Mutex::AutoLock lock(m_Lock);
    std::vector<BuddyVariableRef> list;
    // The map is sorted, so the list comes out in name order.
    for (const auto& entry : m_Variables)
        list.push_back(entry.second);
    return list;
}

void ServerBuddy::ClearTransientVariables()
{
    Mutex::AutoLock lock(m_Lock);
    const char prefix = BuddyVariable::PersistentPrefix[0];
    // Names are gathered first because RemoveVariable erases from the map, which would invalidate
    // the iterator of the loop above. RemoveVariable also locks m_Lock again on this thread, so
    // Mutex has to allow nested locking.
    std::vector<std::string> transient;
    // Only the first character counts, and an empty name is transient. With "$" as the prefix,
    // "$age" stays while "mood" and "" go.
    for (const auto& entry : m_Variables)
        if (entry.first.empty() || entry.first[0] != prefix)
            transient.push_back(entry.first);
    for (const std::string& name : transient)
        RemoveVariable(name);
}

std::string ServerBuddy::ToString() const
{
    return "[Buddy: " + m_Name + ", id: " + std::to_string(m_Id) + "]";
}

std::shared_ptr<ServerBuddy> ServerBuddy::FromTypedArray(const TypedArray& array)
{
    int32_t id = array.GetInt(0);
    // An absent name text becomes an empty name instead of an error.
    std::string name = array.GetText(1).value_or(std::string());
    bool blockFlag = array.GetBool(2);
    bool provisional = array.Size() > 4 ? array.GetBool(4) : false;
    // Built before the variable list is checked so that the errors below can name the buddy.
    auto buddy = std::make_shared<ServerBuddy>(id, std::move(name), blockFlag, provisional);
    TypedArrayRef variables = array.GetArray(3);
    if (!variables)
        throw NullValueError("The buddy array of " + buddy->ToString() + " has no variable list at element 3");
    for (int32_t i = 0; i < variables->Size(); ++i)
    {
        TypedArrayRef variable = variables->GetArray(i);
        if (!variable)
            throw NullValueError("Buddy variable " + std::to_string(i) + " of " + buddy->ToString() + " is empty");
        // If a name occurs twice in the list, the later variable replaces the earlier.
        buddy->SetVariable(BuddyVariable::FromTypedArray(*variable));
    }
    return buddy;
}

void BuddyManager::AddBuddy(const ServerBuddyRef& buddy)
{
    if (!buddy)
        throw ArgumentNullError("No buddy to add");
    Mutex::AutoLock lock(m_BuddiesLock);
    // emplace leaves an existing entry untouched and reports false, so one lookup both tests and
    // inserts. The key cannot drift from the buddy, whose name is constant.
    if (!m_Buddies.emplace(buddy->Name(), buddy).second)
        throw DuplicateKeyError("A buddy named '" + buddy->Name() + "' is already in the list");
}

ServerBuddyRef BuddyManager::RemoveBuddyByName(const std::string& name)
{
    Mutex::AutoLock lock(m_BuddiesLock);
    auto found = m_Buddies.find(name);
    if (found == m_Buddies.end())
        return nullptr;
    // Copied before the erase, which destroys the map's own reference and the iterator.
    ServerBuddyRef buddy = found->second;
    m_Buddies.erase(found);
    return buddy;
}

bool BuddyManager::ContainsBuddy(const std::string& name) const
{
    Mutex::AutoLock lock(m_BuddiesLock);
    return m_Buddies.count(name) != 0;
}

ServerBuddyRef BuddyManager::GetBuddyById(int32_t id) const
{
    if (id < 0)
        return nullptr;
    Mutex::AutoLock lock(m_BuddiesLock);
    for (const auto& entry : m_Buddies)
        if (entry.second->Id() == id)
            return entry.second;
    return nullptr;
}

ServerBuddyRef BuddyManager::GetBuddyByName(const std::string& name) const
{
    // Locked: the buddy replies change the table on the reader thread.
    Mutex::AutoLock lock(m_BuddiesLock);
    auto found = m_Buddies.find(name);
    return found == m_Buddies.end() ? nullptr : found->second;
}

std::vector<ServerBuddyRef> BuddyManager::BuddyList() const
{
    Mutex::AutoLock lock(m_BuddiesLock);
    std::vector<ServerBuddyRef> list;
    for (const auto& entry : m_Buddies)
        list.push_back(entry.second);
    return list;
}

void BuddyManager::ClearAll()
{
    Mutex::AutoLock lock(m_BuddiesLock);
    m_Buddies.clear();
}

void BuddyManager::SetBuddyStates(std::optional<std::vector<std::string>> states)
{
    // The state list shares the buddy table's lock; the own variables have a separate one.
    Mutex::AutoLock lock(m_BuddiesLock);
    m_BuddyStates = std::move(states);
}

std::optional<std::vector<std::string>> BuddyManager::BuddyStates() const
{
    Mutex::AutoLock lock(m_BuddiesLock);
    return m_BuddyStates;
}

BuddyVariableRef BuddyManager::GetMyVariable(const std::string& name) const
{
    Mutex::AutoLock lock(m_MyVariablesLock);
    auto found = m_MyVariables.find(name);
    return found == m_MyVariables.end() ? nullptr : found->second;
}

std::vector<BuddyVariableRef> BuddyManager::MyVariables() const
{
    Mutex::AutoLock lock(m_MyVariablesLock);
    std::vector<BuddyVariableRef> list;
    for (const auto& entry : m_MyVariables)
        list.push_back(entry.second);
    return list;
}

void BuddyManager::SetMyVariable(const BuddyVariableRef& variable)
{
    if (!variable)
        throw NullValueError("No buddy variable to set");
    Mutex::AutoLock lock(m_MyVariablesLock);
    m_MyVariables[variable->Name()] = variable;
}

void BuddyManager::SetMyVariables(const std::vector<BuddyVariableRef>& variables)
{
    for (const BuddyVariableRef& variable : variables)
        SetMyVariable(variable);
}

bool BuddyManager::MyOnlineState() const
{
    if (!m_Inited)
        return false;
    // GetMyVariable does the locking, so none is taken here.
    BuddyVariableRef state = GetMyVariable(ReservedBuddyVariableNames[0]);
    return state ? state->GetBool() : true;
}

void BuddyManager::SetMyOnlineState(bool online)
{
    // Stored like any own variable, so MyOnlineState reads it back, but still answers false until
    // SetInited(true).
    SetMyVariable(std::make_shared<BuddyVariable>(ReservedBuddyVariableNames[0], online));
}
