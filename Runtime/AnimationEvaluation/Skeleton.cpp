/*
 * Creates, validates, copies and frees skeletons and their poses, and converts poses between
 * parent-relative and global transforms. The whole-skeleton conversions make one ascending pass
 * and rely on each parent sitting at a lower index than its child. The chain variants climb from a
 * node towards a stop node through Parent, and they run on to the root if the stop node is not
 * met. Lookups by identifier feed the index arrays that SkeletonPoseCopyMapped uses to move poses
 * between skeletons. Apart from creation, callers supply the output storage.
 */
#include "Runtime/AnimationEvaluation/Skeleton.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vudarav
{
bool IsValidSkeleton(const Skeleton& skeleton)
{
    // Null arrays are accepted only together with a zero count, so an empty skeleton is valid and
    // the loop below can dereference.
    if (skeleton.m_Count != 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return false;
    if (skeleton.m_AxesCount != 0 && skeleton.m_AxesArray.IsNull())
        return false;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const Node& node = skeleton.m_Node[i];
        // For node 2, parents 0 and 1 pass, while 2 (itself), 3 and -1 fail. This rules out cycles
        // and a second root.
        if (i == 0 ? node.m_ParentId != -1 : (node.m_ParentId < 0 || node.m_ParentId >= static_cast<int32_t>(i)))
            return false;
        // The count is cast to signed because an unsigned comparison would turn -1 into a huge
        // value and refuse nodes without axes.
        if (node.m_AxesId < -1 || node.m_AxesId >= static_cast<int32_t>(skeleton.m_AxesCount))
            return false;
    }
    return true;
}

// With more than one node the result does not pass IsValidSkeleton until the caller fills in the
// parent indices, since every node starts at -1.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = allocator.Construct<Skeleton>();
    if (skeleton == nullptr)
        return nullptr;
    if (nodeCount != 0)
    {
        Node* nodes = static_cast<Node*>(allocator.Allocate(sizeof(Node) * nodeCount, 4));
        std::memset(static_cast<void*>(nodes), 0xFF, sizeof(Node) * nodeCount); // both indices -1
        uint32_t* ids = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * nodeCount, 4));
        // Until real identifiers are written, a lookup of 0 finds node 0.
        std::memset(ids, 0, sizeof(uint32_t) * nodeCount);
        skeleton->m_Node.Set(nodes);
        skeleton->m_ID.Set(ids);
        skeleton->m_Count = nodeCount;
    }
    if (axesCount != 0)
    {
        // Axes go through their constructor because their defaults, such as identity quaternions
        // and a minimum of 1 with a maximum of -1, are no single repeated byte.
        skeleton->m_AxesArray.Set(allocator.ConstructArray<Axes>(axesCount));
        skeleton->m_AxesCount = axesCount;
    }
    return skeleton;
}

void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator)
{
    if (skeleton == nullptr)
        return;
    // The arrays go before the header, which holds the only pointers to them here.
    DeallocateBlob(skeleton->m_AxesArray, allocator);
    DeallocateBlob(skeleton->m_ID, allocator);
    DeallocateBlob(skeleton->m_Node, allocator);
    allocator.Deallocate(skeleton);
}

// Copies contents into the arrays the destination already owns; its pointers stay, its counts are
// overwritten.
void CopySkeleton(const Skeleton& source, Skeleton& destination)
{
    destination.m_Count = source.m_Count;
    // With no nodes both pointers may be null, which memcpy does not allow even for zero bytes.
    if (source.m_Count != 0)
    {
        std::memcpy(static_cast<void*>(destination.m_Node.Get()), source.m_Node.Get(), sizeof(Node) * source.m_Count);
        std::memcpy(destination.m_ID.Get(), source.m_ID.Get(), sizeof(uint32_t) * source.m_Count);
    }
    destination.m_AxesCount = source.m_AxesCount;
    for (uint32_t i = 0; i < source.m_AxesCount; ++i)
        destination.m_AxesArray[i] = source.m_AxesArray[i];
}

namespace skeleton_detail
{
template<class T>
SkeletonPoseT<T>* CreatePose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    SkeletonPoseT<T>* pose = allocator.Construct<SkeletonPoseT<T>>();
    if (pose == nullptr)
        return nullptr;
    pose->m_Count = skeleton.m_Count;
    pose->m_X.Set(allocator.ConstructArray<T>(skeleton.m_Count));
    return pose;
}

template<class T>
void DestroyPose(SkeletonPoseT<T>* pose, memory::Allocator& allocator)
{
    if (pose == nullptr)
        return;
    DeallocateBlob(pose->m_X, allocator);
    allocator.Deallocate(pose);
}

// For parent indices of -1 or more, the result is below the node, so a walk that repeats this call
// descends and must end.
inline int32_t Parent(const Skeleton& skeleton, int32_t node)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    // Parents precede their children; anything else is treated as a root.
    return parent < node ? parent : -1;
}

// Zero counts as positive, so a zero scale never wipes out a quaternion component in
// SkeletonGetGlobalRotation.
inline float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
} // namespace skeleton_detail

using namespace skeleton_detail;

SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return CreatePose<xform>(skeleton, allocator);
}

AffinePose* CreateAffinePose(const Skeleton& skeleton, memory::Allocator& allocator)
{
    return CreatePose<affineX>(skeleton, allocator);
}

void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator)
{
    DestroyPose(pose, allocator);
}

