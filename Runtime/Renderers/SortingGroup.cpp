/*
 * Makes the renderers and nested groups below a sorting group sort together as one unit. A change
 * marks a group dirty and queues it with the manager; UpdateSortingGroups later drains the queue,
 * and RebuildMemberOrder climbs to the outermost group and renumbers the tree below it. That takes
 * two steps: AssignGroupNumbers records which group holds which member, then AssignSortingIndices
 * sorts the members by key and writes their final positions. A group's number is its index in the
 * manager's m_Groups, so removing one group can change the number of another.
 */
#include "Runtime/Renderers/SortingGroup.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(SortingGroup)

namespace sortinggroup_detail
{
// Null before creation and after destruction; the group methods that use it test for that, since
// groups can outlive the manager.
SortingGroupManager* s_Manager = nullptr;

const StaticInitCleanupRegistration s_ManagerRegistration([](void*) { CreateSortingGroupManager(); }, [](void*) { DestroySortingGroupManager(); }, 0);

// The word keeps the group number in its upper 20 bits and the index within the group in its lower
// 12: number 3 with index 5 is (3 << 12) | 5 = 0x3005.
uint32_t& GroupWord(Renderer& renderer) { return renderer.GetRendererData().node.sortingGroupKey; }
uint32_t GroupPart(const Renderer& renderer) { return renderer.GetRendererData().node.sortingGroupKey >> 12; }
// Replaces the number and keeps the lower 12 bits, so an index assigned earlier stays until
// AssignSortingIndices writes a new one.
void SetGroupPart(Renderer& renderer, uint32_t number) { GroupWord(renderer) = (number << 12) | (GroupWord(renderer) & 0xFFFu); }

SortingGroup* GroupOf(const GameObject& go) { return go.QueryComponent<SortingGroup>(); }
bool IsNumberedGroup(const SortingGroup* group) { return group != nullptr && group->IsNumbered(); }

// The visitor is a plain function pointer, so the lambdas passed in cannot capture; they receive
// their value through user instead.
void ForEachRendererOn(const GameObject& go, void (*visit)(Renderer&, void*), void* user)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (Component* component = go.GetComponentPtrAtIndex(i); component != nullptr && component->Is<Renderer>())
            visit(static_cast<Renderer&>(*component), user);
}

// Depth first, the object itself first.
void CollectHierarchy(const Transform& transform, const SortingGroup* outermost, dynamic_array<Renderer*>& renderers, dynamic_array<SortingGroup*>& groups)
{
    const GameObject& go = transform.GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        // The outermost group is the container being ordered, not a member of itself, so it stays
        // out of the list.
        if (component->Is<Renderer>())
            renderers.push_back(static_cast<Renderer*>(component));
        else if (component->Is<SortingGroup>() && component != outermost)
            groups.push_back(static_cast<SortingGroup*>(component));
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectHierarchy(transform.GetChild(i), outermost, renderers, groups);
}

// Lists a parent's group before the groups below it, starting with the group on the given object
// itself, whether or not it is numbered.
void CollectGroups(const Transform& transform, dynamic_array<SortingGroup*>& groups)
{
    if (SortingGroup* group = GroupOf(transform.GetGameObject()))
        groups.push_back(group);
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        CollectGroups(transform.GetChild(i), groups);
}

// Covers the objects below the transform but not its own object, whose renderers
// AssignGroupNumbers handles. The walk stops at a numbered group and passes straight through an
// unnumbered one, whose renderers then belong to the group above.
void AssignNumbersBelow(const Transform& transform, uint32_t number, uint32_t parentForGroups)
{
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        const Transform& child = transform.GetChild(i);
        const GameObject& go = child.GetGameObject();
        SortingGroup* nested = GroupOf(go);
        if (IsNumberedGroup(nested))
        {
            // The nested group numbers its own members.
            nested->SetParentGroup(parentForGroups);
            continue;
        }
        ForEachRendererOn(go, [](Renderer& r, void* n) { SetGroupPart(r, *static_cast<uint32_t*>(n)); }, &number);
        AssignNumbersBelow(child, number, parentForGroups);
    }
}

