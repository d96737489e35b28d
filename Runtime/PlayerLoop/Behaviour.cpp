/*
 * Keeps enabled behaviours linked in the update managers while their game object is active, and
 * runs a manager's pass over them. Enabling, waking and deactivating share one membership flag, so
 * adding and removing alternate. A joining node waits on the pending list of its execution order
 * until the next pass moves it behind the active members and calls them order by order. The lists
 * are circular around a sentinel, so a node can leave without knowing its manager. The global
 * managers exist between InitializeClass and CleanupClass.
 */
#include "Runtime/PlayerLoop/Behaviour.h"

#include "Runtime/Objects/GameObject.h"

ORVEX_DEFINE_OBJECT_CLASS(Behaviour)

namespace behaviour_detail
{
BaseBehaviourManager* s_BehaviourManager = nullptr;
BaseBehaviourManager* s_FixedBehaviourManager = nullptr;
BaseBehaviourManager* s_LateBehaviourManager = nullptr;
BaseBehaviourManager* s_UpdateManager = nullptr;

BehaviourListNode* NewSentinel()
{
    BehaviourListNode* sentinel = ORVEX_NEW(BehaviourListNode, kMemManager)();
    // A sentinel linked to itself is the empty list, so linking never has to test for null ends.
    sentinel->previous = sentinel->next = sentinel;
    return sentinel;
}

bool IsEmpty(const BehaviourListNode& sentinel)
{
    return sentinel.next == &sentinel;
}

// The node must be in no list: its old neighbours are not updated here, so callers unlink it
// first.
void LinkAtEnd(BehaviourListNode& node, BehaviourListNode& sentinel)
{
    node.previous = sentinel.previous;
    node.next = &sentinel;
    // Must come before the next line, while sentinel.previous is still the old last node. In an
    // empty list that is the sentinel itself, whose next then becomes the node.
    sentinel.previous->next = &node;
    sentinel.previous = &node;
}

// Moves every node of one list to the end of another, in their order; the first is left empty.
void MoveAllToEnd(BehaviourListNode& from, BehaviourListNode& to)
{
    // Without this test an empty list would splice its own sentinel into the other list as if it
    // were a member.
    if (IsEmpty(from))
        return;
    BehaviourListNode* first = from.next;
    BehaviourListNode* last = from.previous;
    first->previous = to.previous;
    to.previous->next = first;
    last->next = &to;
    to.previous = last;
    from.previous = from.next = &from;
}

bool IsGameObjectActive(const Behaviour& behaviour)
{
    return behaviour.GetGameObjectPtr() != nullptr && behaviour.IsActive();
}
} // namespace behaviour_detail

using namespace behaviour_detail;

void BehaviourListNode::Unlink()
{
    // A second Unlink, or destroying a node that is in no list, does nothing.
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
            // The flag changes before the virtual call, so a nested membership update from inside
            // it does not add the node twice.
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
    // Loading can change m_Enabled without touching the lists, so membership is worked out afresh
    // and may also end here.
    UpdateManagerMembership(IsGameObjectActive(*this));
}

void Behaviour::Deactivate(int32_t operation)
{
    Component::Deactivate(operation);
    // m_Enabled is left alone, so the behaviour can join again when it is next activated.
    if (m_IsAddedToManager)
    {
        m_IsAddedToManager = false;
        RemoveFromManager();
    }
}

void Behaviour::InitializeClass()
{
    // The first pointer stands for all four; a repeated call keeps the managers and their members.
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

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Members still in the manager lose their place instead of pointing at freed sentinels.
    for (auto& [order, lists] : m_Lists)
    {
        for (BehaviourListNode* sentinel : { lists.active, lists.pending })
        {
            // Each Unlink moves sentinel->next on to the following member, which ends the loop.
            while (!IsEmpty(*sentinel))
                sentinel->next->Unlink();
            ORVEX_DELETE(sentinel, kMemManager);
        }
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourManagerNode& node, int32_t executionOrder)
{
    auto found = m_Lists.find(executionOrder);
    // An order keeps its two lists once made, even when they empty. Inserting into a std::map
    // leaves iterators valid, so a member may add a new order during a pass.
    if (found == m_Lists.end())
        found = m_Lists.emplace(executionOrder, OrderLists{ NewSentinel(), NewSentinel() }).first;
    node.Unlink();
    LinkAtEnd(node, *found->second.pending);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourManagerNode& node) { node.Unlink(); }

// Called during a pass, this misses the members of the current order still waiting in the pass's
// own list.
size_t BaseBehaviourManager::GetMemberCount() const
{
    size_t count = 0;
    for (const auto& [order, lists] : m_Lists)
        for (const BehaviourListNode* sentinel : { lists.active, lists.pending })
            for (const BehaviourListNode* node = sentinel->next; node != sentinel; node = node->next)
                ++count;
    return count;
}

void BaseBehaviourManager::IntegratePending()
{
    for (auto& [order, lists] : m_Lists)
        MoveAllToEnd(*lists.pending, *lists.active);
}

template<BaseBehaviourManager::MemberCall Call>
void BaseBehaviourManager::CommonUpdate()
{
    IntegratePending();
    for (auto& [order, lists] : m_Lists)
    {
        BehaviourListNode& active = *lists.active;
        if (IsEmpty(active))
            continue;
        // The pass's own list: each member goes back to the active list just before its call,
        // so one that leaves before its turn is unlinked from here and never called. A member
        // that throws ends the pass; those not yet called go back behind it, in their order.
        struct Iteration
        {
            BehaviourListNode& active;
            BehaviourListNode list;
            explicit Iteration(BehaviourListNode& a) : active(a)
            {
                list.previous = list.next = &list;
                MoveAllToEnd(active, list);
            }
            ~Iteration() { MoveAllToEnd(list, active); }
        } iteration(active);
        // The first node is fetched anew each time because a call may unlink others: with a, b, c
        // waiting, if a removes b, the next one taken is c.
        while (!IsEmpty(iteration.list))
        {
            BehaviourListNode* node = iteration.list.next;
            node->Unlink();
            LinkAtEnd(*node, active);
            (node->owner->*Call)();
        }
    }
}

// The template's body is visible only here, so each operation used by a manager type in the header
// needs its instantiation in this list.
template void BaseBehaviourManager::CommonUpdate<&Behaviour::Update>();
template void BaseBehaviourManager::CommonUpdate<&Behaviour::FixedUpdate>();
template void BaseBehaviourManager::CommonUpdate<&Behaviour::LateUpdate>();
