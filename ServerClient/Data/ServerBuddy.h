// Buddies: the server's list of the own user's buddies (other users by name) and the own buddy
// profile made of buddy variables, kept by the facade's BuddyManager. The buddy replies change
// it on the reader thread while the game and the requests read it on the main thread: the
// buddy table, the own-variable table and each buddy's variables are locked.
#pragma once

#include "ServerClient/Data/ServerVariable.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TypedArray;

class ServerBuddy
{
public:
    ServerBuddy(int32_t id, std::string name, bool blockFlag, bool isProvisional);

    int32_t Id() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }
    const std::string& Name() const { return m_Name; }
    bool BlockFlag() const { return m_BlockFlag; }
    void SetBlockFlag(bool value) { m_BlockFlag = value; }
    bool IsProvisional() const { return m_IsProvisional; }

    // Stores the variable under its name (a variable of kind Null is stored too). No variable
    // raises NullValueError.
    void SetVariable(const BuddyVariableRef& variable);
    void SetVariables(const std::vector<BuddyVariableRef>& variables);
    bool RemoveVariable(const std::string& name);
    BuddyVariableRef GetVariable(const std::string& name) const;
    std::vector<BuddyVariableRef> VariableList() const;
    // Removes every variable whose name does not start with BuddyVariable::PersistentPrefix.
    void ClearTransientVariables();

    std::string ToString() const;

    // Element 0 id, 1 name, 2 block flag, 3 the buddy-variable arrays (required), 4 the
    // provisional flag when the array has more than 4 elements.
    static std::shared_ptr<ServerBuddy> FromTypedArray(const TypedArray& array);

private:
    std::atomic<int32_t> m_Id;
    const std::string m_Name;
    std::atomic<bool> m_BlockFlag;
    mutable Mutex m_Lock;
    std::map<std::string, BuddyVariableRef> m_Variables;
    const bool m_IsProvisional;
};

using ServerBuddyRef = std::shared_ptr<ServerBuddy>;

class BuddyManager
{
public:
    BuddyManager() = default;
    BuddyManager(const BuddyManager&) = delete;
    BuddyManager& operator=(const BuddyManager&) = delete;

    bool Inited() const { return m_Inited; }
    void SetInited(bool value) { m_Inited = value; }

    // A name already present raises DuplicateKeyError and changes nothing.
    void AddBuddy(const ServerBuddyRef& buddy);
    // The removed buddy, or none.
    ServerBuddyRef RemoveBuddyByName(const std::string& name);
    bool ContainsBuddy(const std::string& name) const;
    // None for a negative id; otherwise the first buddy in name order with that id.
    ServerBuddyRef GetBuddyById(int32_t id) const;
    ServerBuddyRef GetBuddyByName(const std::string& name) const;
    std::vector<ServerBuddyRef> BuddyList() const;
    // Empties the buddy table only.
    void ClearAll();

    void SetBuddyStates(std::optional<std::vector<std::string>> states);
    std::optional<std::vector<std::string>> BuddyStates() const;

    BuddyVariableRef GetMyVariable(const std::string& name) const;
    std::vector<BuddyVariableRef> MyVariables() const;
    void SetMyVariable(const BuddyVariableRef& variable);
    void SetMyVariables(const std::vector<BuddyVariableRef>& variables);
    // False until initialised; then the online-state variable, true when there is none.
    bool MyOnlineState() const;
    void SetMyOnlineState(bool online);

private:
    mutable Mutex m_BuddiesLock;
    mutable Mutex m_MyVariablesLock;
    std::map<std::string, ServerBuddyRef> m_Buddies;
    std::map<std::string, BuddyVariableRef> m_MyVariables;
    std::atomic<bool> m_Inited{ false };
    std::optional<std::vector<std::string>> m_BuddyStates;
};
