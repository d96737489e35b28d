#include "Runtime/PlayerLoop/Behaviour.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"

ORVEX_DEFINE_OBJECT_CLASS(Behaviour)

struct BehaviourManagerEntry
{
    Behaviour* owner; // null once the member has left
    BehaviourManagerNode* node;
};

struct BehaviourOrderList
{
    typedef std::vector<BehaviourManagerEntry, LabelledStlAllocator<BehaviourManagerEntry, kMemManager>> Entries;
    Entries active;
    Entries pending;
    uint32_t activeHoles = 0;
    uint32_t pendingHoles = 0;
};

namespace behaviour_detail
{
// How many members ahead a pass fetches, and how much of each: the members are scattered on
// the heap, and what a per-frame call reads of a behaviour (its class pointer, its flags and
// what its own class keeps for that call) lies in its first 80 bytes, two cache lines at most.
constexpr size_t kFetchAhead = 16;
constexpr size_t kFetchBytes = 80;

BaseBehaviourManager* s_BehaviourManager = nullptr;
BaseBehaviourManager* s_FixedBehaviourManager = nullptr;
BaseBehaviourManager* s_LateBehaviourManager = nullptr;
BaseBehaviourManager* s_UpdateManager = nullptr;

// Closes the holes of members that left, keeping the order of the rest.
void CloseHoles(BehaviourOrderList::Entries& entries)
{
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i].node == nullptr)
            continue;
        entries[kept] = entries[i];
        entries[kept].node->index = uint32_t(kept);
        ++kept;
    }
    entries.resize(kept);
}

bool IsGameObjectActive(const Behaviour& behaviour)
{
    return behaviour.GetGameObjectPtr() != nullptr && behaviour.IsActive();
}
} // namespace behaviour_detail

using namespace behaviour_detail;

void BehaviourListNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = next = nullptr;
}

void Behaviour::SetEnabled(bool enabled)
{
    if (enabled == (m_Enabled != 0))
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateManagerMembership(IsGameObjectActive(*this));
}

void Behaviour::UpdateManagerMembership(bool active)
{
    if (active)
    {
        if (m_Enabled && !m_IsAddedToManager)
        {
            m_IsAddedToManager = true;
            AddToManager();
        }
        else if (!m_Enabled && m_IsAddedToManager)
        {
            m_IsAddedToManager = false;
            RemoveFromManager();
        }
    }
    else if (m_IsAddedToManager)
    {
        m_IsAddedToManager = false;
        RemoveFromManager();
    }
}

void Behaviour::AwakeAfterLoad(int32_t awakeMode)
{
    Component::AwakeAfterLoad(awakeMode);
    UpdateManagerMembership(IsGameObjectActive(*this));
}

void Behaviour::Deactivate(int32_t operation)
{
    Component::Deactivate(operation);
    if (m_IsAddedToManager)
    {
        m_IsAddedToManager = false;
        RemoveFromManager();
    }
}

void Behaviour::InitializeClass()
{
    if (s_BehaviourManager != nullptr)
        return;
    s_BehaviourManager = ORVEX_NEW(BehaviourManager, kMemManager)();
    s_FixedBehaviourManager = ORVEX_NEW(FixedBehaviourManager, kMemManager)();
    s_LateBehaviourManager = ORVEX_NEW(LateBehaviourManager, kMemManager)();
    s_UpdateManager = ORVEX_NEW(BehaviourManager, kMemManager)();
}

void Behaviour::CleanupClass()
{
    ORVEX_DELETE(s_BehaviourManager, kMemManager);
    ORVEX_DELETE(s_FixedBehaviourManager, kMemManager);
    ORVEX_DELETE(s_LateBehaviourManager, kMemManager);
    ORVEX_DELETE(s_UpdateManager, kMemManager);
    s_BehaviourManager = s_FixedBehaviourManager = s_LateBehaviourManager = s_UpdateManager = nullptr;
}

BaseBehaviourManager* GetBehaviourManager() { return s_BehaviourManager; }
BaseBehaviourManager* GetFixedBehaviourManager() { return s_FixedBehaviourManager; }
BaseBehaviourManager* GetLateBehaviourManager() { return s_LateBehaviourManager; }
BaseBehaviourManager* GetUpdateManager() { return s_UpdateManager; }

