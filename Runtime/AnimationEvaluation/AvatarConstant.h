// AvatarConstant: everything the evaluation needs to animate one rig: the rig's skeleton
// with its reference and default poses, the optional humanoid description, the maps
// between the human skeleton and the rig's skeleton, and the root-motion bone with its own
// skeleton. Its field list serves every back end and repairs version 1 and 2 data on the
// safe read; CreateAvatarConstant builds one from parts made at run time.
#pragma once

#include "Runtime/AnimationEvaluation/Human.h"

namespace vudarav
{
struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    bool IsHuman() const { return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->m_Count > 0; }

    static constexpr int kSerializeVersion = 3;
    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
        t.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        t.Transfer(m_DefaultPose, "m_DefaultPose");
        t.TransferArray(m_SkeletonNameIDCount, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
        t.Transfer(m_Human, "m_Human");
        t.TransferArray(m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        t.TransferArray(m_HumanSkeletonReverseIndexCount, m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
        t.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        t.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
        t.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
        t.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        t.TransferArray(m_RootMotionSkeletonIndexCount, m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
        if (t.StoredVersionAtMost(1) && m_RootMotionBoneIndex != -1)
            RebuildRootMotionSkeleton(t.GetAllocator());
        if (t.StoredVersionAtMost(2))
            RebuildHumanReverseIndex(t.GetAllocator());
    }

    // Version 1 data had no root-motion skeleton: it becomes a copy of the avatar skeleton.
    void RebuildRootMotionSkeleton(memory::Allocator& allocator);
    // Version 2 data had no reverse map: one entry per avatar node, built from the forward map.
    void RebuildHumanReverseIndex(memory::Allocator& allocator);
};

// The constant points at the given parts (which must outlive it) and holds the index maps:
// with a human, the human skeleton's nodes mapped to the avatar skeleton by identifier and
// the reverse map; without one but with a root-motion bone, the root-motion skeleton's nodes.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);
// "m_Skeleton" and "m_SkeletonPose" of older data are read into the avatar skeleton and pose.
void RegisterAvatarConstantRenames();
} // namespace vudarav