void OnTransformChanged(void* receiver, int32_t, MessageData& data)
{
    // Plain movement needs no refresh, because the manager reads the position of outermost groups
    // again on each update; a new parent can change the enclosing group.
    if ((static_cast<uint32_t>(data.data) & kTransformParentChanged) != 0)
        static_cast<SortingGroup*>(receiver)->Refresh();
}

// One entry of the list that AssignSortingIndices sorts. Exactly one of renderer and group is set,
// and key lets both kinds be compared with each other.
struct Member
{
    uint32_t key;
    Renderer* renderer;
    SortingGroup* group;
};
} // namespace sortinggroup_detail

using namespace sortinggroup_detail;

// ---- SortingGroup --------------------------------------------------------------------------
SortingGroup::SortingGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_DirtyNode(this) {}

SortingGroup::~SortingGroup() = default;

void SortingGroup::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnTransformChanged, &BuiltinTypes::Int);
    // A renderer whose sorting key changed or whose game object moved under another parent
    // finds its enclosing group again.
    SetRendererSortingGroupHook(&UpdateRendererSortingGroup);
}

void SortingGroup::CleanupClass() { SetRendererSortingGroupHook(nullptr); }

// The order of the fields and the Align calls shape the binary data, so moving them would no
// longer match data already stored.
template<class TransferFunction>
void SortingGroup::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingLayer, "m_SortingLayer");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(SortingGroup)

void SortingGroup::CleanupBeforeDestroy()
{
    Behaviour::CleanupBeforeDestroy();
    if (m_GroupNumber != kNoGroup && s_Manager != nullptr)
        s_Manager->Unregister(*this);
    // Taken out of the dirty list even if the group was not registered, so that the list keeps no
    // node of a destroyed group.
    m_DirtyNode.Unlink();
}

void SortingGroup::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Mode 0 has no bit to test and needs its own comparison. Mode 20 refreshes because it
    // contains 4 and 16, while mode 8 does not.
    if (awakeMode == 0 || (awakeMode & (4 | 16)) != 0)
        Refresh();
}

void SortingGroup::ResetFromContext()
{
    m_SortingLayerID = 0;
    m_SortingLayer = 0;
    m_SortingOrder = 0;
    Refresh();
}

void SortingGroup::BeforeComponentDestroyed()
{
    if (GetEnabled() && GetGameObjectPtr() != nullptr)
    {
        SetEnabled(false);
        Refresh();
    }
}

void SortingGroup::Update()
{
    // A rebuild clears the flag on the numbered groups of the whole tree, so when several of them
    // are queued the first does the work and the rest just leave the list.
    if (m_Dirty != 0)
        RebuildMemberOrder();
    m_DirtyNode.Unlink();
}

void SortingGroup::AddToManager()
{
    // Registering comes before the refresh because MarkDirty queues a group only once it has a
    // number.
    if (s_Manager != nullptr)
        s_Manager->Register(*this);
    Refresh();
}

void SortingGroup::RemoveFromManager()
{
    // Must run before Unregister: Refresh finds the groups held by this one by comparing their
    // m_ParentGroup with m_GroupNumber, which Unregister resets.
    Refresh();
    if (s_Manager != nullptr)
        s_Manager->Unregister(*this);
    m_DirtyNode.Unlink();
}

void SortingGroup::MarkDirty()
{
    m_Dirty = 1;
    if (m_GroupNumber != kNoGroup && s_Manager != nullptr)
        s_Manager->MoveToDirtyEnd(*this);
}

