/*
 * Builds, completes and releases the constant that ties an avatar skeleton to a human skeleton or
 * a root motion skeleton through index arrays. CreateAvatarConstant stores the pointers it is
 * given and fills the arrays for one of the two cases. The Rebuild methods instead derive data
 * from fields already in place, so the avatar skeleton, and for the reverse index also the human
 * and its index array, must be set before they run.
 */
#include "Runtime/AnimationEvaluation/AvatarConstant.h"

#include "Runtime/Serialize/SafeReadTransfer.h"

#include <algorithm>

namespace vudarav
{
void AvatarConstant::RebuildRootMotionSkeleton(memory::Allocator& allocator)
{
    const Skeleton* avatar = m_AvatarSkeleton.Get();
    if (avatar == nullptr)
        return;
    Skeleton* copy = CreateSkeleton(avatar->m_Count, avatar->m_AxesCount, allocator);
    // Leaving here keeps the previous root motion fields untouched, since nothing has been set
    // yet.
    if (copy == nullptr)
        return;
    CopySkeleton(*avatar, *copy);
    m_RootMotionSkeleton.Set(copy);
    SkeletonPose* pose = CreateSkeletonPose(*copy, allocator);
    if (pose != nullptr && !m_AvatarSkeletonPose.IsNull())
        SkeletonPoseCopy(*m_AvatarSkeletonPose, *pose);
    // The pose may be null when it could not be created; the skeleton copy and the index array are
    // still set.
    m_RootMotionSkeletonPose.Set(pose);
    uint32_t count = 0;
    // The copy has the same nodes in the same order as the avatar skeleton, so the map is the
    // identity: three nodes give 0, 1, 2.
    if (ResizeBlobArray(count, m_RootMotionSkeletonIndexArray, avatar->m_Count, allocator))
        for (uint32_t i = 0; i < count; ++i)
            m_RootMotionSkeletonIndexArray[i] = static_cast<int32_t>(i);
    m_RootMotionSkeletonIndexCount = count;
}

void AvatarConstant::RebuildHumanReverseIndex(memory::Allocator& allocator)
{
    if (!IsHuman() || m_AvatarSkeleton.IsNull())
        return;
    const uint32_t avatarCount = m_AvatarSkeleton->m_Count;
    uint32_t count = 0;
    if (!ResizeBlobArray(count, m_HumanSkeletonReverseIndexArray, avatarCount, allocator))
        return;
    m_HumanSkeletonReverseIndexCount = count;
    // -1 marks an avatar node that no human node maps to, and has to be in place before the loop
    // below fills in the mapped ones.
    for (uint32_t i = 0; i < count; ++i)
        m_HumanSkeletonReverseIndexArray[i] = -1;
    // Stored maps are outside data: entries past either skeleton are skipped.
    const uint32_t humanCount = std::min(m_Human->m_Skeleton->m_Count, m_HumanSkeletonIndexCount);
    for (uint32_t i = 0; i < humanCount; ++i)
    {
        // With four avatar nodes and a human map of 2, 0, -1 the reverse map becomes 1, -1, 0, -1.
        // If two human nodes name the same avatar node, the later one wins.
        const int32_t k = m_HumanSkeletonIndexArray[i];
        if (k >= 0 && static_cast<uint32_t>(k) < count)
            m_HumanSkeletonReverseIndexArray[k] = static_cast<int32_t>(i);
    }
}

namespace avatarconstant_detail
{
// Returns count zeroed entries, or null without touching the allocator when count is 0; callers
// skip the index builders in that case.
int32_t* AllocateIndexArray(uint32_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    int32_t* entries = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, 4));
    std::fill(entries, entries + count, 0);
    return entries;
}
} // namespace avatarconstant_detail

AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::Allocator& allocator)
{
    using avatarconstant_detail::AllocateIndexArray;
    AvatarConstant* constant = allocator.Construct<AvatarConstant>();
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;
    // The human case takes precedence: when it applies, the root motion index array is not built
    // here even if a root motion bone is given. A bone index of -1 means there is none, and then
    // neither map is made.
    if (human != nullptr && !human->m_Skeleton.IsNull() && avatarSkeleton != nullptr)
    {
        const Skeleton& humanSkeleton = *human->m_Skeleton;
        constant->m_HumanSkeletonIndexCount = humanSkeleton.m_Count;
        constant->m_HumanSkeletonIndexArray.Set(AllocateIndexArray(humanSkeleton.m_Count, allocator));
        if (humanSkeleton.m_Count != 0)
            SkeletonBuildIndexArray(constant->m_HumanSkeletonIndexArray.Get(), humanSkeleton, *avatarSkeleton);
        constant->m_HumanSkeletonReverseIndexCount = avatarSkeleton->m_Count;
        constant->m_HumanSkeletonReverseIndexArray.Set(AllocateIndexArray(avatarSkeleton->m_Count, allocator));
        // The reverse map is built from the forward one, so the forward array must be filled
        // first.
        if (avatarSkeleton->m_Count != 0)
            SkeletonBuildReverseIndexArray(constant->m_HumanSkeletonReverseIndexArray.Get(), constant->m_HumanSkeletonIndexArray.Get(),
                                           humanSkeleton, *avatarSkeleton);
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && avatarSkeleton != nullptr)
    {
        // Sized by the root motion skeleton: one entry for each of its nodes, looked up in the
        // avatar skeleton.
        constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        constant->m_RootMotionSkeletonIndexArray.Set(AllocateIndexArray(rootMotionSkeleton->m_Count, allocator));
        if (rootMotionSkeleton->m_Count != 0)
            SkeletonBuildIndexArray(constant->m_RootMotionSkeletonIndexArray.Get(), *rootMotionSkeleton, *avatarSkeleton);
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The arrays are reached through pointers stored in the constant, so they go before it. The
    // skeletons, poses and human passed to CreateAvatarConstant are not released here and remain
    // the caller's to free.
    DeallocateBlob(constant->m_HumanSkeletonIndexArray, allocator);
    DeallocateBlob(constant->m_HumanSkeletonReverseIndexArray, allocator);
    DeallocateBlob(constant->m_RootMotionSkeletonIndexArray, allocator);
    allocator.Deallocate(constant);
}

void RegisterAvatarConstantRenames()
{
    // The arguments are the type, the stored name and the field that receives the data, so a
    // stored m_Skeleton is read into m_AvatarSkeleton.
    RegisterFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}
} // namespace vudarav
