/*
 * Keeps both ends of each link in step, so either side can cut it without a search. Every entry
 * knows its partner's place and the partner knows the entry's index. Removal fills the gap with
 * the last entry, so indices change and order is not kept.
 */
#include "Runtime/Objects/ObjectUserList.h"

#include "Runtime/Objects/Object.h"

#include <algorithm>

void ObjectUserList::Append(const UserListEntry& entry)
{
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(m_Entries.capacity() == 0 ? 1 : 2 * m_Entries.capacity());
    m_Entries.push_back(entry);
}

// The index must be valid. With four entries, removing 1 moves entry 3 there and corrects its
// partner's index. The removed entry's own partner is left to the caller.
void ObjectUserList::RemoveAt(size_t index)
{
    const size_t last = m_Entries.size() - 1;
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        const UserListEntry& moved = m_Entries[index];
        if (moved.mirrorIndex == -1)
            static_cast<ObjectUserLink*>(moved.other)->m_Index = static_cast<int32_t>(index);
        else
            static_cast<ObjectUserList*>(moved.other)->m_Entries[moved.mirrorIndex].mirrorIndex = static_cast<int32_t>(index);
    }
    m_Entries.pop_back();
}

void ObjectUserLink::Unlink()
{
    if (m_List == nullptr)
        return;
    m_List->RemoveAt(static_cast<size_t>(m_Index));
    m_List = nullptr;
    m_Index = -1;
}

void ObjectUserList::AddUser(ObjectUserLink& link)
{
    // Comes first: if the link is already in this list, the size read below shrinks.
    link.Unlink();
    link.m_List = this;
    link.m_Index = static_cast<int32_t>(m_Entries.size());
    Append(UserListEntry{ &link, -1 });
}

void ObjectUserList::LinkMutual(ObjectUserList& other)
{
    // Both indices are taken before either list grows.
    const int32_t a = static_cast<int32_t>(m_Entries.size());
    const int32_t b = static_cast<int32_t>(other.m_Entries.size());
    Append(UserListEntry{ &other, b });
    other.Append(UserListEntry{ this, a });
}

void ObjectUserList::Clear()
{
    for (const UserListEntry& entry : m_Entries)
    {
        if (entry.mirrorIndex == -1)
        {
            ObjectUserLink* link = static_cast<ObjectUserLink*>(entry.other);
            link->m_List = nullptr;
            // Lists linked twice stay correct: RemoveAt on the other side updates mirror indices
            // still to be visited here.
            link->m_Index = -1;
        }
        else
            static_cast<ObjectUserList*>(entry.other)->RemoveAt(static_cast<size_t>(entry.mirrorIndex));
    }
    m_Entries.clear_dealloc();
}

void ObjectUserList::SendMessageToUsers(const MessageIdentifier& message, const MessageData& data)
{
    size_t i = m_Entries.size();
    while (i > 0)
    {
        const UserListEntry& entry = m_Entries[i - 1];
        Object* owner = entry.mirrorIndex == -1 ? static_cast<ObjectUserLink*>(entry.other)->GetOwner()
                                                : static_cast<ObjectUserList*>(entry.other)->GetOwner();
        if (owner != nullptr)
        {
            MessageData copy = data;
            const MessageHandler& handler = GetMessageHandler();
            if (handler.HasMessageCallback(owner->GetRuntimeTypeIndex(), message))
                handler.HandleMessage(owner->GetRuntimeTypeIndex(), owner, message.messageID, copy);
        }
        // A receiver may shrink the list, so the next position is capped at the new size.
        i = std::min(m_Entries.size(), i - 1);
    }
}
