/*
 * Turns a flat array of per-curve numbers into a humanoid pose through the clip's channel index,
 * and finishes that pose for the current time. The two Get functions share one filler and differ
 * only in where a channel's number comes from. The evaluating function fills the pose, adds the
 * loop correction, mirrors, and places root and goals last, so the MotionOutput passed in must
 * already hold this step's root motion.
 */
#include "Runtime/AnimationEvaluation/ClipHumanPose.h"

namespace vudarav
{
namespace clipposes_detail
{
template<class ValueOf>
void FillPose(const ClipMuscleConstant& constant, HumanPose& pose, ValueOf valueOf)
{
    const int32_t* index = constant.m_IndexArray;
    auto read = [&](int channel, float missing) { return index[channel] == -1 ? missing : valueOf(index[channel]); };
    auto readX = [&](int first, xform& x) {
        x.t = float4(read(first, 0.0f), read(first + 1, 0.0f), read(first + 2, 0.0f), 0.0f);
        // A missing w reads as 1, so a group without rotation curves normalizes (0, 0, 0, 1)
        // rather than a zero-length quaternion.
        x.q = normalize(float4(read(first + 3, 0.0f), read(first + 4, 0.0f), read(first + 5, 0.0f), read(first + 6, 1.0f)));
    };
    readX(kRootChannel, pose.m_RootX);
    // readX writes only translation and rotation; the goals keep the scale the caller's pose came
    // with.
    pose.m_RootX.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    for (int goal = 0; goal < human::kLastGoal; ++goal)
        readX(kGoalChannel + 7 * goal, pose.m_GoalArray[goal].m_X);
    for (int j = 0; j < human::kLastDoF; ++j)
        pose.m_DoFArray[j] = read(kMuscleChannel + j, 0.0f);
    for (int j = 0; j < human::kLastHandDoF; ++j)
    {
        pose.m_LeftHandPose.m_DoFArray[j] = read(kLeftHandChannel + j, 0.0f);
        pose.m_RightHandPose.m_DoFArray[j] = read(kRightHandChannel + j, 0.0f);
    }
    for (int k = 0; k < human::kLastTDoF; ++k)
        pose.m_TDoFArray[k] = float4(read(kTDoFChannel + 3 * k, 0.0f), read(kTDoFChannel + 3 * k + 1, 0.0f), read(kTDoFChannel + 3 * k + 2, 0.0f), 0.0f);
}
} // namespace clipposes_detail

void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose)
{
    clipposes_detail::FillPose(constant, pose, [values](int32_t position) { return values[position]; });
}

void GetHumanPoseFromStartValues(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose)
{
    clipposes_detail::FillPose(constant, pose, [deltas](int32_t position) { return deltas[position].m_Start; });
}

void EvaluateHumanPoseFromClip(const ClipMuscleConstant& constant, const ClipInput& input, const float* values, const MotionOutput& motion,
                               HumanPose& pose)
{
    float position = 0.0f;
    int32_t cycles = 0;
    ComputeClipTime(constant.m_LoopTime, input.m_Time < 0.0f, input.m_Time, 0.0f, 1.0f, constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed,
                    position, cycles);
    GetHumanPoseFromValues(constant, values, pose);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        HumanPose correction;
        // The stored delta pose is weighted by the cycle position, so the correction differs from
        // frame to frame.
        HumanPoseWeight(correction, constant.m_DeltaPose, position);
        HumanPoseAdd(pose, pose, correction);
    }
    // The two flags cancel: a mirrored clip played mirrored keeps its sampled sides.
    if (constant.m_Mirror != input.m_Mirror)
        HumanPoseMirror(pose);
    // Must follow the mirroring, because ComputeClipRootMotion has already mirrored this root for
    // a humanoid clip.
    pose.m_RootX = motion.m_RootX;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = mul(pose.m_RootX, goal.m_X);
}
} // namespace vudarav
