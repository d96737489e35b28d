// Skeletons and skeleton poses: Skeleton (nodes in parent-before-child order with a parent
// index, an identifier and optional rotation axes and limits), SkeletonPose (one xform per
// node) and AffinePose (one affine transform per node), their creation, copy and release
// through an allocator, their field lists for every back end, and the pose algorithms:
// copies, local and global conversions for the whole skeleton or one chain of ancestors,
// rotation-only variants, affine conversion and node lookups. Allocation-free apart from
// creation; one thread per call.
#pragma once

#include "Runtime/AnimationEvaluation/Blob.h"
#include "Runtime/AnimationEvaluation/Xform.h"

namespace vudarav
{
template<class TF> class BlobTransfer;

struct Node
{
    int32_t m_ParentId = -1;
    int32_t m_AxesId = -1;

    static const char* GetTypeString() { return "Node"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_ParentId, "m_ParentId");
        t.Transfer(m_AxesId, "m_AxesId");
    }
};
static_assert(sizeof(Node) == 8 && alignof(Node) == 4, "a node is two indices");

// The default is positive minimum and negative maximum: every angle keeps its value.
struct Limit
{
    float4 m_Min = float4(1.0f, 1.0f, 1.0f, 1.0f);
    float4 m_Max = float4(-1.0f, -1.0f, -1.0f, -1.0f);

    static const char* GetTypeString() { return "Limit"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferFloat3(m_Min, "m_Min");
        t.TransferFloat3(m_Max, "m_Max");
    }
};

enum AxesType : uint32_t
{
    kSwingTwistAxes = 1,
    kTwistSwingAxes = 2,
    kEulerAxes = 3,
};

struct Axes
{
    float4 m_PreQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_PostQ = float4(0.0f, 0.0f, 0.0f, 1.0f);
    float4 m_Sgn = float4(1.0f, 1.0f, 1.0f, 1.0f);
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = kEulerAxes;

    static const char* GetTypeString() { return "Axes"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_PreQ, "m_PreQ");
        t.Transfer(m_PostQ, "m_PostQ");
        t.TransferFloat3(m_Sgn, "m_Sgn");
        t.Transfer(m_Limit, "m_Limit");
        t.Transfer(m_Length, "m_Length");
        t.Transfer(m_Type, "m_Type");
    }
};
static_assert(sizeof(Axes) == 96 && alignof(Axes) == 16, "axes are six lane sets");

struct Skeleton
{
    uint32_t m_Count = 0; // shared by m_Node and m_ID
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static const char* GetTypeString() { return "Skeleton"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_Count, m_Node, "m_Node");
        t.TransferArraySharingCount(m_Count, m_ID, "m_ID");
        t.TransferArray(m_AxesCount, m_AxesArray, "m_AxesArray");
    }
};
static_assert(sizeof(Skeleton) == 40, "skeleton header");

template<class T>
struct SkeletonPoseT
{
    uint32_t m_Count = 0;
    OffsetPtr<T> m_X;

    static const char* GetTypeString() { return "SkeletonPose"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_Count, m_X, "m_X");
    }
};
typedef SkeletonPoseT<xform> SkeletonPose;
typedef SkeletonPoseT<affineX> AffinePose;
static_assert(sizeof(SkeletonPose) == 16, "pose header");

// Node 0 is the root, every other node's parent index lies below its own index, and every
// axes index is -1 or inside the axes array: what the pose algorithms rely on.
bool IsValidSkeleton(const Skeleton& skeleton);

// --- Creation --------------------------------------------------------------------------

Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, memory::Allocator& allocator);
void DestroySkeleton(Skeleton* skeleton, memory::Allocator& allocator);
// The destination was created with the source's counts.
void CopySkeleton(const Skeleton& source, Skeleton& destination);
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, memory::Allocator& allocator);
AffinePose* CreateAffinePose(const Skeleton& skeleton, memory::Allocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, memory::Allocator& allocator);
void DestroyAffinePose(AffinePose* pose, memory::Allocator& allocator);

// --- Pose algorithms -------------------------------------------------------------------

void SkeletonPoseCopy(const SkeletonPose& source, SkeletonPose& destination);
// destination[index[i]] = source[i] for i below count; entries of -1 or outside the
// destination are skipped.
void SkeletonPoseCopyMapped(const SkeletonPose& source, SkeletonPose& destination, uint32_t count, const int32_t* index);
void SkeletonPoseToAffine(const SkeletonPose& pose, AffinePose& affine);
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global);
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const AffinePose& local, AffinePose& global);
// Makes global[a] valid from the locals between a and the stop node b.
void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
// local[a] and its ancestors up to b from the globals.
void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
void SkeletonPoseComputeGlobalQ(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b);
void SkeletonPoseComputeLocalQ(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a, int32_t b);
// The accumulated rotation of node a, ancestors with a negative scale mirroring it.
float4 SkeletonGetGlobalRotation(const Skeleton& skeleton, const SkeletonPose& local, int32_t a);
int32_t SkeletonFindNode(const Skeleton& skeleton, uint32_t id);
// out[i] = the node of b with a's node i identifier, -1 when none (a's node count entries).
void SkeletonBuildIndexArray(int32_t* out, const Skeleton& a, const Skeleton& b);
// out[0 .. t's count - 1] = -1, then out[index[i]] = i for every mapped node i of s.
void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* index, const Skeleton& s, const Skeleton& t);
} // namespace vudarav
