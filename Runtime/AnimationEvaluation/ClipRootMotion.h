// The root motion of one clip step: from the clip's motion channels when it has them, else
// from its root channels with the clip's bake options applied, across loop cycle boundaries,
// mirrored for humanoid clips, into a MotionOutput; and the transform groups of the humanoid
// channels read from sampled values or from the clip's start and stop values. Reads shared
// constants only; allocation-free.
#pragma once

#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/MotionOutput.h"

namespace vudarav
{
bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
// The transform of the group starting at channel first (0, 7, 14 or 21): missing channels
// read 0 (1 for Q.w), the rotation is normalised, the scale is 1.
xform GetClipGroupX(const ClipMuscleConstant& constant, const float* values, int first);
xform GetClipGroupStartX(const ClipMuscleConstant& constant, int first);
xform GetClipGroupStopX(const ClipMuscleConstant& constant, int first);
void ComputeClipRootMotion(const ClipMuscleConstant& constant, const ClipInput& input, const float* previousValues, const float* currentValues,
                           MotionOutput& output, bool humanoid);

// The left-right mirror of a transform: translation x negated, rotation y and z negated.
xform MirrorX(const xform& x);
} // namespace vudarav
