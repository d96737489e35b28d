// The blend tree constants of a state: BlendTreeConstant (a flat node array, node 0 the
// root, parents before children) and BlendTreeNodeConstant with its 1D, 2D and direct blend
// data. Fields in their stored order with their defaults, and the field list every back end
// runs (nodes have class version 2; the safe read repairs version 1); read-only once built.
#pragma once

#include "Runtime/AnimationEvaluation/Blob.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

namespace vudarav
{
template<class TF> class BlobTransfer;

// The numbers are stored in m_BlendType, so changing one gives another meaning to trees already
// saved. Types 0 to 3 go through ComputeBlendChildWeights; the direct type reads one parameter per
// child instead.
enum BlendTreeType : uint32_t
{
    kBlend1D = 0,
    kDirectional2DSimple = 1,
    kDirectional2DFreeform = 2,
    kCartesian2DFreeform = 3,
    kBlendDirect = 4,
};

constexpr uint32_t kNoClip = 0xFFFFFFFFu;
constexpr uint32_t kNoParameter = 0xFFFFFFFFu;

struct Blend1dDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // ascending

    static const char* GetTypeString() { return "Blend1dDataConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        // The count is passed together with its array under the array's name, so it has no
        // transfer call of its own.
        t.TransferArray(m_ChildCount, m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

struct MotionNeighborList
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;

    static const char* GetTypeString() { return "MotionNeighborList"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_Count, m_NeighborArray, "m_NeighborArray");
    }
};

// Pair entries hold one entry per ordered child pair: child k against neighbour j at j·n + k.
struct Blend2dDataConstant
{
    // The n that pair indices are built from; the pair arrays need n·n entries. With n = 3, child
    // 0 against neighbour 2 sits at 2·3 + 0 = 6.
    uint32_t m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    // For a cartesian tree, the neighbour's position minus the child's; for a freeform directional
    // tree, x is the signed angle in radians from the child to the neighbour.
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    // A cartesian tree keeps 1 over the squared length of the pair vector here, so that a dot
    // product with that vector gives the fraction of the way to the neighbour: 1 at the neighbour
    // itself.
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;

    static const char* GetTypeString() { return "Blend2dDataConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_ChildCount, m_ChildPositionArray, "m_ChildPositionArray");
        t.TransferArray(m_ChildMagnitudeCount, m_ChildMagnitudeArray, "m_ChildMagnitudeArray");
        t.TransferArray(m_ChildPairVectorCount, m_ChildPairVectorArray, "m_ChildPairVectorArray");
        t.TransferArray(m_ChildPairAvgMagInvCount, m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray");
        t.TransferArray(m_ChildNeighborListCount, m_ChildNeighborListArray, "m_ChildNeighborListArray");
    }
};

struct BlendDirectDataConstant
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    // When set, weights are divided by the parameters' total if that is above 1: 0.6 and 0.8
    // become 0.6 / 1.4 and 0.8 / 1.4.
    bool m_NormalizedBlendValues = false;

    static const char* GetTypeString() { return "BlendDirectDataConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_ChildCount, m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray");
        t.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        t.Align();
    }
};

struct BlendTreeNodeConstant
{
    uint32_t m_BlendType = kBlend1D;
    uint32_t m_BlendEventID = kNoParameter;
    uint32_t m_BlendEventYID = kNoParameter;
    uint32_t m_ChildCount = 0;
    // Positions in the tree's m_NodeArray, not clip numbers; since parents come first, each is
    // greater than the position of this node.
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    uint32_t m_ClipID = kNoClip; // kNoClip for inner nodes
    // Its inverse is the leaf's speed factor: 0.25 gives 4 and 0.5 gives 2, while 0 means speed 1.
    float m_Duration = 0.0f;
    float m_CycleOffset = 0.0f;
    bool m_Mirror = false;

    bool IsLeaf() const { return m_ClipID != kNoClip; }

    // Keep the version 1 branch in Transfer when raising this: it reads the old threshold array by
    // name into the block that GetOrCreate supplies, after the regular fields, so that
    // m_Blend1dData has been transferred by then.
    static constexpr int kSerializeVersion = 2;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_BlendType, "m_BlendType");
        t.Transfer(m_BlendEventID, "m_BlendEventID");
        t.Transfer(m_BlendEventYID, "m_BlendEventYID");
        t.TransferArray(m_ChildCount, m_ChildIndices, "m_ChildIndices");
        t.Transfer(m_Blend1dData, "m_Blend1dData");
        t.Transfer(m_Blend2dData, "m_Blend2dData");
        t.Transfer(m_BlendDirectData, "m_BlendDirectData");
        t.Transfer(m_ClipID, "m_ClipID");
        t.Transfer(m_Duration, "m_Duration");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
        t.Transfer(m_Mirror, "m_Mirror");
        t.Align();
        // Version 1 nodes held their 1D thresholds themselves.
        if (t.StoredVersionIs(1))
            if (Blend1dDataConstant* data = GetOrCreate(m_Blend1dData, t.GetAllocator()))
                t.TransferArray(data->m_ChildCount, data->m_ChildThresholdArray, "m_ChildThresholdArray");
    }
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;

    static const char* GetTypeString() { return "BlendTreeConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_NodeCount, m_NodeArray, "m_NodeArray");
    }
};
} // namespace vudarav