// A numbered group just queues itself. An unnumbered one leaves the work to the numbered group
// around it, if there is one, and otherwise releases the groups it held and updates its renderers
// at once.
void SortingGroup::Refresh()
{
    m_ParentGroup = kNoGroup;
    if (IsNumbered())
    {
        MarkDirty();
        return;
    }
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    // The search starts at this group's own object, but this group is unnumbered here and is
    // therefore passed over.
    if (SortingGroup* enclosing = FindEnclosingSortingGroup(go))
    {
        enclosing->MarkDirty();
        return;
    }
    // No group governs this one any more: the groups it held become outermost themselves.
    if (Transform* transform = go->FindTransform())
    {
        dynamic_array<SortingGroup*> groups(kMemTempAlloc);
        CollectGroups(*transform, groups);
        for (SortingGroup* group : groups)
            if (group->m_ParentGroup == m_GroupNumber)
            {
                group->m_ParentGroup = kNoGroup;
                group->MarkDirty();
            }
    }
    AssignGroupNumbers();
}

void SortingGroup::AssignGroupNumbers()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    // A group that is disabled or not added hands out kNoGroup, which removes its number from the
    // renderers below it.
    uint32_t number = GetEnabled() && IsAddedToManager() ? m_GroupNumber : kNoGroup;
    ForEachRendererOn(*go, [](Renderer& r, void* n) { SetGroupPart(r, *static_cast<uint32_t*>(n)); }, &number);
    if (Transform* transform = go->FindTransform())
        AssignNumbersBelow(*transform, number, number);
}

void SortingGroup::RebuildMemberOrder()
{
    // The outermost group: member renderers carry its number, nested groups order inside it.
    SortingGroup* outermost = this;
    // The search starts at the parent, since starting at the group's own object would return the
    // same group again and the climb would not end.
    for (;;)
    {
        Transform* transform = outermost->GetGameObject().FindTransform();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        SortingGroup* above = parent != nullptr ? FindEnclosingSortingGroup(parent->GetGameObjectPtr()) : nullptr;
        if (above == nullptr)
            break;
        outermost = above;
    }
    Transform* root = outermost->GetGameObject().FindTransform();
    if (root == nullptr)
        return;

    dynamic_array<SortingGroup*> all(kMemTempAlloc);
    CollectGroups(*root, all);
    // Numbers must be set before the indices, because AssignSortingIndices picks members by them.
    // They are set afresh each time, as the previous run left the outermost number in the
    // renderers of nested groups.
    for (SortingGroup* group : all)
        if (group->IsNumbered())
        {
            group->AssignGroupNumbers();
            group->m_Dirty = 0;
        }

    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    dynamic_array<SortingGroup*> groups(kMemTempAlloc);
    CollectHierarchy(*root, outermost, renderers, groups);
    const size_t members = renderers.size() + groups.size();
    // The dirty flags are already cleared, so the error is not logged again until something marks
    // a group of this tree dirty. The indices stay as they were.
    if (members > static_cast<size_t>(kMaxMembers))
    {
        ErrorStringObject(FormatString("Number of renderers and sorting groups handled (%d) is greater than the limit (%d), Sorting Group is disabled.",
                                       static_cast<int32_t>(members), kMaxMembers)
                              .c_str(),
                          outermost->GetInstanceID());
        return;
    }
    const uint32_t outer = outermost->GetEnabled() && outermost->IsAddedToManager() ? outermost->m_GroupNumber : kNoGroup;
    AssignSortingIndices(1, outer, outermost->m_GroupNumber, renderers, groups);
}

void SortingGroup::SetSortingLayer(int32_t layerID, int16_t layerValue)
{
    // Layer and order feed the sorting key, so the refresh has the tree sorted again at the next
    // update.
    m_SortingLayerID = layerID;
    m_SortingLayer = layerValue;
    Refresh();
}

void SortingGroup::SetSortingOrder(int16_t order)
{
    m_SortingOrder = order;
    Refresh();
}

