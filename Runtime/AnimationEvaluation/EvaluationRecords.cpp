/*
 * Allocates, copies, resets and frees the records that hold the results and scratch data of an
 * evaluation. The flags and constants given to a create function decide which optional parts
 * exist, and a part that is not wanted stays a null pointer. Later calls read null as absent, so
 * releasing a record needs no flags. Parts are freed before the record that holds their pointers,
 * with the allocator that made them. The value buffers of an avatar workspace have their own
 * attach and release pair, so they can be replaced while its poses stay.
 */
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"

namespace vudarav
{
namespace records_detail
{
void ReleaseIndices(ClipBindingIndices& bindings, memory::Allocator& allocator)
{
    // The list holds the addresses of the pointers, so that ReleaseBlock works on the fields of
    // the bindings and not on copies of them.
    for (int16_t** index : {&bindings.m_PositionIndex, &bindings.m_QuaternionIndex, &bindings.m_EulerIndex, &bindings.m_RotationOrder,
                            &bindings.m_ScaleIndex, &bindings.m_FloatIndex, &bindings.m_IntIndex})
        memory::ReleaseBlock(*index, allocator);
}
} // namespace records_detail


// Values and mask are made for every output. Either rootMotion or humanoid brings a motion output,
// and humanoid also brings one human pose, or two unless singlePose is set; without humanoid,
// singlePose has no effect. Returns null when the record itself cannot be allocated.
EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant& constant, bool rootMotion, bool humanoid, bool singlePose,
                                         memory::Allocator& allocator)
{
    EvaluationOutput* output = allocator.Construct<EvaluationOutput>();
    if (output == nullptr)
        return nullptr;
    output->m_Values = CreateValueArray(constant, allocator);
    output->m_ValueMask = CreateValueArrayMask(constant, allocator);
    if (rootMotion || humanoid)
        output->m_MotionOutput = allocator.Construct<MotionOutput>();
    if (humanoid)
    {
        output->m_HumanPose = allocator.Construct<HumanPose>();
        if (!singlePose)
            output->m_HumanPoseBase = allocator.Construct<HumanPose>();
    }
    return output;
}

void DestroyEvaluationOutput(EvaluationOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroyValueArray(output->m_Values, allocator);
    DestroyValueArrayMask(output->m_ValueMask, allocator);
    memory::ReleaseBlock(output->m_MotionOutput, allocator);
    memory::ReleaseBlock(output->m_HumanPose, allocator);
    memory::ReleaseBlock(output->m_HumanPoseBase, allocator);
    allocator.Deallocate(output);
}

// Both records must have values and a mask, which are dereferenced untested. The motion output and
// each pose are copied just where both sides have one, so a source with two poses can be copied
// into a destination with one; a part the source lacks leaves the destination's old content in
// place.
void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool generic, bool humanoid, const HumanPoseMask& mask)
{
    ValueArrayCopy(*source.m_Values, *destination.m_Values);
    CopyValueArrayMask(*source.m_ValueMask, *destination.m_ValueMask);
    if (source.m_MotionOutput != nullptr && destination.m_MotionOutput != nullptr)
        CopyMotionOutput(*destination.m_MotionOutput, *source.m_MotionOutput, generic, humanoid, mask);
    if (!humanoid)
        return;
    if (source.m_HumanPose != nullptr && destination.m_HumanPose != nullptr)
        HumanPoseMaskedCopy(*destination.m_HumanPose, *source.m_HumanPose, mask);
    if (source.m_HumanPoseBase != nullptr && destination.m_HumanPoseBase != nullptr)
        HumanPoseMaskedCopy(*destination.m_HumanPoseBase, *source.m_HumanPoseBase, mask);
}

// Returns before touching the two flags when there is no motion output, the case of an output
// created with neither root motion nor humanoid. Values and mask are left as they are in every
// case.
void ResetEvaluationOutput(EvaluationOutput& output, bool humanoid)
{
    if (output.m_MotionOutput == nullptr)
        return;
    ResetMotionOutput(*output.m_MotionOutput);
    if (humanoid)
    {
        if (output.m_HumanPose != nullptr)
            HumanPoseClear(*output.m_HumanPose);
        if (output.m_HumanPoseBase != nullptr)
            HumanPoseClear(*output.m_HumanPoseBase);
    }
    output.m_HasRootMotion = false;
    output.m_IsHuman = false;
}

AnimationSet* CreateAnimationSet(uint32_t clipCount, memory::Allocator& allocator)
{
    AnimationSet* set = allocator.Construct<AnimationSet>();
    if (set == nullptr)
        return nullptr;
    set->m_ClipConstant = allocator.ConstructArray<AnimationSetClip>(clipCount);
    // The count follows the array: when the array is null the count is 0, so the loop in
    // DestroyAnimationSet does not index it.
    set->m_ClipCount = set->m_ClipConstant != nullptr ? clipCount : 0;
    return set;
}

