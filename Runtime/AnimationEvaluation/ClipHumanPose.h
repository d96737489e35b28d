// A humanoid clip's pose: filling a HumanPose from sampled values (or the clip's start or
// reference values) through the humanoid channel index, and the clip's pose at the current
// time with loop-pose correction, mirroring and the goals placed relative to the root the
// root motion left in the pose. Evaluation threads; allocation-free.
#pragma once

#include "Runtime/AnimationEvaluation/ClipRootMotion.h"

namespace vudarav
{
void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
void GetHumanPoseFromStartValues(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);
void EvaluateHumanPoseFromClip(const ClipMuscleConstant& constant, const ClipInput& input, const float* values, const MotionOutput& motion,
                               HumanPose& pose);
} // namespace vudarav
