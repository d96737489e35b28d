#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

AnimationPlayable::AnimationPlayable(ScriptClass* scriptClass) : Playable(scriptClass, kDataTypeAnimation), m_BindingAllocator(kMemAnimation) {}

ScriptClass* AnimationPlayable::GetScriptClass() const
{
    if (ScriptObject* object = GetScriptObject())
        return GetScriptingObjectClass(object);
    return GetAnimationScriptClassTable().AnimationPlayable;
}

bool AnimationPlayable::IsOfScriptClass(const ScriptClass* klass) const
{
    return klass == GetAnimationScriptClassTable().AnimationPlayable || Playable::IsOfScriptClass(klass);
}

void AnimationPlayable::Cleanup()
{
    DeallocateBindings();
    Playable::Cleanup();
}

bool AnimationPlayable::SetInputConnection(Playable* source, int32_t port)
{
    const bool result = Playable::SetInputConnection(source, port);
    m_InputsChanged = true;
    return result;
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(int32_t port) const
{
    Playable* node = GetInput(port);
    while (node != nullptr && node != kReservedOutputMarker && node->GetDataType() != kDataTypeAnimation)
        node = node->GetInput(0);
    return node != nullptr && node != kReservedOutputMarker ? static_cast<AnimationPlayable*>(node) : nullptr;
}

void AnimationPlayable::ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->ProcessAnimation(constant, input, slot);
}

void AnimationPlayable::CollectAnimationClips(AnimationClipPointerList& list)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->CollectAnimationClips(list);
}

void AnimationPlayable::PostProcessAnimation(const AnimationEvaluationConstant& constant, vudarav::EvaluationOutput& output)
{
    m_InputsChanged = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->PostProcessAnimation(constant, output);
}

void AnimationPlayable::CollectAnimationEvents(AnimationEventList& list, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->CollectAnimationEvents(list, weight * GetInputWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(ControllerPlayableList& list)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->CollectControllerPlayables(list);
}

void AnimationPlayable::CollectClipPlayables(ClipPlayableList& list)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->CollectClipPlayables(list);
}

void AnimationPlayable::AddControllerUser(ObjectUserList& users)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            node->AddControllerUser(users);
}

void AnimationPlayable::AllocateBindings(const AnimationBindingContext&)
{
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

bool AnimationPlayable::HasInputsChanged()
{
    bool changed = m_InputsChanged;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            changed = node->HasInputsChanged() || changed;
    return changed;
}

bool AnimationPlayable::AnyInputReports()
{
    bool any = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* node = GetAnimationInput(i))
            any = node->AnyInputReports() || any;
    return any;
}

// ---- AnimationPlayableOutput ---------------------------------------------------------------------

void AnimationPlayableOutput::Cleanup()
{
    Unbind();
    PlayableOutput::Cleanup();
}

int AnimationPlayableOutput::CollectProcessCallbacks(ProcessCallbackPair* pairs)
{
    const int32_t mode = m_Target != nullptr ? m_Target->GetUpdateMode() : Animator::kUpdateNormal;
    const bool playing = IsWorldPlaying();
    int32_t prepare = -1, write = -1;
    if (mode == Animator::kUpdateNormal || mode == Animator::kUpdateUnscaledTime)
    {
        prepare = playing ? 3 : 2;
        write = playing ? 4 : 5;
    }
    else if (mode == Animator::kUpdateAnimatePhysics)
    {
        prepare = playing ? 0 : 2;
        write = playing ? 1 : 5;
    }
    else
        return 0;
    pairs[0] = ProcessCallbackPair{ &AnimatorPrepareStep, prepare };
    pairs[1] = ProcessCallbackPair{ &AnimatorWriteStep, write };
    return 2;
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* node)
{
    Unbind();
    const bool result = PlayableOutput::SetSourcePlayable(node);
    Bind();
    return result;
}

void AnimationPlayableOutput::ReleaseTarget(void* object)
{
    if (object != m_Target || m_Target == nullptr)
        return;
    Unbind();
    m_Target = nullptr;
}

void AnimationPlayableOutput::OnSourceChanged()
{
    if (m_Target != nullptr)
        m_Target->OnPlayableChanged(GetSourcePlayable(), GetSourceInputPort());
}

void AnimationPlayableOutput::SetTarget(Animator* animator)
{
    Unbind();
    m_Target = animator;
    Bind();
}

void AnimationPlayableOutput::Bind()
{
    if (m_Target != nullptr && GetSourcePlayable() != nullptr)
        m_Target->AddBoundOutput(this);
}

void AnimationPlayableOutput::Unbind()
{
    if (m_Target != nullptr && m_Source.IsValid())
        m_Target->RemoveBoundOutput(this);
}
