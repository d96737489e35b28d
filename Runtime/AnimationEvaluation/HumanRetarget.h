// Retargeting a human pose onto one avatar's human skeleton: the body frame (centre of mass
// from the segment centres and bone masses, rotation from the hips and shoulders), the muscles
// into local bone rotations through each bone's axes, the hips placed so that the result's body
// frame is the pose's root, the translation degrees of freedom, and the goals carried into the
// avatar's space for IK. Every buffer is the caller's; nothing is allocated. One job at a time
// per pose. A bone whose node is missing (or out of the skeleton) reads as the origin.
#pragma once

#include "Runtime/AnimationEvaluation/HumanPose.h"

namespace vudarav
{
xform ComputeBodyX(const Human& human, const SkeletonPose& globalPose);
float4 ComputeBoneCentre(const Human& human, const SkeletonPose& globalPose, int32_t bone);
float4 ComputeBodyRotation(const Human& human, const SkeletonPose& globalPose);

// second may be null: then the source gives the goals and muscles too.
void HumanPoseToSkeleton(const Human& human, const HumanPose& source, const HumanPose* second, const xform& avatarX, HumanPose& output,
                         SkeletonPose& localPose, SkeletonPose& globalPose);
void AdjustMusclesForMissingBones(const Human& human, HumanPose& pose);
void MusclesToSkeleton(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
void ApplyTranslationDoF(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose);

// The human skeleton's node of a bone, -1 when it has none (or the index lies outside it).
int32_t HumanBoneNode(const Human& human, int32_t bone);
// Whether the human's tables lie inside its skeleton and poses: what the solvers rely on.
bool IsUsableHuman(const Human& human);
// The rotation of a 3x3 matrix given by its columns (not required orthonormal), normalised.
float4 QuaternionFromColumns(const float4& x, const float4& y, const float4& z);
} // namespace vudarav
