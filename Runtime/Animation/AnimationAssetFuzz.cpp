// Fuzz target: animation assets read from outside data. Byte 0 picks the class (bit 3: an
// AnimatorOverrideController, else bit 0: an AnimatorController, else an AnimationClip) and the
// reader (bits 1-2: 0 streamed, 1 streamed byte-swapped, 2 name-checked against the class's own
// type tree, 3 name-checked with the data's byte order swapped); the rest is the object's stored
// bytes. Whatever is read is then used the way loading and playing use it: the after-load step,
// the time range, set bindings, sampling of the baked curves, the name and behaviour lookups.
// An override whose stored base does not resolve is put on a controller of the target's own
// (bit 4: on itself, a loop), so that its clip lists and bindings are built.
#include "Runtime/Animation/AnimationClasses.h"

#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

#include <cstdarg>

namespace animationassetfuzz
{
bool Silence(const LogEntry&, void*)
{
    return false;
}
// Corrupt data is expected here: its messages stay off standard output.
bool SwallowConsole(int32_t, const char*, va_list)
{
    return false;
}

TypeTree* s_Trees[3] = { nullptr, nullptr, nullptr };
// The base an override is put on when its own does not resolve: a compiled controller playing one
// clip twice.
AnimatorController* s_Base = nullptr;

void UseClip(AnimationClip& clip)
{
    clip.AwakeAfterLoad(0);
    clip.GetRange();
    clip.GetApparentSpeed();
    clip.IsHumanMotion();
    vudarav::memory::ChainedAllocator allocator(4096);
    AnimationClip* clips[] = { &clip, nullptr, &clip };
    AnimationSetBindings* bindings = CreateAnimationSetBindings(clips, 3, allocator);
    DestroyAnimationSetBindings(bindings, allocator);
    const vudarav::ClipMuscleConstant* muscle = clip.GetMuscleClipConstant();
    if (muscle == nullptr || muscle->m_Clip.IsNull())
        return;
    // The loader validated the baked curves: sampling them must stay inside them.
    const vudarav::Clip& baked = *muscle->m_Clip;
    vudarav::ClipMemory* memory = vudarav::CreateClipMemory(baked, vudarav::GetClipCurveCount(baked), allocator);
    vudarav::ClipOutput* output = vudarav::CreateClipOutput(baked, allocator);
    for (float time : { muscle->m_StartTime, muscle->m_StopTime, 0.5f, -1.0f, 1e30f })
        vudarav::EvaluateClip(baked, time, *memory, *output);
}

void UseController(AnimatorController& controller)
{
    controller.AwakeAfterLoad(0);
    controller.GetControllerCurveBindings();
    controller.StringFromHash(0);
    const StateMachineBehaviourVectorDescription& description = controller.GetStateMachineBehaviourVectorDescription();
    dynamic_array<uint32_t> found(kMemTempAlloc);
    for (const StateRangePair& range : description.m_StateMachineBehaviourRanges)
        description.CollectBehaviourIndices(range.first.m_StateID, range.first.m_LayerIndex, 4, found);
    if (const vudarav::ControllerConstant* constant = controller.GetControllerConstant())
        if (!constant->m_Values.IsNull())
            vudarav::FindValueIndex(constant->m_Values.Get(), 1);
}

void UseOverride(AnimatorOverrideController& controller, bool onItself)
{
    if (onItself)
        controller.SetController(PPtr<RuntimeAnimatorController>(&controller));
    else if (!controller.GetController().IsValid())
        controller.SetController(PPtr<RuntimeAnimatorController>(s_Base));
    controller.AwakeAfterLoad(0);
    controller.GetClipList();
    controller.GetUsedClips();
    controller.GetControllerCurveBindings();
    controller.StringFromHash(0);
    controller.IsMultiThreadedStateMachine();
    GetEffectiveController(&controller);
    controller.ClearCaches();
    controller.GetClipList();
}
} // namespace animationassetfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace animationassetfuzz;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&SwallowConsole);
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses); // the Animator's base classes
    AddClassRegistrationFunction(&RegisterAnimationClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        AnimationClip* clip = Object::Produce<AnimationClip>();
        AnimatorController* controller = Object::Produce<AnimatorController>();
        s_Trees[0] = new TypeTree();
        GenerateTypeTree(*clip, *s_Trees[0], 0);
        s_Trees[1] = new TypeTree();
        GenerateTypeTree(*controller, *s_Trees[1], 0);
        AnimatorOverrideController* override = Object::Produce<AnimatorOverrideController>();
        s_Trees[2] = new TypeTree();
        GenerateTypeTree(*override, *s_Trees[2], 0);
        Object::DestroyAndFree(override);
        // The clip and the controller stay as the base of overrides read from data.
        clip->GetOrCreateMuscleClipConstant();
        controller->GetOrCreateControllerConstant();
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        controller->AwakeAfterLoad(0);
        s_Base = controller;
        return true;
    }();
    (void)once;
    if (size < 2)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const bool isOverride = (data[0] & 8) != 0;
    const bool isController = (data[0] & 1) != 0;
    const int reader = (data[0] >> 1) & 3;
    if (isOverride)
    {
        AnimatorOverrideController* controller = Object::Produce<AnimatorOverrideController>();
        ReadObjectWithFuzzedReaderOf4(*controller, *s_Trees[2], bytes, reader);
        UseOverride(*controller, (data[0] & 16) != 0);
        controller->CleanupBeforeDestroy();
        Object::DestroyAndFree(controller);
    }
    else if (isController)
    {
        AnimatorController* controller = Object::Produce<AnimatorController>();
        ReadObjectWithFuzzedReaderOf4(*controller, *s_Trees[1], bytes, reader);
        UseController(*controller);
        controller->CleanupBeforeDestroy();
        Object::DestroyAndFree(controller);
    }
    else
    {
        AnimationClip* clip = Object::Produce<AnimationClip>();
        ReadObjectWithFuzzedReaderOf4(*clip, *s_Trees[0], bytes, reader);
        UseClip(*clip);
        clip->CleanupBeforeDestroy();
        Object::DestroyAndFree(clip);
    }
    return 0;
}
