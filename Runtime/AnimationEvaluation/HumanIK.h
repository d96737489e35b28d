// The humanoid passes after retargeting: limb twist distribution (a parent bone keeps a
// fraction of its twist, the child takes the rest, the child's orientation in the world kept),
// and the IK pass for look-at and the four limb goals (clamp, body, head and eye turns, limb
// stretch and the two-bone solver toward each goal with its hint, goal rotations with the
// twist moved between the limb's middle and end bones). Both work on the caller's local and
// global poses of the human skeleton; allocation-free; one job at a time per pose.
#pragma once

#include "Runtime/AnimationEvaluation/HumanPose.h"

namespace vudarav
{
void DistributeTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& globalPose);
void TwistSolve(const Human& human, SkeletonPose& localPose, SkeletonPose& globalPose, int32_t parentBone, int32_t childBone, float fraction);

void SolveLookAtAndGoals(const Human& human, HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose);
float4 LookAtDelta(const float4& pivot, const float4& eye, const float4& frame, const float4& axis, const float4& target, float weight);
float4 ComputeGoalHint(const Human& human, const SkeletonPose& globalPose, int32_t goal);
void SetGoalRotation(const Human& human, const float4& desired, int32_t goal, SkeletonPose& localPose, SkeletonPose& globalPose);
void TransferLimbTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& globalPose, int32_t middleNode, int32_t endNode, int iterations,
                       float threshold);
} // namespace vudarav