// Numbers the members depth first and returns the next free index. From index 1, with renderer A,
// a numbered group G holding renderer B, and renderer C in key order, A gets 1, G 2, B 3 and C 4,
// and the result is 5.
int32_t AssignSortingIndices(int32_t nextIndex, uint32_t outerNumber, uint32_t groupNumber, const dynamic_array<Renderer*>& renderers,
                             const dynamic_array<SortingGroup*>& groups)
{
    // Members are gathered before any word is rewritten. The recursion below gives nested
    // renderers the outer number, and gathering later would take them for direct members of the
    // outer group.
    dynamic_array<Member> members(kMemTempAlloc);
    for (Renderer* renderer : renderers)
        if (GroupPart(*renderer) == groupNumber)
            members.push_back(Member{ renderer->GetRendererData().node.sortingKey, renderer, nullptr });
    for (SortingGroup* group : groups)
        if (group->m_ParentGroup == groupNumber)
            members.push_back(Member{ group->GetSortingKey(), nullptr, group });
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.key < b.key; });

    int32_t index = nextIndex;
    for (const Member& member : members)
    {
        if (member.group != nullptr)
        {
            SortingGroup& group = *member.group;
            // Only the lower 12 bits carry the index; the upper 4 bits of m_SortIndex are kept.
            group.m_SortIndex = static_cast<uint16_t>((group.m_SortIndex & 0xF000u) | (static_cast<uint32_t>(index) & 0xFFFu));
            // The contents of a nested group follow directly after it, so nothing from outside can
            // fall between them. If the outermost group has no usable number, the nested group's
            // own number is written instead.
            if (group.IsNumbered())
                index = AssignSortingIndices(index + 1, outerNumber != SortingGroup::kNoGroup ? outerNumber : group.m_GroupNumber, group.m_GroupNumber,
                                             renderers, groups);
            else
                ++index;
            group.m_Dirty = 0;
        }
        else
        {
            GroupWord(*member.renderer) = (outerNumber << 12) | (static_cast<uint32_t>(index) & 0xFFFu);
            ++index;
        }
    }
    return index;
}

// ---- Lookups -------------------------------------------------------------------------------
SortingGroup* FindEnclosingSortingGroup(GameObject* gameObject)
{
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    // Without a transform there is no parent to climb to, so just the object's own group can be
    // the answer.
    if (transform == nullptr)
        return IsNumberedGroup(gameObject != nullptr ? GroupOf(*gameObject) : nullptr) ? GroupOf(*gameObject) : nullptr;
    // The search includes the object itself; a caller that wants the group strictly above passes
    // the parent's object.
    for (; transform != nullptr; transform = transform->GetParent())
    {
        SortingGroup* group = GroupOf(transform->GetGameObject());
        if (IsNumberedGroup(group))
            return group;
    }
    return nullptr;
}

// A renderer inside a group waits for the next manager update to get its place, while one outside
// loses its group number at once.
void UpdateRendererSortingGroup(Renderer& renderer)
{
    if (SortingGroup* group = FindEnclosingSortingGroup(renderer.GetGameObjectPtr()))
        group->MarkDirty();
    else
        SetGroupPart(renderer, SortingGroup::kNoGroup);
}

// ---- Manager -------------------------------------------------------------------------------
SortingGroupManager::SortingGroupManager() : m_Groups(kMemManager), m_SortData(kMemManager)
{
    // The list is a ring through m_DirtyList, which owns no group: the list is empty when its next
    // pointer leads back to itself.
    m_DirtyList.previous = m_DirtyList.next = &m_DirtyList;
}

SortingGroupManager::~SortingGroupManager()
{
    // Groups that outlive the manager keep no links into it.
    while (m_DirtyList.next != &m_DirtyList)
        m_DirtyList.next->Unlink();
    m_DirtyList.previous = m_DirtyList.next = nullptr;
    // With the number reset, CleanupBeforeDestroy of such a group skips its Unregister call.
    for (SortingGroup* group : m_Groups)
        group->m_GroupNumber = SortingGroup::kNoGroup;
}

void SortingGroupManager::Register(SortingGroup& group)
{
    group.m_GroupNumber = static_cast<uint32_t>(m_Groups.size());
    m_Groups.push_back(&group);
}

