// The two process-wide transform dispatchers. TransformChangeDispatch records per node and per
// system that a watched transform moved, keeps the list of hierarchies with pending changes
// and hands each system its changed nodes in batches of 32, one job per range of hierarchies
// (the calling thread waits). TransformHierarchyChangeDispatch reports structural events at
// once, on the calling thread. Registration, marking and queueing run on the main thread;
// batch callbacks run on job threads and must not change transforms.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <cstdint>

// Change kinds a system may watch (bits of the kinds argument).
enum TransformChangeKind : uint32_t
{
    kTransformChangeKindPosition = 0,
    kTransformChangeKindRotation = 1,
    kTransformChangeKindScale = 2,
    kTransformChangeKindExtra = 3,
};
constexpr uint32_t kTransformChangePositionBit = 1u << kTransformChangeKindPosition;
constexpr uint32_t kTransformChangeRotationBit = 1u << kTransformChangeKindRotation;
constexpr uint32_t kTransformChangeScaleBit = 1u << kTransformChangeKindScale;
constexpr uint32_t kTransformChangeAllKinds = kTransformChangePositionBit | kTransformChangeRotationBit | kTransformChangeScaleBit;

typedef void (*TransformChangeBatchCallback)(void* userData, unsigned jobIndex, const TransformAccess* batch, unsigned count);
typedef void (*TransformChangeFinishCallback)(void* userData);

class TransformChangeDispatch
{
public:
    TransformChangeDispatch();
    ~TransformChangeDispatch();

    // Lowest free index 0-31, or -1 with an error when all 32 are taken.
    int32_t RegisterChangeSystem(uint32_t kinds);
    uint32_t GetSystemsForKinds(uint32_t kinds) const;
    uint32_t GetHasChangedSystemMask() const { return m_PermanentSystems; }
    uint32_t GetPermanentSystems() const { return m_PermanentSystems; }
    uint32_t GetRegisteredSystems() const { return m_RegisteredSystems; }
    void CopyKindMasksTo(TransformHierarchy& hierarchy) const;

    void SetChangeSystemInterested(TransformHierarchy& hierarchy, uint32_t node, int32_t system, bool interested);
    bool IsChangeSystemInterested(const TransformHierarchy& hierarchy, uint32_t node, int32_t system) const;
    void QueueChangedHierarchy(TransformHierarchy& hierarchy);
    void RemoveHierarchy(TransformHierarchy& hierarchy);
    void DispatchChanges(int32_t system, TransformChangeBatchCallback batch, void* userData, TransformChangeFinishCallback finish);

    size_t GetChangedHierarchyCount() const { return m_ChangedHierarchies.size(); }
    TransformHierarchy* GetChangedHierarchy(size_t i) const { return m_ChangedHierarchies[i]; }

    // Used once at start-up: the has-changed system's bit becomes the permanent mask.
    void SetPermanentSystems(uint32_t mask) { m_PermanentSystems = mask; }

private:
    dynamic_array<TransformHierarchy*> m_ChangedHierarchies;
    uint32_t m_KindSystems[4];
    uint32_t m_RegisteredSystems;
    uint32_t m_PermanentSystems;
};

typedef void (*TransformHierarchyChangeCallback)(const TransformAccess* nodes, unsigned count);

enum TransformHierarchyChangeKind : uint32_t
{
    kHierarchyChangeNewStorage = 1,
    kHierarchyChangeChildren = 2,
    kHierarchyChangeReparented = 4,
    kHierarchyChangeWillRemove = 8,
};

class TransformHierarchyChangeDispatch
{
public:
    static constexpr int kSlotCount = 31;

    TransformHierarchyChangeDispatch();

    // First free slot 0-30 (kinds 0 takes none), or -1 with an error when all are taken.
    int32_t RegisterHierarchySystem(uint32_t kinds, TransformHierarchyChangeCallback callback);
    void SetHierarchySystemInterested(TransformHierarchy& hierarchy, uint32_t node, int32_t system, bool interested);
    void DispatchHierarchyChangeForSubtree(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind);
    void DispatchHierarchyChangeForAncestors(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind);
    uint32_t GetRegisteredSystems() const { return m_RegisteredSystems; }

private:
    void Dispatch(const TransformAccess* nodes, unsigned count, uint32_t kind);

    uint32_t m_RegisteredSystems;
    struct Slot
    {
        uint32_t kinds;
        TransformHierarchyChangeCallback callback;
    } m_Slots[kSlotCount];
};

// The dispatchers exist between the transform type's initialisation and cleanup; null
// outside (every user then skips its notification).
TransformChangeDispatch* GetTransformChangeDispatch();
TransformHierarchyChangeDispatch* GetTransformHierarchyChangeDispatch();
void CreateTransformDispatchers();
void DestroyTransformDispatchers();
int32_t GetHasChangedSystemIndex();

// Marking: the kinds' systems that each node of the subtree watches get the change.
void MarkTransformChanged(TransformHierarchy& hierarchy, uint32_t node, uint32_t kinds);
void QueueChangedHierarchy(TransformHierarchy& hierarchy);
void DispatchHierarchyChangeForSubtree(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind);
void DispatchHierarchyChangeForAncestors(TransformHierarchy& hierarchy, uint32_t node, uint32_t kind);
