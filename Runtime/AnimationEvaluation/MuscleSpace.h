// Muscle space and the limb solvers: a bone's local rotation to its muscle values (how far it
// turns about each axis of its Axes frame relative to its limits) and back, aligning a bone's
// axis with a reference rotation, limb stretch towards an out-of-reach goal, the two-bone
// limb solver and the bend-plane (hint) correction. Each works on one skeleton with a local
// and a global pose and keeps the two consistent along the limb; stateless.
#pragma once

#include "Runtime/AnimationEvaluation/Skeleton.h"

namespace vudarav
{
// Muscle values of node a (x twist, y and z the swings); no axes gives the tangent vector.
float4 GetMuscleValues(const Skeleton& skeleton, const SkeletonPose& local, int32_t a);
// Writes local[a].q from muscle values and answers the rotation in the axes frame.
float4 SetMuscleValues(const Skeleton& skeleton, SkeletonPose& local, const float4& values, int32_t a);
// Turns q so that node a's bone axis points as under the reference rotation p, keeping the
// twist; nothing for a node without axes.
void AlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& q, int32_t a);
// Lengthens the middle and end offsets of limb (a, b, c) when the goal lies beyond 1 - k of
// its length.
void StretchLimb(SkeletonPose& local, const SkeletonPose& global, int32_t a, int32_t b, int32_t c, const float4& goal, float stretch);
void SolveTwoBoneLimb(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, int32_t c, const float4& goal,
                      float weight);
void SolveBendPlane(const Skeleton& skeleton, SkeletonPose& local, SkeletonPose& global, int32_t a, int32_t b, int32_t c, const float4& hint,
                    float weight, float threshold);
} // namespace vudarav
