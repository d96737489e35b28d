#include "Runtime/Animation/AnimationMixerPlayable.h"

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/AnimationEvaluation/ValueArrayBlend.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <cmath>

namespace animationmixerplayable_detail
{
struct Entry
{
    AnimationPlayable* node;
    float weight;
};

// The gathered inputs: on the stack while small, in scratch memory otherwise.
class EntryArray
{
public:
    static constexpr size_t kStackBytes = 2000;
    explicit EntryArray(size_t count) : m_Heap(kMemTempAlloc)
    {
        if (count * sizeof(Entry) >= kStackBytes)
        {
            m_Heap.resize_uninitialized(count);
            m_Data = m_Heap.data();
        }
        else
            m_Data = m_Stack;
    }
    Entry& operator[](size_t i) { return m_Data[i]; }

private:
    Entry m_Stack[kStackBytes / sizeof(Entry)];
    dynamic_array<Entry> m_Heap;
    Entry* m_Data;
};
} // namespace animationmixerplayable_detail

using namespace animationmixerplayable_detail;

void ConnectInternal(Playable* source, Playable* destination, int32_t port)
{
    Connect(source, destination, 0, port);
    if (source != nullptr && source->GetDataType() == Playable::kDataTypeAnimation)
        static_cast<AnimationPlayable*>(source)->SetInputsChanged(false);
    if (destination != nullptr && destination->GetDataType() == Playable::kDataTypeAnimation)
        static_cast<AnimationPlayable*>(destination)->SetInputsChanged(false);
}

ScriptClass* AnimationMixerPlayable::GetScriptClass() const { return GetAnimationScriptClassTable().AnimationMixerPlayable; }
bool AnimationMixerPlayable::IsOfScriptClass(const ScriptClass* klass) const
{
    return klass == GetAnimationScriptClassTable().AnimationMixerPlayable || AnimationPlayable::IsOfScriptClass(klass);
}

bool AnimationMixerPlayable::SetInputConnection(Playable* source, int32_t port)
{
    const bool result = AnimationPlayable::SetInputConnection(source, port);
    m_InputsChanged = true;
    return result;
}

void AnimationMixerPlayable::ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                              AnimationOutputSlot& slot)
{
    const bool H = constant.isHuman;
    const bool R = constant.hasRootMotion;
    const int32_t inputs = GetInputCount();
    EntryArray entries(size_t(inputs > 0 ? inputs : 0));
    size_t count = 0;
    float sum = 0.0f;
    for (int32_t i = 0; i < inputs; ++i)
    {
        const float w = GetInputWeight(i);
        if (GetInput(i) == nullptr || !(w > 0.0f))
            continue;
        entries[count++] = Entry{ GetAnimationInput(i), w };
        sum += w;
    }
    if (m_NormalizeWeights && count > 0)
    {
        if (std::fabs(sum) < 1e-8f)
            sum = 1e-8f;
        for (size_t i = 0; i < count; ++i)
            entries[i].weight /= sum;
    }
    vudarav::EvaluationOutput& out = *slot.output;
    if (count == 1 && entries[0].weight == 1.0f)
    {
        if (entries[0].node != nullptr)
            entries[0].node->ProcessAnimation(constant, input, slot);
        return;
    }
    if (count == 0)
    {
        vudarav::SetValueArrayMask(*out.m_ValueMask, false);
        if (H || R)
            vudarav::ResetEvaluationOutput(out, H);
        return;
    }
    vudarav::ClearValueArrayMask(*out.m_ValueMask);
    if ((H || R) && out.m_MotionOutput != nullptr)
        vudarav::ClearMotionOutputForAccumulation(*out.m_MotionOutput);
    if (H)
    {
        if (out.m_HumanPose != nullptr)
            vudarav::HumanPoseZero(*out.m_HumanPose);
        if (out.m_HumanPoseBase != nullptr)
            vudarav::HumanPoseZero(*out.m_HumanPoseBase);
    }
    vudarav::memory::VudaravAllocator scratch(kMemTempAlloc);
    vudarav::ValueArrayWeight* weights = vudarav::CreateValueArrayWeight(*constant.valueConstant, scratch);
    vudarav::EvaluationOutput* temporary = vudarav::CreateEvaluationOutput(*constant.valueConstant, R, H, constant.singlePose, scratch);
    const vudarav::HumanPoseMask mask = input.poseMask != nullptr ? *input.poseMask : vudarav::FullHumanPoseMask();
    float running = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        AnimationPlayable* node = entries[i].node;
        if (node == nullptr)
            continue;
        const float w = entries[i].weight;
        running += w;
        AnimationOutputSlot inner{ temporary, false };
        temporary->m_HasRootMotion = false;
        temporary->m_IsHuman = false;
        node->ProcessAnimation(constant, input, inner);
        slot.applyFootIK = slot.applyFootIK || inner.applyFootIK;
        vudarav::ValueArrayAccumulate(*out.m_Values, *weights, *out.m_ValueMask, *temporary->m_Values, *temporary->m_ValueMask, w);
        if ((H || R) && out.m_MotionOutput != nullptr && temporary->m_MotionOutput != nullptr)
            vudarav::AccumulateMotionOutput(*out.m_MotionOutput, *temporary->m_MotionOutput, R, H, mask, w);
        if (H)
        {
            if (out.m_HumanPose != nullptr && temporary->m_HumanPose != nullptr)
                vudarav::HumanPoseAccumulate(*out.m_HumanPose, *temporary->m_HumanPose, w);
            if (out.m_HumanPoseBase != nullptr && temporary->m_HumanPoseBase != nullptr)
                vudarav::HumanPoseAccumulate(*out.m_HumanPoseBase, *temporary->m_HumanPoseBase, w);
        }
        out.m_HasRootMotion = out.m_HasRootMotion || temporary->m_HasRootMotion;
        out.m_IsHuman = out.m_IsHuman || temporary->m_IsHuman;
    }
    const vudarav::ValueArray* defaults = input.additive ? nullptr : (input.defaultValues != nullptr ? input.defaultValues : constant.defaultValues);
    vudarav::ValueArrayComplete(*out.m_Values, *out.m_ValueMask, *weights, defaults);
    if ((H || R) && out.m_MotionOutput != nullptr)
        vudarav::NormalizeMotionOutput(*out.m_MotionOutput, R, H, mask, running);
    if (H)
    {
        if (out.m_HumanPose != nullptr)
            vudarav::HumanPoseCompleteAccumulation(*out.m_HumanPose, running);
        if (out.m_HumanPoseBase != nullptr)
            vudarav::HumanPoseCompleteAccumulation(*out.m_HumanPoseBase, running);
    }
    vudarav::DestroyEvaluationOutput(temporary, scratch);
    vudarav::DestroyValueArrayWeight(weights, scratch);
}

