// The animation evaluation library (OrvexAnimationEvaluation, namespace vudarav): relocatable
// constant and memory blobs made through its allocators, typed value arrays and their
// blending, skeletons, human descriptions and human poses, clip sampling, clip values, root
// motion and humanoid poses from clips, muscle space and limb solvers, avatar constants,
// evaluation records, blend trees and the controller state machines. It stands on the core,
// math, object model and serialization libraries and needs no engine object. Constants are
// shared read-only; every other record belongs to one job at a time. Start-up runs
// BuildHumanoidCurveNames, RegisterAvatarConstantRenames and RegisterControllerConstantRenames.
#pragma once

#include "Runtime/AnimationEvaluation/Allocator.h"
#include "Runtime/AnimationEvaluation/AnimatorMemory.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/BlendTree.h"
#include "Runtime/AnimationEvaluation/Blob.h"
#include "Runtime/AnimationEvaluation/ClipHumanPose.h"
#include "Runtime/AnimationEvaluation/ClipRootMotion.h"
#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/ClipValues.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/AnimationEvaluation/HumanPose.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"
#include "Runtime/AnimationEvaluation/MuscleSpace.h"
#include "Runtime/AnimationEvaluation/StateMachine.h"
#include "Runtime/AnimationEvaluation/ValueArrayBlend.h"
