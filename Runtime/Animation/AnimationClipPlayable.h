// AnimationClipPlayable: the leaf that samples one clip at its local time into the output
// (values through the clip's binding indices, root motion, the human pose for humanoid
// avatars, target matching) and reports the clip's events over the frame's time range. Inside
// an animator controller the state machine sets its clip, times, speed, mirror, cycle offset
// and event codes. Evaluation on the animator's write step; binding on the main thread.
#pragma once

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/AnimationEvaluation/ClipSampling.h"

namespace vudarav
{
struct StateMachineMemory;
}

class AnimationClipPlayable : public AnimationPlayable
{
public:
    enum EventFlags : int32_t
    {
        kEventsStarted = 1,     // events at the clip's start fire
        kEventsLeaving = 2,     // a looping clip reports up to the end of its current loop
        kEventsNone = 128,
    };

    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    void SetTime(double time) override;
    ScriptClass* GetScriptClass() const override;
    bool IsOfScriptClass(const ScriptClass* klass) const override;
    void PrepareTime(double delta) override;
    void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot) override;
    void CollectAnimationClips(AnimationClipPointerList& list) override;
    void CollectAnimationEvents(AnimationEventList& list, float weight) override;
    void CollectClipPlayables(ClipPlayableList& list) override;
    void AllocateBindings(const AnimationBindingContext& context) override;
    void DeallocateBindings() override;
    void SetEventFlags(int32_t flags) override { m_EventFlags = flags; }

    // Marks the bindings dirty when the clip changes.
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const override { return m_Clip; }

    // What the state machine writes before each evaluation of a contributing leaf.
    void SetPreviousTime(float time) { m_PreviousTimeF = time; }
    float GetPreviousClipTime() const { return m_PreviousTimeF; }
    void SetStateSpeed(float speed) { m_StateSpeed = speed; }
    float GetStateSpeed() const { return m_StateSpeed; }
    void SetMirror(bool mirror) { m_Mirror = mirror; }
    void SetStateCycleOffset(float offset) { m_StateCycleOffset = offset; }
    void SetUseDefaultValues(bool use) { m_UseDefaultValues = use; }
    void SetAdvanceState(int32_t state) { m_AdvanceState = state; }
    int32_t GetAdvanceState() const { return m_AdvanceState; }
    int32_t GetEventFlags() const { return m_EventFlags; }
    void SetEventContext(vudarav::StateMachineMemory* memory, const AnimatorStateInfo& info)
    {
        m_EventMemory = memory;
        m_EventStateInfo = info;
    }
    bool GetApplyFootIK() const { return m_ApplyFootIK; }
    void SetApplyFootIK(bool apply) { m_ApplyFootIK = apply; }
    bool GetRemoveStartOffset() const { return m_RemoveStartOffset; }
    void SetRemoveStartOffset(bool remove) { m_RemoveStartOffset = remove; }
    bool AnimatesHumanoidMuscles() const { return m_AnimatesHumanoidMuscles; }
    // Inside a controller: the position in the controller's clip list the leaf plays.
    void SetClipIndex(uint32_t index) { m_ClipIndex = index; }
    uint32_t GetClipIndex() const { return m_ClipIndex; }
    bool HasRootMotionCurves() const { return m_HasRootMotionCurves; }

private:
    // The binding-time records.
    const vudarav::ClipMuscleConstant* m_ClipConstant = nullptr;
    const vudarav::ClipBindingIndices* m_ClipBindings = nullptr;
    vudarav::ClipMemory* m_ClipMemory = nullptr;
    uint32_t m_SampledCurveCount = 0; // the curves the memory samples (the set's used count with constant sampling)

    float m_PreviousTimeF = 0.0f;
    float m_StateSpeed = 1.0f;
    bool m_Mirror = false;
    float m_StateCycleOffset = 0.0f;
    bool m_UseDefaultValues = true;
    int32_t m_AdvanceState = 0;
    int32_t m_EventFlags = kEventsNone;
    vudarav::StateMachineMemory* m_EventMemory = nullptr;
    AnimatorStateInfo m_EventStateInfo;
    AnimationClip* m_Clip = nullptr;
    // The clip's ID as counted in the asset reference storage: the clip stays a root of the
    // unused-asset collection while the playable plays it.
    int32_t m_HeldClipID = 0;
    bool m_ApplyFootIK = true;
    bool m_RemoveStartOffset = false;
    bool m_AnimatesHumanoidMuscles = false;
    bool m_HasRootMotionCurves = false;
    uint32_t m_ClipIndex = 0;
};