void SortingGroupManager::Unregister(SortingGroup& group)
{
    const uint32_t k = group.m_GroupNumber;
    // Comparing the slot with the group keeps a second call, or an outdated number, from removing
    // somebody else's entry.
    if (k == SortingGroup::kNoGroup || k >= m_Groups.size() || m_Groups[k] != &group)
        return;
    SortingGroup* last = m_Groups.back();
    // The last group fills the gap so that numbers stay equal to indices: with groups 0, 1 and 2,
    // removing 0 gives group 2 the number 0. It is marked dirty because its renderers may still
    // carry the old number.
    m_Groups[k] = last;
    m_Groups.pop_back();
    group.m_GroupNumber = SortingGroup::kNoGroup;
    if (last != &group)
    {
        last->m_GroupNumber = k;
        if (last->GetEnabled() && last->IsAddedToManager())
            last->MarkDirty();
    }
}

void SortingGroupManager::MoveToDirtyEnd(SortingGroup& group)
{
    BehaviourListNode& node = group.m_DirtyNode;
    // Unlinking first moves a group that is already queued to the end instead of linking its node
    // twice.
    node.Unlink();
    node.previous = m_DirtyList.previous;
    node.next = &m_DirtyList;
    // The old tail has to be linked before the next line replaces m_DirtyList.previous. In an
    // empty list that tail is m_DirtyList itself, so no special case is needed.
    m_DirtyList.previous->next = &node;
    m_DirtyList.previous = &node;
}

void SortingGroupManager::Update()
{
    if (m_Groups.empty())
        return;
    while (m_DirtyList.next != &m_DirtyList)
    {
        BehaviourListNode* node = m_DirtyList.next;
        SortingGroup* group = static_cast<SortingGroup*>(node->owner);
        // The node leaves the list before the group updates, so the loop moves on even for a group
        // that has nothing to rebuild.
        node->Unlink();
        group->Update();
    }
    // Sized after the dirty groups are handled. Entry i belongs to the group numbered i.
    m_SortData.resize(m_Groups.size());
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        const SortingGroup& group = *m_Groups[i];
        // Groups inside another one are skipped: their members are sorted under the outermost
        // group's number.
        if (group.m_ParentGroup != SortingGroup::kNoGroup)
            continue;
        const Transform* transform = group.GetGameObject().FindTransform();
        m_SortData[i] = SortingGroupSortData{ transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(1, 1, 1), group.GetSortingKey() };
    }
}

SortingGroupManager* GetSortingGroupManager() { return s_Manager; }

void CreateSortingGroupManager()
{
    // A repeated call keeps the existing manager and the numbers it has given out.
    if (s_Manager != nullptr)
        return;
    s_Manager = ORVEX_NEW(SortingGroupManager, kMemManager)();
    GetPlayerLoopCallbacks()[kPlayerLoopSortingGroupUpdate] = &UpdateSortingGroups;
}

void DestroySortingGroupManager()
{
    SortingGroupManager* manager = s_Manager;
    // The global is cleared before the delete, so code that runs during destruction finds no
    // manager to call.
    s_Manager = nullptr;
    // The callback slot is emptied only if it still holds this function, which leaves a callback
    // installed by someone else in place.
    if (GetPlayerLoopCallbacks()[kPlayerLoopSortingGroupUpdate] == &UpdateSortingGroups)
        GetPlayerLoopCallbacks()[kPlayerLoopSortingGroupUpdate] = nullptr;
    if (manager != nullptr)
        ORVEX_DELETE(manager, kMemManager);
}

void UpdateSortingGroups()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

void RegisterSortingGroupClasses()
{
    // The options pass on the two class hooks, through which the transform message and the
    // renderer hook get connected and the renderer hook is removed again.
    ObjectClassOptions options;
    options.initializeClass = &SortingGroup::InitializeClass;
    options.cleanupClass = &SortingGroup::CleanupClass;
    RegisterObjectClass<SortingGroup>("SortingGroup", SortingGroup::kClassID, options);
}
