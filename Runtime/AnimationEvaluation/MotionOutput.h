// The root motion of one evaluation step (MotionOutput): delta time, linear and angular
// velocity, the root left in the pose, the motion transform with the clip's start and stop,
// the humanoid feet deltas and speeds, and the gravity, pivot and target values; with the
// copy, weighted accumulation, normalisation and interpolation the mixers combine them with.
// Plain records; allocation-free; one evaluation at a time.
#pragma once

#include "Runtime/AnimationEvaluation/HumanPose.h"

namespace vudarav
{
struct MotionOutput
{
    float m_DeltaTime = 0.0f;
    float4 m_Velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 m_AngularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
    xform m_RootX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_LeftFootDeltaX;
    xform m_RightFootDeltaX;
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
    float m_GravityWeight = 0.0f;
    float m_PivotWeight = 0.0f;
    xform m_TargetX;
};

void ResetMotionOutput(MotionOutput& output);
void ClearMotionOutputForAccumulation(MotionOutput& output);
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask);
void AccumulateMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask,
                            float weight);
void NormalizeMotionOutput(MotionOutput& output, bool generic, bool humanoid, const HumanPoseMask& mask, float weightSum);
void LerpMotionOutput(MotionOutput& destination, const MotionOutput& source, bool generic, bool humanoid, const HumanPoseMask& mask,
                      float factor);
float4 GetMotionDeltaPosition(const MotionOutput& output);
float4 GetMotionDeltaRotation(const MotionOutput& output);
xform GetMotionDeltaX(const MotionOutput& output);
void SetMotionVelocitiesFromDelta(MotionOutput& output, const xform& delta);
} // namespace vudarav
