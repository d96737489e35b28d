// Sorting groups: a SortingGroup makes every renderer below its game object sort as one unit,
// at the group's position with the group's layer and order, its members ordered among
// themselves by their own keys, depth first through nested groups. The process-wide
// SortingGroupManager numbers the enabled groups, keeps the groups whose member order must be
// rebuilt, and rebuilds them once per frame (player-loop slot 85) before rendering, writing
// each member renderer's sorting-group word (outermost group number << 12 | position).
// Main thread only; the render loop reads a copy of the per-group sort data.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Renderers/SortingGroupSortData.h"

#include <cstdint>

class GameObject;
class Renderer;

// The sort key of a layer value and an order: unsigned comparison orders by layer, then order.
inline uint32_t MakeSortingKey(int16_t layerValue, int16_t order)
{
    return ((static_cast<uint32_t>(static_cast<uint16_t>(layerValue)) ^ 0x8000u) << 16) | ((static_cast<uint32_t>(static_cast<uint16_t>(order)) + 0x8000u) & 0xFFFFu);
}

class SortingGroup : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(SortingGroup, Behaviour)
public:
    static constexpr int32_t kClassID = 210;
    // 20 bits: 0xFFFFF is "no group", never a number.
    static constexpr uint32_t kNoGroup = 0xFFFFFu;
    // One group's members are numbered in 12 bits, index 0 unused.
    static constexpr int32_t kMaxMembers = 4095;

    explicit SortingGroup(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SortingGroup() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetFromContext() override;
    void BeforeComponentDestroyed() override;
    // Called by the manager: rebuilds the member order when dirty, then leaves the dirty list.
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // The behaviour's fields, then "m_SortingLayerID", "m_SortingLayer", "m_SortingOrder", aligned.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Marks the outermost group that now governs this one (or, with none, this group's former
    // members) for a rebuild.
    void Refresh();
    // Renumbers every renderer below the outermost group around this one.
    void RebuildMemberOrder();
    // Writes this group's number (0xFFFFF when it is disabled or not added) into the renderers
    // it directly holds, and makes it the parent of the enabled groups directly below it.
    void AssignGroupNumbers();

    void SetSortingLayer(int32_t layerID, int16_t layerValue);
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    uint32_t GetSortingKey() const { return MakeSortingKey(m_SortingLayer, m_SortingOrder); }

    // Enabled, active and holding a number.
    bool IsNumbered() const { return GetEnabled() && IsAddedToManager() && m_GroupNumber != kNoGroup; }
    uint32_t GetGroupNumber() const { return m_GroupNumber; }
    uint32_t GetParentGroup() const { return m_ParentGroup; }
    uint16_t GetSortIndex() const { return m_SortIndex & 0xFFFu; }
    bool IsDirty() const { return m_Dirty != 0; }
    // Set by the enclosing group's numbering pass.
    void SetParentGroup(uint32_t number) { m_ParentGroup = number; }
    // Sets the dirty byte and, when numbered, moves the group to the end of the dirty list.
    void MarkDirty();
    bool IsInDirtyList() const { return m_DirtyNode.IsLinked(); }

    static void InitializeClass();
    static void CleanupClass();

private:
    friend class SortingGroupManager;
    friend int32_t AssignSortingIndices(int32_t, uint32_t, uint32_t, const dynamic_array<Renderer*>&, const dynamic_array<SortingGroup*>&);

    int32_t m_SortingLayerID = 0;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
    uint8_t m_Dirty = 0;
    uint32_t m_ParentGroup = kNoGroup;
    uint16_t m_SortIndex = 0; // 12 bits used; the top 4 are kept
    uint32_t m_GroupNumber = kNoGroup;
    BehaviourListNode m_DirtyNode;
};

class SortingGroupManager
{
public:
    SortingGroupManager();
    ~SortingGroupManager();
    SortingGroupManager(const SortingGroupManager&) = delete;
    SortingGroupManager& operator=(const SortingGroupManager&) = delete;

    // The group's number is its index here.
    void Register(SortingGroup& group);
    // Swap-removes; the group moved into the gap takes the number and is rebuilt.
    void Unregister(SortingGroup& group);
    // To the end of the dirty list (a group already in it moves).
    void MoveToDirtyEnd(SortingGroup& group);

    // The per-frame step: the dirty groups in list order, then the sort data.
    void Update();
    void CopySortData(dynamic_array<SortingGroupSortData>& out) const { out = m_SortData; }

    size_t GetGroupCount() const { return m_Groups.size(); }
    SortingGroup* GetGroup(uint32_t number) const { return number < m_Groups.size() ? m_Groups[number] : nullptr; }
    const dynamic_array<SortingGroupSortData>& GetSortData() const { return m_SortData; }

private:
    dynamic_array<SortingGroup*> m_Groups;
    dynamic_array<SortingGroupSortData> m_SortData;
    BehaviourListNode m_DirtyList; // circular: the head links to itself when empty
};

// Null before the manager is created at engine start and after shutdown.
SortingGroupManager* GetSortingGroupManager();
// Made and destroyed by the static initialisation pair; tests may call them.
void CreateSortingGroupManager();
void DestroySortingGroupManager();
// Player-loop slot 85.
void UpdateSortingGroups();

// From the game object upward (itself first): the nearest enabled, added, numbered group.
SortingGroup* FindEnclosingSortingGroup(GameObject* gameObject);
// Numbers the members of group g from nextIndex on, depth first; the next free index.
int32_t AssignSortingIndices(int32_t nextIndex, uint32_t outerNumber, uint32_t groupNumber, const dynamic_array<Renderer*>& renderers,
                             const dynamic_array<SortingGroup*>& groups);
// For a renderer after load and on hierarchy changes: its enclosing group is rebuilt next
// frame; with none, the renderer leaves any group.
void UpdateRendererSortingGroup(Renderer& renderer);

void RegisterSortingGroupClasses();
