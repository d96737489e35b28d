// Two-way links between assets and the objects that use them, cut from either side in
// constant time and never leaving a dangling entry. An ObjectUserList is the list side (an
// asset's users, or one side of a mutual relation); an ObjectUserLink is the single side (a
// user entered in at most one list). Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/MessageHandler.h"

#include <cstdint>

class Object;
class ObjectUserList;
class ObjectUserLink;

struct UserListEntry
{
    void* other;          // an ObjectUserLink when mirror is -1, else an ObjectUserList
    int32_t mirrorIndex;  // the matching entry's index in the other list, -1 for a link
};

class ObjectUserList
{
public:
    explicit ObjectUserList(Object* owner, MemLabelIdentifier label = kMemDefault) : m_Owner(owner), m_Entries(label) {}
    ~ObjectUserList() { Clear(); }
    ObjectUserList(const ObjectUserList&) = delete;
    ObjectUserList& operator=(const ObjectUserList&) = delete;

    void AddUser(ObjectUserLink& link);
    void LinkMutual(ObjectUserList& other);
    void RemoveAt(size_t index);
    void Clear();
    void Reserve(size_t count) { m_Entries.reserve(count); }
    // Sends the message to the owner of every entry's other node, last entry first; a
    // receiver may remove itself or others meanwhile.
    void SendMessageToUsers(const MessageIdentifier& message, const MessageData& data = MessageData());

    Object* GetOwner() const { return m_Owner; }
    size_t Count() const { return m_Entries.size(); }
    const UserListEntry& GetEntry(size_t i) const { return m_Entries[i]; }

private:
    friend class ObjectUserLink;
    void Append(const UserListEntry& entry);

    Object* m_Owner;
    dynamic_array<UserListEntry> m_Entries;
};

class ObjectUserLink
{
public:
    explicit ObjectUserLink(Object* owner) : m_Owner(owner), m_List(nullptr), m_Index(-1) {}
    ~ObjectUserLink() { Unlink(); }
    ObjectUserLink(const ObjectUserLink&) = delete;
    ObjectUserLink& operator=(const ObjectUserLink&) = delete;

    void Unlink();
    Object* GetOwner() const { return m_Owner; }
    ObjectUserList* GetList() const { return m_List; }
    int32_t GetIndex() const { return m_Index; }

private:
    friend class ObjectUserList;
    Object* m_Owner;
    ObjectUserList* m_List;
    int32_t m_Index;
};