// ---- The state-machine mixer ---------------------------------------------------------------------

ScriptClass* AnimationStateMachineMixerPlayable::GetScriptClass() const { return GetAnimationScriptClassTable().AnimationMixerPlayable; }
bool AnimationStateMachineMixerPlayable::IsOfScriptClass(const ScriptClass* klass) const
{
    return klass == GetAnimationScriptClassTable().AnimationMixerPlayable || AnimationMixerPlayable::IsOfScriptClass(klass);
}

AnimationMixerPlayable* AnimationStateMachineMixerPlayable::GetStateMixer(bool current) const
{
    return static_cast<AnimationMixerPlayable*>(GetInput(current ? 0 : 1));
}

AnimationPosePlayable* AnimationStateMachineMixerPlayable::GetInterruptionPose() const
{
    return static_cast<AnimationPosePlayable*>(GetInput(m_PosePort));
}

void AnimationStateMachineMixerPlayable::EndTransition()
{
    if (GetInputCount() < 3)
        return;
    if (m_PosePort == 2)
    {
        Playable* c = GetInput(0);
        Playable* n = GetInput(1);
        Disconnect(this, 0);
        Disconnect(this, 1);
        ConnectInternal(n, this, 0);
        ConnectInternal(c, this, 1);
        if (c != nullptr)
            for (int32_t k = 0; k + 1 < c->GetInputCount(); ++k)
            {
                c->SetInputWeight(k, 0.0f);
                if (Playable* leaf = c->GetInput(k))
                    static_cast<AnimationClipPlayable*>(leaf)->SetClip(nullptr);
            }
    }
    else if (m_PosePort == 0)
    {
        Playable* c = GetInput(0);
        Playable* n = GetInput(1);
        Playable* o = GetInput(2);
        Disconnect(this, 0);
        Disconnect(this, 1);
        Disconnect(this, 2);
        ConnectInternal(n, this, 0);
        ConnectInternal(o, this, 1);
        ConnectInternal(c, this, 2);
        m_PosePort = 2;
        if (c != nullptr)
            static_cast<AnimationPosePlayable*>(c)->SetApplyFootIK(false);
    }
    SetInputWeight(1, 0.0f);
    SetInputWeight(2, 0.0f);
}

void AnimationStateMachineMixerPlayable::InterruptTransition(bool applyFootIK)
{
    if (GetInputCount() < 3)
        return;
    Playable* p = GetInput(m_PosePort);
    Playable* c = GetInput(0);
    if (p != nullptr)
        static_cast<AnimationPosePlayable*>(p)->SetApplyFootIK(applyFootIK);
    Disconnect(this, 0);
    Disconnect(this, m_PosePort);
    ConnectInternal(p, this, 0);
    ConnectInternal(c, this, 2);
    SetInputWeight(2, 0.0f);
    m_PosePort = 0;
}

void AnimationStateMachineMixerPlayable::SyncInterruption(bool interrupted, bool applyFootIK)
{
    if (!interrupted && m_PosePort == 0)
        EndTransition();
    else if (interrupted && m_PosePort == 2)
        InterruptTransition(applyFootIK);
}
