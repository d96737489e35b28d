// TransformHierarchy: the live placement of one tree of transforms, as parallel per-node
// arrays in a single memory block. Nodes in use form one chain in depth-first pre-order
// starting at node 0 (the root), so a subtree is a contiguous run of the chain; free slots
// form a second chain. Transforms and the engine systems that mirror them read and write the
// arrays through TransformAccess pairs. Main thread, except for the change dispatch jobs,
// which only clear change bits of the hierarchies they own.
#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Transform;
struct TransformHierarchy;

// (hierarchy, node): a transform's place in its storage.
struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    uint32_t index = ~0u;

    bool operator==(const TransformAccess& o) const { return hierarchy == o.hierarchy && index == o.index; }
};

constexpr uint32_t kInvalidTransformNode = ~0u;

// One node's local placement: three 16-byte aligned vectors so that a node is three loads.
struct alignas(16) TransformTRS
{
    float position[4]; // w written as 0, never read
    float rotation[4]; // quaternion x, y, z, w
    float scale[4];    // w written as 0, never read

    Vector3f GetPosition() const { return Vector3f(position[0], position[1], position[2]); }
    Quaternionf GetRotation() const { return Quaternionf(rotation[0], rotation[1], rotation[2], rotation[3]); }
    Vector3f GetScale() const { return Vector3f(scale[0], scale[1], scale[2]); }
    void SetPosition(const Vector3f& p)
    {
        position[0] = p.x, position[1] = p.y, position[2] = p.z, position[3] = 0.0f;
    }
    void SetRotation(const Quaternionf& q) { rotation[0] = q.x, rotation[1] = q.y, rotation[2] = q.z, rotation[3] = q.w; }
    void SetScale(const Vector3f& s) { scale[0] = s.x, scale[1] = s.y, scale[2] = s.z, scale[3] = 0.0f; }
};
static_assert(sizeof(TransformTRS) == 48);

// Per-node pending change bits (the low six bits travel in the node's changeFlags byte).
enum TransformChangeBits : uint32_t
{
    kTransformPositionChanged = 0x01,
    kTransformRotationChanged = 0x02,
    kTransformScaleChanged = 0x08,
    kTransformChangedThroughAncestor = 0x10,
    kTransformStoreWithoutLayout = 0x20,
    kTransformAnimationPhysicsFlush = 0x40,
    kTransformParentChanged = 0x80,
    kTransformFromSerializedOrLayout = 0x100,
    kTransformSiblingOrderChanged = 0x200,
};

enum TransformScaleKind : uint32_t
{
    kScaleKindNone = 0,
    kScaleKindUniform = 1,
    kScaleKindNonUniform = 2,
    kScaleKindOddNegative = 4,
};

struct TransformHierarchy
{
    uint32_t capacity;
    int32_t firstFreeNode;
    TransformTRS* localTRS;
    int32_t* parentIndices;
    uint32_t* deepChildCounts;
    uint32_t* changeMessageBits;
    Transform** transforms;
    int32_t* releasedHandles;
    uint8_t* changeFlags;
    int32_t dispatchListIndex;
    uint32_t changedSystemsAny;
    uint32_t positionSystems;
    uint32_t rotationSystems;
    uint32_t scaleSystems;
    uint32_t* changedSystems;
    uint32_t* interestedSystems;
    uint32_t* hierarchySystems;
    uint32_t* scaleKinds;
    int32_t* nextIndices;
    int32_t* prevIndices;

    bool HasMessageBit(uint32_t node) const { return (changeMessageBits[node >> 5] >> (node & 31)) & 1u; }
    void SetMessageBit(uint32_t node, bool on)
    {
        const uint32_t bit = 1u << (node & 31);
        changeMessageBits[node >> 5] = on ? (changeMessageBits[node >> 5] | bit) : (changeMessageBits[node >> 5] & ~bit);
    }
};

// Copy kinds of the node and subtree copies.
enum TransformCopyMode
{
    kTransformCopyFresh,
    kTransformCopyKeepChanges,
};

struct TransformNodeRun
{
    int32_t first;
    int32_t last;
};

TransformHierarchy* CreateTransformHierarchy(uint32_t capacity);
void DestroyTransformHierarchy(TransformHierarchy* hierarchy);

uint32_t ComputeScaleKind(const Vector3f& scale);
uint32_t ComputeScaleKind(const TransformHierarchy& hierarchy, uint32_t node);
uint32_t UpdateScaleKind(TransformHierarchy& hierarchy, uint32_t node);
uint32_t GetWorldScaleKind(const TransformAccess& access);

void AddToDeepChildCounts(TransformHierarchy& hierarchy, int32_t node, int32_t delta);
// Last node of the subtree of node (the last child, repeatedly), along the chain.
int32_t GetLastDescendantIndex(const TransformHierarchy& hierarchy, int32_t node);
int32_t GetLastDescendantIndex(const Transform& transform);
void LinkChainAfter(TransformHierarchy& hierarchy, int32_t after, int32_t runFirst, int32_t runLast);
// Cuts the run first..last out of the chain (the run's own links are left as they are).
void UnlinkChainRun(TransformHierarchy& hierarchy, int32_t runFirst, int32_t runLast);
// Pushes the run (already cut out) on the front of the free chain.
void PushRunOnFreeChain(TransformHierarchy& hierarchy, int32_t runFirst, int32_t runLast);

void CopyNodesFresh(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& target, uint32_t slot, uint32_t mask);
void CopyNodesKeepChanges(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& target, uint32_t slot, uint32_t mask);
TransformNodeRun CopySubtreeToFreeSlots(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& target, uint32_t mask,
                                        TransformCopyMode mode);
void CopySubtreeToNewHierarchy(const TransformHierarchy& source, uint32_t sourceNode, TransformHierarchy& target, uint32_t mask,
                               TransformCopyMode mode);
void RebindTransforms(TransformHierarchy& hierarchy, uint32_t firstNode);

// Builds storage for the whole tree the transform belongs to (repairing one whose links were
// edited directly: every node is taken from wherever it lives now).
void BuildHierarchyForTree(Transform& anyTransformOfTree);
Transform& EnsureTransformHierarchy(Transform& transform);
void ReallocateHierarchy(Transform& transformOfTree, uint32_t capacity);
void EnsureCapacity(Transform& transform, uint32_t extraNodes);
void ReleaseHierarchy(Transform& transformOfTree);
void ReleaseSubtreeHandles(TransformHierarchy& hierarchy, uint32_t node);
// The handles released so far (no system attaches per-node handles yet).
const int32_t* GetReleasedTransformHandles(uint32_t* count);

// Walks the subtree of node along the chain (node first).
template<class F>
void ForEachNodeInSubtree(const TransformHierarchy& hierarchy, uint32_t node, F&& f)
{
    int32_t n = static_cast<int32_t>(node);
    for (uint32_t left = hierarchy.deepChildCounts[node]; left > 0 && n >= 0; --left)
    {
        f(static_cast<uint32_t>(n));
        n = hierarchy.nextIndices[n];
    }
}
