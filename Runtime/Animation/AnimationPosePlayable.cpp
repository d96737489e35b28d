/*
 * Plays back a stored evaluation output and refills it on request, and prepares and completes the
 * output of a tree's evaluation. AllocateBindings creates the store, PostProcessAnimation fills it
 * from a finished output once a capture was requested, and ProcessAnimation copies it into the
 * slot. PrepareOutput and FinishOutput work as a pair around the evaluation, linked by the value
 * mask that the first clears and the second inverts.
 */
#include "Runtime/Animation/AnimationPosePlayable.h"

#include "Runtime/Mono/ScriptingClassTables.h"

#include <cmath>

void AnimationPosePlayable::AllocateBindings(const AnimationBindingContext& context)
{
    // A repeated call keeps the existing store, even for a different context, until
    // DeallocateBindings clears the flag. With a null valueConstant the flag is still set while
    // m_Stored stays null.
    if (m_BindingsAllocated)
        return;
    if (context.valueConstant != nullptr)
        m_Stored = vudarav::CreateEvaluationOutput(*context.valueConstant, context.hasRootMotion, context.isHuman, context.singlePose,
                                                   m_BindingAllocator);
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

void AnimationPosePlayable::DeallocateBindings()
{
    if (!m_BindingsAllocated)
        return;
    vudarav::DestroyEvaluationOutput(m_Stored, m_BindingAllocator);
    // With the pointer null, the process methods skip their copies until bindings are allocated
    // again.
    m_Stored = nullptr;
    m_BindingsAllocated = false;
    AdvancePlayableTreeEpoch();
}

void AnimationPosePlayable::ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                             AnimationOutputSlot& slot)
{
    vudarav::EvaluationOutput& out = *slot.output;
    if (m_Stored != nullptr)
    {
        const vudarav::HumanPoseMask mask = input.poseMask != nullptr ? *input.poseMask : vudarav::FullHumanPoseMask();
        vudarav::CopyEvaluationOutput(*m_Stored, out, constant.hasRootMotion, constant.isHuman, mask);
    }
    // The flags follow the constant even when nothing is stored; the copy above is then skipped.
    out.m_HasRootMotion = constant.hasRootMotion;
    out.m_IsHuman = constant.isHuman;
    if (constant.isHuman)
        slot.applyFootIK = m_ApplyFootIK;
}

void AnimationPosePlayable::PostProcessAnimation(const AnimationEvaluationConstant& constant, vudarav::EvaluationOutput& output)
{
    // Without a store the request stays pending. A successful capture clears it, so each request
    // freezes one pose.
    if (m_CaptureRequested && m_Stored != nullptr)
    {
        // Captures with the full mask, so that the mask given at playback alone decides which
        // human parts are used.
        vudarav::CopyEvaluationOutput(output, *m_Stored, constant.hasRootMotion, constant.isHuman, vudarav::FullHumanPoseMask());
        m_CaptureRequested = false;
    }
    AnimationPlayable::PostProcessAnimation(constant, output);
}

void PrepareOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput&, AnimationOutputSlot& slot)
{
    vudarav::SetValueArrayMask(*slot.output->m_ValueMask, false);
    if (constant.hasRootMotion || constant.isHuman)
        vudarav::ResetEvaluationOutput(*slot.output, constant.isHuman);
}

void FinishOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot)
{
    vudarav::EvaluationOutput& out = *slot.output;
    // A mask of 1,0,1 becomes 0,1,0, so defaults land only on the value no node wrote. The mask
    // stays inverted on return.
    vudarav::InvertValueArrayMask(*out.m_ValueMask);
    if (constant.defaultValues != nullptr)
        vudarav::ValueArrayMaskedCopy(*constant.defaultValues, *out.m_Values, *out.m_ValueMask);
    if ((constant.hasRootMotion || constant.isHuman) && out.m_MotionOutput != nullptr)
    {
        vudarav::MotionOutput& motion = *out.m_MotionOutput;
        const float dt = input.avatarInput != nullptr ? input.avatarInput->m_DeltaTime : 0.0f;
        motion.m_DeltaTime = dt;
        if (input.avatarInput == nullptr || !input.avatarInput->m_KeepVelocities)
        {
            if (dt != 0.0f)
            {
                // Turns a per-step change into a rate: 0.1 over a step of 0.02 becomes 5 per
                // second. A zero step cannot be divided by and gives zero velocities, as does a
                // missing avatar input.
                motion.m_Velocity = motion.m_Velocity * (1.0f / dt);
                motion.m_AngularVelocity = motion.m_AngularVelocity * (1.0f / dt);
            }
            else
            {
                motion.m_Velocity = vudarav::float4(0.0f, 0.0f, 0.0f, 0.0f);
                motion.m_AngularVelocity = vudarav::float4(0.0f, 0.0f, 0.0f, 0.0f);
            }
        }
    }
}

ScriptClass* AnimationOffsetPlayable::GetScriptClass() const { return GetAnimationScriptClassTable().AnimationOffsetPlayable; }
bool AnimationOffsetPlayable::IsOfScriptClass(const ScriptClass* klass) const
{
    return klass == GetAnimationScriptClassTable().AnimationOffsetPlayable || AnimationPlayable::IsOfScriptClass(klass);
}

void AnimationOffsetValues::SetPosition(float x, float y, float z)
{
    position[0] = x;
    position[1] = y;
    position[2] = z;
}

void AnimationOffsetValues::SetRotation(float x, float y, float z, float w)
{
    rotation[0] = x;
    rotation[1] = y;
    rotation[2] = z;
    rotation[3] = w;
}

void AnimationOffsetValues::GetPosition(float& x, float& y, float& z) const
{
    x = position[0];
    y = position[1];
    z = position[2];
}

void AnimationOffsetValues::GetRotation(float& x, float& y, float& z, float& w) const
{
    const float d = rotation[0] * rotation[0] + rotation[1] * rotation[1] + rotation[2] * rotation[2] + rotation[3] * rotation[3];
    // Written as a negated comparison so that a NaN length also yields the identity. Otherwise (0,
    // 0, 0, 2) has d = 4, is scaled by 0.5 and reads back as (0, 0, 0, 1).
    if (!(d > 1e-30f))
    {
        x = y = z = 0.0f;
        w = 1.0f;
        return;
    }
    const float inverse = 1.0f / std::sqrt(d);
    x = rotation[0] * inverse;
    y = rotation[1] * inverse;
    z = rotation[2] * inverse;
    w = rotation[3] * inverse;
}