void DestroyAffinePose(AffinePose* pose, memory::Allocator& allocator)
{
    DestroyPose(pose, allocator);
}

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination)
{
    const uint32_t n = std::min(source.m_Count, destination.m_Count);
    for (uint32_t i = 0; i < n; ++i)
        destination.m_X[i] = source.m_X[i];
}

// The index array needs an entry for each source node below count. When two source nodes map to
// the same destination, the later one wins; unmapped destination nodes keep their values.
void SkeletonPoseCopyMapped(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index)
{
    // A node without a counterpart (-1) or one a map read from data places outside the
    // destination is left out.
    for (uint32_t i = 0; i < count && i < source.m_Count; ++i)
        if (index[i] >= 0 && uint32_t(index[i]) < destination.m_Count)
            destination.m_X[index[i]] = source.m_X[i];
}

void SkeletonPoseToAffine(const SkeletonPose& pose, AffinePose& affine)
{
    const uint32_t n = std::min(pose.m_Count, affine.m_Count);
    for (uint32_t i = 0; i < n; ++i)
        affine.m_X[i] = ToAffine(pose.m_X[i]);
}

// Needs a skeleton that passes IsValidSkeleton and poses with at least its node count. Ascending
// order means the parent's global is finished before a child reads it.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
        global.m_X[i] = mul(global.m_X[skeleton.m_Node[i].m_ParentId], local.m_X[i]);
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const AffinePose& local, AffinePose& global)
{
    if (skeleton.m_Count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < skeleton.m_Count; ++i)
    {
        const affineX& parent = global.m_X[skeleton.m_Node[i].m_ParentId];
        const affineX& child = local.m_X[i];
        affineX& out = global.m_X[i];
        // The full 3x3 parts are multiplied, so shear from a non-uniformly scaled parent survives,
        // which a translation, rotation and scale triple cannot express.
        for (int c = 0; c < 3; ++c)
            out.m_Col[c] = Mul3x3(parent, child.m_Col[c]);
        out.m_Col[3] = parent.m_Col[3] + Mul3x3(parent, child.m_Col[3]);
    }
}

// Node b is itself recomputed, but from its parent's existing global, which must already be valid.
// Recursion depth equals the length of the chain.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const int32_t parent = Parent(skeleton, a);
    if (parent == -1)
    {
        global.m_X[a] = local.m_X[a];
        return;
    }
    // Recursing first means the globals are written from the b end down to a, so the parent is
    // ready for the product below.
    if (a != b)
        SkeletonPoseComputeGlobal(skeleton, local, global, parent, b);
    global.m_X[a] = mul(global.m_X[parent], local.m_X[a]);
}

// Only globals are read, so the walk may go upwards. Unless b is a root, its parent's global must
// be valid too.
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    for (int32_t node = a; node != -1;)
    {
        const int32_t parent = Parent(skeleton, node);
        local.m_X[node] = parent == -1 ? global.m_X[node] : invmul(global.m_X[parent], global.m_X[node]);
        if (node == b)
            break;
        node = parent;
    }
}

// Writes rotations only and ignores scale signs, unlike SkeletonGetGlobalRotation.
void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b)
{
    const int32_t parent = Parent(skeleton, a);
    if (parent == -1)
    {
        global.m_X[a].q = local.m_X[a].q;
        return;
    }
    if (a != b)
        SkeletonPoseComputeGlobalQ(skeleton, local, global, parent, b);
    // Normalizing at each node keeps rounding errors from building up along a long chain.
    global.m_X[a].q = normalize(qmul(global.m_X[parent].q, local.m_X[a].q));
}

void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b)
{
    for (int32_t node = a; node != -1;)
    {
        const int32_t parent = Parent(skeleton, node);
        // The conjugate is the inverse only for a unit quaternion, so the parent's global rotation
        // must be normalized.
        local.m_X[node].q = parent == -1 ? global.m_X[node].q : normalize(qmul(conj(global.m_X[parent].q), global.m_X[node].q));
        if (node == b)
            break;
        node = parent;
    }
}

float4 SkeletonGetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t a)
{
    float4 q = local.m_X[a].q;
    for (int32_t b = Parent(skeleton, a); b != -1; b = Parent(skeleton, b))
    {
        const float4& s = local.m_X[b].s;
        const float sx = Sign(s.x), sy = Sign(s.y), sz = Sign(s.z);
        // Carries the rotation through the ancestor's mirroring. Signs (-1, -1, 1) negate x and y
        // and keep z; three negative signs cancel in each product and change nothing.
        q = float4(q.x * sy * sz, q.y * sx * sz, q.z * sx * sy, q.w);
        // The mirroring comes before this product because a node applies its scale before its
        // rotation.
        q = qmul(local.m_X[b].q, q);
    }
    return q;
}

// A linear search, so the lowest index wins among duplicate identifiers.
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id)
{
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
        if (skeleton.m_ID[i] == id)
            return static_cast<int32_t>(i);
    return -1;
}

void SkeletonBuildIndexArray(int32_t* out, const Skeleton& a, const Skeleton& b)
{
    for (uint32_t i = 0; i < a.m_Count; ++i)
        out[i] = SkeletonFindNode(b, a.m_ID[i]);
}

// Entries of index other than -1 must lie inside t. With index {1, -1, -1, 0} and three nodes in t
// the result is {3, 0, -1}; if two nodes of s share a target, the later one stays.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton& s, const Skeleton& t)
{
    for (uint32_t i = 0; i < t.m_Count; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < s.m_Count; ++i)
        if (index[i] != -1)
            out[index[i]] = static_cast<int32_t>(i);
}
} // namespace vudarav
