// AnimationPosePlayable holds one stored evaluation output and plays it back: an animator
// controller freezes the pose at which a transition was interrupted in one per state machine.
// Also the two steps an animator brackets the evaluation of a tree with (the output's mask
// cleared before; defaults filled where no node wrote and velocities made per second after),
// and the position and rotation values of the offset kind the script bindings read and write.
#pragma once

#include "Runtime/Animation/AnimationPlayable.h"

class AnimationPosePlayable : public AnimationPlayable
{
public:
    AnimationPosePlayable() : AnimationPlayable(nullptr) {}

    void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot) override;
    void PostProcessAnimation(const AnimationEvaluationConstant& constant, vudarav::EvaluationOutput& output) override;
    void AllocateBindings(const AnimationBindingContext& context) override;
    void DeallocateBindings() override;

    bool GetCaptureRequested() const { return m_CaptureRequested; }
    void SetCaptureRequested(bool requested) { m_CaptureRequested = requested; }
    bool GetApplyFootIK() const { return m_ApplyFootIK; }
    void SetApplyFootIK(bool apply) { m_ApplyFootIK = apply; }
    const vudarav::EvaluationOutput* GetStoredOutput() const { return m_Stored; }

private:
    vudarav::EvaluationOutput* m_Stored = nullptr;
    bool m_CaptureRequested = false;
    bool m_ApplyFootIK = false;
};

void PrepareOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot);
void FinishOutput(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot);

// The values of the offset kind (script class "AnimationOffsetPlayable"): stored as given; the
// rotation comes back normalised (the identity for a squared length not above 1e-30).
struct AnimationOffsetValues
{
    float position[3] = { 0.0f, 0.0f, 0.0f };
    float rotation[4] = { 0.0f, 0.0f, 0.0f, 1.0f };

    void SetPosition(float x, float y, float z);
    void SetRotation(float x, float y, float z, float w);
    void GetPosition(float& x, float& y, float& z) const;
    void GetRotation(float& x, float& y, float& z, float& w) const;
};
