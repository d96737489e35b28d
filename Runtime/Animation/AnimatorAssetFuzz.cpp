// Fuzz target: an Animator, an Avatar or an AvatarMask read from outside data, then one bound
// evaluation. Byte 0 picks the class (bits 0-1: 0 or 3 an Animator, 1 an Avatar, 2 an
// AvatarMask) and the reader (bits 2-3: 0 streamed, 1 streamed byte-swapped, 2 name-checked
// against the class's own type tree, 3 name-checked with the data's byte order swapped); the rest
// is the object's stored bytes. An Animator is read in place on a game object of a small rig and
// then plays the rig's controller, its stored avatar (what it names, if anything) kept; an Avatar
// is put on the rig's animator; a mask is woken and its lists walked. Each input ends with the
// animator bound and evaluated for one frame (state machines, clips, values written), then
// everything read is destroyed.
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Testing/AnimatorAssetBuilders.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Transform/Transform.h"

#include <cstdarg>

namespace animatorassetfuzz
{
bool Silence(const LogEntry&, void*)
{
    return false;
}
bool SwallowConsole(int32_t, const char*, va_list)
{
    return false;
}

TypeTree* s_Trees[3] = { nullptr, nullptr, nullptr };
AnimatorController* s_Controller = nullptr;
Avatar* s_Avatar = nullptr;
GameObject* s_Rig = nullptr;
Animator* s_Animator = nullptr;

// A looping clip moving the root to x over a second and holding "A" at (x, 1, 0).
AnimationClip* MakeClip(float x)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    animatortest::BuildClip(*clip, { animatortest::TransformCurve(0, 1, { 0.0f, 0.0f, 0.0f }, { x, 0.0f, 0.0f }),
                                     animatortest::Position(animatortest::Hash("A"), x, 1.0f, 0.0f) },
                            1.0f, true);
    return clip;
}

// The two-state controller with "Go" set from the start.
AnimatorController* MakeController()
{
    AnimatorController* controller = Object::Produce<AnimatorController>();
    animatortest::BuildTwoStateController(*controller, MakeClip(0.0f), MakeClip(1.5f), true);
    controller->AwakeAfterLoad(0);
    return controller;
}

TypeTree* TreeOf(Object& object)
{
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(object, *tree, 0);
    return tree;
}

bool Start()
{
    AddLogListener(&Silence, nullptr);
    SetConsoleHook(&SwallowConsole);
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses); // the Animator's base classes
    AddClassRegistrationFunction(&RegisterAnimationClasses);
    InitializeObjectModel();
    RegisterBuiltinConverters();
    CreateDirectorManager();
    AnimationModuleStartup();
    s_Controller = MakeController();
    s_Avatar = Object::Produce<Avatar>();
    s_Avatar->SetName("Rig");
    s_Avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, s_Avatar->GetBlobAllocator());
    s_Avatar->SetAvatarSize(1);
    s_Rig = CreateGameObject("Rig", "Transform", nullptr);
    GameObject* a = CreateGameObject("A", "Transform", nullptr);
    a->GetTransform().SetParent(&s_Rig->GetTransform(), kSetParentKeepLocal);
    GameObject* b = CreateGameObject("B", "Transform", nullptr);
    b->GetTransform().SetParent(&a->GetTransform(), kSetParentKeepLocal);
    s_Animator = static_cast<Animator*>(AddComponent(*s_Rig, Animator::GetTypeStatic()));
    s_Animator->SetRuntimeAnimatorController(s_Controller);
    s_Trees[0] = TreeOf(*s_Animator);
    Avatar* avatar = Object::Produce<Avatar>();
    s_Trees[1] = TreeOf(*avatar);
    Object::DestroyAndFree(avatar);
    AvatarMask* mask = Object::Produce<AvatarMask>();
    s_Trees[2] = TreeOf(*mask);
    Object::DestroyAndFree(mask);
    return true;
}

// One frame of the animator as the player loop runs it: commands, prepare, both phases, the frame's end.
void EvaluateOnce(Animator& animator)
{
    DirectorManager& director = *GetDirectorManager();
    director.ProcessCommands();
    animator.EnsureBound();
    if (PlayableOutput* output = static_cast<PlayableOutput*>(animator.GetOutput().GetTarget()))
    {
        if (PlayableGraphRecord* graph = GetGraphRecord(animator.GetGraph()))
            director.Prepare(*graph, kFrameUpdate, 0.1);
        animator.EvaluateNow(*static_cast<AnimationPlayableOutput*>(output), true);
    }
    AnimatorStateInfo info;
    animator.GetCurrentStateInfo(0, 0, info);
    // The frame's end frees the playables a rebind destroyed: without it every input's rebind
    // would leave its nodes in the rig's graph, and each later input would walk them all.
    director.FinishUpdate();
}
} // namespace animatorassetfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace animatorassetfuzz;
    static const bool started = Start();
    (void)started;
    if (size < 2)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const int kind = data[0] & 3;
    const int reader = (data[0] >> 2) & 3;
    if (kind == 1)
    {
        Avatar* avatar = Object::Produce<Avatar>();
        ReadObjectWithFuzzedReaderOf4(*avatar, *s_Trees[1], bytes, reader);
        avatar->CheckConsistency();
        avatar->AwakeAfterLoad(0);
        avatar->IsHuman();
        s_Animator->SetAvatar(avatar);
        EvaluateOnce(*s_Animator);
        s_Animator->SetHasTransformHierarchy(false);
        EvaluateOnce(*s_Animator);
        s_Animator->SetHasTransformHierarchy(true);
        s_Animator->SetAvatar(nullptr);
        avatar->CleanupBeforeDestroy();
        Object::DestroyAndFree(avatar);
    }
    else if (kind == 2)
    {
        AvatarMask* mask = Object::Produce<AvatarMask>();
        ReadObjectWithFuzzedReaderOf4(*mask, *s_Trees[2], bytes, reader);
        mask->AwakeAfterLoad(0);
        size_t weighted = 0;
        for (const TransformMaskElement& element : mask->GetElements())
            weighted += element.m_Weight > 0.0f && element.m_Path.size() > 0;
        (void)weighted;
        mask->CleanupBeforeDestroy();
        Object::DestroyAndFree(mask);
        EvaluateOnce(*s_Animator);
    }
    else
    {
        GameObject* go = CreateGameObject("Fuzzed", "Transform", nullptr);
        GameObject* child = CreateGameObject("A", "Transform", nullptr);
        child->GetTransform().SetParent(&go->GetTransform(), kSetParentKeepLocal);
        Animator* animator = static_cast<Animator*>(AddComponent(*go, Animator::GetTypeStatic()));
        ReadObjectWithFuzzedReaderOf4(*animator, *s_Trees[0], bytes, reader);
        // Whatever controller the data named, the rig's is the one that exists; a stored avatar
        // reference resolves to the rig's avatar or to nothing.
        if (animator->GetAvatar() != nullptr && animator->GetAvatar() != s_Avatar)
            animator->SetAvatar(nullptr);
        animator->AwakeAfterLoad(0);
        animator->SetRuntimeAnimatorController(s_Controller);
        animator->SetSpeed(animator->GetSpeed());
        EvaluateOnce(*animator);
        DestroyObjectHighLevel(go, true);
        GetDirectorManager()->ProcessCommands();
    }
    return 0;
}
