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
    sentinel->previous = sentinel->next = sentinel;
    return sentinel;
}

void DeleteSentinel(BehaviourListNode* sentinel)
{
    // Members still linked lose their links instead of pointing at freed memory.
    while (sentinel->next != sentinel)
        sentinel->next->Unlink();
    sentinel->previous = sentinel->next = nullptr;
    ORVEX_DELETE(sentinel, kMemManager);
}

void Append(BehaviourListNode& list, BehaviourListNode& node)
{
    node.previous = list.previous;
    node.next = &list;
    list.previous->next = &node;
    list.previous = &node;
}

// Moves every node of from, in order, to the end of to.
void SpliceAll(BehaviourListNode& from, BehaviourListNode& to)
{
    if (from.next == &from)
        return;
    BehaviourListNode* first = from.next;
    BehaviourListNode* last = from.previous;
    first->previous = to.previous;
    to.previous->next = first;
    last->next = &to;
    to.previous = last;
    from.next = from.previous = &from;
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

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& [order, lists] : m_Lists)
    {
        DeleteSentinel(lists.active);
        DeleteSentinel(lists.pending);
    }
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    auto found = m_Lists.find(executionOrder);
    if (found == m_Lists.end())
        found = m_Lists.emplace(executionOrder, Lists{ NewSentinel(), NewSentinel() }).first;
    node.Unlink();
    Append(*found->second.pending, node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node) { node.Unlink(); }

void BaseBehaviourManager::CommonUpdate(MemberCall call)
{
    for (auto& [order, lists] : m_Lists)
        SpliceAll(*lists.pending, *lists.active);

    for (auto& [order, lists] : m_Lists)
    {
        BehaviourListNode iteration;
        iteration.previous = iteration.next = &iteration;
        SpliceAll(*lists.active, iteration);
        // A member that throws ends the pass: the members not yet called go back to the
        // active list instead of staying linked to this stack frame.
        struct Restore
        {
            BehaviourListNode& iteration;
            BehaviourListNode& active;
            ~Restore()
            {
                SpliceAll(iteration, active);
                iteration.previous = iteration.next = nullptr;
            }
        } restore{ iteration, *lists.active };
        while (iteration.next != &iteration)
        {
            BehaviourListNode* node = iteration.next;
            node->Unlink();
            Append(*lists.active, *node);
            (node->owner->*call)();
        }
    }
}
