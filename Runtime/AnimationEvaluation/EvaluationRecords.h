// The records an animation graph evaluates into and an animator keeps: EvaluationOutput
// (values, their written mask, a motion output and up to two human poses), the animation
// set (the clips an animator can play with their binding indices), the avatar input, memory,
// output and workspace, and AvatarConstant creation from run-time parts. Everything is made
// and released through one allocator; every destroy accepts null. One job at a time per record.
#pragma once

#include "Runtime/AnimationEvaluation/AnimatorMemory.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/AnimationEvaluation/MotionOutput.h"

namespace vudarav
{
struct EvaluationOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    bool m_HasRootMotion = false; // set by the producers
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_HumanPoseBase = nullptr;
    bool m_IsHuman = false; // set by the producers
};

struct AnimationSetClip
{
    const ClipMuscleConstant* m_Clip = nullptr;
    uint32_t m_TotalUsedOptimizedCurveCount = 0;
    ClipBindingIndices m_Bindings;
};

struct AnimationSet
{
    uint32_t m_ClipCount = 0;
    AnimationSetClip* m_ClipConstant = nullptr;
    ValueArrayConstant* m_DynamicFullValuesConstant = nullptr;
    int32_t m_IntegerRemapStride = -1; // filled by the binder
    int32_t m_GravityWeightIndex = -1; // filled by the binder
    uint32_t m_HasRootMotion = 0;
};

// Match targets: -1 none, 0 the root, 1 the body, 2-5 the four goals in goal order.
struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1.0f;
    float m_PivotWeight = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_SinglePose = false;
    bool m_KeepVelocities = false;
    bool m_FeetGoal = false; // the output slot's apply-foot-IK byte, every evaluation
};

struct AvatarOutput
{
    SkeletonPose* m_HumanSkeletonPoseOutput[3] = {nullptr, nullptr, nullptr};
    // The avatar skeleton's global pose of the last transform write (an avatar with a skeleton).
    SkeletonPose* m_SkeletonPoseOutput = nullptr;
    xform m_AvatarX;
    bool m_Hint = false;
    bool m_IK = false;
    bool m_Extra = false;
};

struct AvatarWorkspace
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    SkeletonPose* m_AvatarSkeletonPose = nullptr;
    AffinePose* m_AvatarGlobalAffinePose = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    HumanPose* m_HumanPoseBase = nullptr; // the second pose
    HumanPose* m_HumanPose = nullptr;     // the evaluated pose
};

EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant& constant, bool rootMotion, bool humanoid, bool singlePose,
                                         memory::Allocator& allocator);
void DestroyEvaluationOutput(EvaluationOutput* output, memory::Allocator& allocator);
void CopyEvaluationOutput(const EvaluationOutput& source, EvaluationOutput& destination, bool generic, bool humanoid, const HumanPoseMask& mask);
void ResetEvaluationOutput(EvaluationOutput& output, bool humanoid);

AnimationSet* CreateAnimationSet(uint32_t clipCount, memory::Allocator& allocator);
void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, bool poseOnly, memory::Allocator& allocator);
void AttachWorkspaceValues(AvatarWorkspace& workspace, bool motion, const ValueArrayConstant& constant, memory::Allocator& allocator);
void ReleaseWorkspaceValues(AvatarWorkspace& workspace, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
} // namespace vudarav