void BehaviourManagerNode::Unlink()
{
    if (list == nullptr)
        return;
    BehaviourManagerEntry& entry = pending ? list->pending[index] : list->active[index];
    entry.owner = nullptr;
    entry.node = nullptr;
    if (pending)
        ++list->pendingHoles;
    else
        ++list->activeHoles;
    list = nullptr;
    pending = false;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Members still in the manager lose their place instead of pointing at freed memory.
    for (auto& [order, list] : m_Lists)
    {
        for (BehaviourOrderList::Entries* entries : { &list->active, &list->pending })
            for (BehaviourManagerEntry& entry : *entries)
                if (entry.node != nullptr)
                    entry.node->list = nullptr;
        ORVEX_DELETE(list, kMemManager);
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourManagerNode& node, int32_t executionOrder)
{
    auto found = m_Lists.find(executionOrder);
    if (found == m_Lists.end())
        found = m_Lists.emplace(executionOrder, ORVEX_NEW(BehaviourOrderList, kMemManager)()).first;
    node.Unlink();
    BehaviourOrderList& list = *found->second;
    // Members that join and leave while no pass runs (a manager whose slot is skipped, as the
    // fixed-step one is while time stands still) leave holes here: they are closed once they
    // are half the array, so it stays within twice the members waiting. No pass reads the
    // pending members by index, so this is safe at any time.
    if (list.pendingHoles >= 16 && size_t(list.pendingHoles) * 2 >= list.pending.size())
    {
        CloseHoles(list.pending);
        list.pendingHoles = 0;
    }
    node.list = &list;
    node.pending = true;
    node.index = uint32_t(list.pending.size());
    list.pending.push_back(BehaviourManagerEntry{ node.owner, &node });
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourManagerNode& node) { node.Unlink(); }

size_t BaseBehaviourManager::GetSlotCount() const
{
    size_t count = 0;
    for (const auto& [order, list] : m_Lists)
        count += list->active.size() + list->pending.size();
    return count;
}

size_t BaseBehaviourManager::GetMemberCount() const
{
    size_t count = 0;
    for (const auto& [order, list] : m_Lists)
        for (const BehaviourOrderList::Entries* entries : { &list->active, &list->pending })
            for (const BehaviourManagerEntry& entry : *entries)
                count += entry.node != nullptr ? 1 : 0;
    return count;
}

// Closes the holes of the active members (only outside every pass: a pass walks them by index)
// and appends the pending members, in the order they came.
void BaseBehaviourManager::IntegratePending(bool compact)
{
    for (auto& [order, list] : m_Lists)
    {
        BehaviourOrderList::Entries& active = list->active;
        if (compact && list->activeHoles != 0)
        {
            CloseHoles(active);
            list->activeHoles = 0;
        }
        for (const BehaviourManagerEntry& entry : list->pending)
        {
            if (entry.node == nullptr)
                continue;
            entry.node->pending = false;
            entry.node->index = uint32_t(active.size());
            active.push_back(entry);
        }
        list->pending.clear();
        list->pendingHoles = 0;
    }
}

template<BaseBehaviourManager::MemberCall Call>
void BaseBehaviourManager::CommonUpdate()
{
    // A member that throws ends the pass; the members not yet called stay where they are.
    struct Depth
    {
        int32_t& depth;
        ~Depth() { --depth; }
    } depth{ ++m_PassDepth };
    IntegratePending(m_PassDepth == 1);

    for (auto& [order, list] : m_Lists)
    {
        // Members added from here on go to the pending arrays, so the count is fixed; members
        // that leave clear their slot, which is read again before each call.
        const BehaviourOrderList::Entries& active = list->active;
        const size_t count = active.size();
        for (size_t i = 0; i < count; ++i)
        {
            if (i + kFetchAhead < count)
            {
                const char* ahead = reinterpret_cast<const char*>(active[i + kFetchAhead].owner);
                if (ahead != nullptr)
                {
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + kFetchBytes - 1);
                }
            }
            if (Behaviour* member = active[i].owner)
                (member->*Call)();
        }
    }
}

template void BaseBehaviourManager::CommonUpdate<&Behaviour::Update>();
template void BaseBehaviourManager::CommonUpdate<&Behaviour::FixedUpdate>();
template void BaseBehaviourManager::CommonUpdate<&Behaviour::LateUpdate>();