// Frees the index arrays of each clip first, because their pointers live in the clip array
// released after them. The clips behind m_Clip are not freed, as the set just refers to them.
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->m_ClipCount; ++i)
        records_detail::ReleaseIndices(set->m_ClipConstant[i].m_Bindings, allocator);
    memory::ReleaseBlock(set->m_ClipConstant, allocator);
    DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
    allocator.Deallocate(set);
}

AvatarInput* CreateAvatarInput(memory::Allocator& allocator)
{
    return allocator.Construct<AvatarInput>();
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    memory::ReleaseBlock(input, allocator);
}

AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator)
{
    return allocator.Construct<AvatarMemory>();
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    memory::ReleaseBlock(memory, allocator);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarOutput* output = allocator.Construct<AvatarOutput>();
    // The three human poses are sized by the human's own skeleton, which can have fewer nodes than
    // the avatar's, yet they are made only if the avatar skeleton exists too.
    if (output != nullptr && !constant.m_AvatarSkeleton.IsNull() && constant.IsHuman())
        for (SkeletonPose*& pose : output->m_HumanSkeletonPoseOutput)
            pose = CreateSkeletonPose(*constant.m_Human->m_Skeleton, allocator);
    if (output != nullptr && !constant.m_AvatarSkeleton.IsNull() && constant.m_AvatarSkeleton->m_Count > 0)
        output->m_SkeletonPoseOutput = CreateSkeletonPose(*constant.m_AvatarSkeleton, allocator);
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    for (SkeletonPose* pose : output->m_HumanSkeletonPoseOutput)
        DestroySkeletonPose(pose, allocator);
    DestroySkeletonPose(output->m_SkeletonPoseOutput, allocator);
    allocator.Deallocate(output);
}

// Without poseOnly, a skeleton that has nodes gets both a skeleton pose and a global affine pose.
// With poseOnly, a humanoid gets the skeleton pose alone and a generic avatar gets neither.
// Values, mask and motion output stay null until AttachWorkspaceValues.
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, bool poseOnly, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = allocator.Construct<AvatarWorkspace>();
    if (workspace == nullptr)
        return nullptr;
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const bool humanoid = !constant.m_Human.IsNull();
    if (!poseOnly)
    {
        if (skeleton != nullptr && skeleton->m_Count > 0)
        {
            workspace->m_AvatarSkeletonPose = CreateSkeletonPose(*skeleton, allocator);
            workspace->m_AvatarGlobalAffinePose = CreateAffinePose(*skeleton, allocator);
        }
    }
    else if (humanoid && skeleton != nullptr)
        workspace->m_AvatarSkeletonPose = CreateSkeletonPose(*skeleton, allocator);
    // The two human poses depend on the human alone, not on poseOnly or on the skeleton.
    if (humanoid)
    {
        workspace->m_HumanPoseBase = allocator.Construct<HumanPose>();
        workspace->m_HumanPose = allocator.Construct<HumanPose>();
    }
    return workspace;
}

// Overwrites the pointers without freeing what they held, so ReleaseWorkspaceValues must come
// before a second attach. With motion false, m_MotionOutput is not written.
void AttachWorkspaceValues(AvatarWorkspace& workspace, bool motion, const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    workspace.m_Values = CreateValueArray(constant, allocator);
    workspace.m_ValueMask = CreateValueArrayMask(constant, allocator);
    if (motion)
        workspace.m_MotionOutput = allocator.Construct<MotionOutput>();
}

// Leaves the pointers null, so that releasing again, as DestroyAvatarWorkspace does, finds nothing
// to free, and new values can be attached.
void ReleaseWorkspaceValues(AvatarWorkspace& workspace, memory::Allocator& allocator)
{
    memory::ReleaseBlock(workspace.m_MotionOutput, allocator);
    DestroyValueArray(workspace.m_Values, allocator);
    workspace.m_Values = nullptr;
    DestroyValueArrayMask(workspace.m_ValueMask, allocator);
    workspace.m_ValueMask = nullptr;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    ReleaseWorkspaceValues(*workspace, allocator);
    DestroySkeletonPose(workspace->m_AvatarSkeletonPose, allocator);
    DestroyAffinePose(workspace->m_AvatarGlobalAffinePose, allocator);
    memory::ReleaseBlock(workspace->m_HumanPoseBase, allocator);
    memory::ReleaseBlock(workspace->m_HumanPose, allocator);
    allocator.Deallocate(workspace);
}
} // namespace vudarav
