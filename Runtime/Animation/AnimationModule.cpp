#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarTransformBindings.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/AnimationEvaluation/AnimatorMemory.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/BlendTree.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"
#include "Runtime/AnimationEvaluation/Skeleton.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassTables.h"

namespace animationmodule_detail
{
AnimationModule* s_Module = nullptr;

void CreateDirector(void*) { CreateDirectorManager(); }
void DestroyDirector(void*) { DestroyDirectorManager(); }
void CreateRegistry(void*) { CreateAnimationBindingRegistry(); }
void DestroyRegistry(void*) { DestroyAnimationBindingRegistry(); }
void NothingToDo() {}

// Marks every script class as it gets its cache: a state machine behaviour, and whether one
// instance is shared by every animator.
void MarkScriptCache(const ScriptCacheRecord& record)
{
    MonoScriptCache& cache = const_cast<MonoScriptCache&>(static_cast<const MonoScriptCache&>(record));
    const AnimationScriptClassTable& table = GetAnimationScriptClassTable();
    ScriptClass* klass = cache.GetClass();
    cache.isStateMachineBehaviour = table.StateMachineBehaviour != nullptr && klass != nullptr && ScriptClassIsSubclassOf(klass, table.StateMachineBehaviour, false);
    bool shared = false;
    for (const ScriptClass* k = klass; k != nullptr && !shared && table.SharedBetweenAnimatorsAttribute != nullptr; k = k->parent)
        for (const ScriptClass* attribute : k->attributes)
            shared = shared || attribute == table.SharedBetweenAnimatorsAttribute;
    cache.sharedBetweenAnimators = shared;
}

// After a script reload every animator binds again (its writes of results stay refused meanwhile).
void RebindAnimatorsAfterReload()
{
    dynamic_array<Object*> animators(kMemTempAlloc);
    Object::FindObjectsOfType(Animator::GetTypeStatic(), animators);
    for (Object* object : animators)
        static_cast<Animator*>(object)->RebindAfterScriptReload();
}

Animator* AsAnimator(Component& component) { return dynamic_pptr_cast<Animator>(&component); }
} // namespace animationmodule_detail

using namespace animationmodule_detail;

void AnimationModule::RegisterCustomBinding(const RuntimeTypeInfo* type, int32_t bindingType, IAnimationBinding* binding)
{
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->RegisterCustomBinding(type, bindingType, binding);
}

void AnimationModule::UnregisterCustomBinding(int32_t bindingType)
{
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->UnregisterCustomBinding(bindingType);
}

bool AnimationModule::MapRootToSkeleton(Component& component, uint32_t rootHash, uint32_t& skeletonIndex)
{
    Animator* animator = AsAnimator(component);
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const int32_t node = FindSkeletonNode(animator->GetAvatarConstant(), rootHash);
    if (node < 0)
        return false;
    skeletonIndex = uint32_t(node);
    return true;
}

bool AnimationModule::MapBonesToSkeleton(Component& component, const uint32_t* boneHashes, uint32_t count, uint16_t* indices)
{
    Animator* animator = AsAnimator(component);
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const vudarav::AvatarConstant* avatar = animator->GetAvatarConstant();
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t node = vudarav::SkeletonFindNode(*avatar->m_AvatarSkeleton, boneHashes[i]);
        if (node < 0)
        {
            indices[i] = uint16_t(0xFFFF);
            Avatar* asset = animator->GetAvatar();
            ErrorStringObject(FormatString("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in "
                                           "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                                           asset != nullptr ? asset->GetName() : "NULL")
                                  .c_str(),
                              asset != nullptr ? asset->GetInstanceID() : 0);
            return false;
        }
        indices[i] = uint16_t(node);
    }
    return true;
}

JobFence* AnimationModule::GetAnimatorJobFence(Component& component)
{
    Animator* animator = AsAnimator(component);
    return animator != nullptr ? &animator->GetJobFence() : nullptr;
}


void RegisterAnimationModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NothingToDo);
    callbacks.initializeModules.Register(&AnimationModuleStartup);
    callbacks.cleanupModules.Register(&AnimationModuleShutdown);
    RegisterStaticInitCleanup(nullptr, &CreateRegistry, &DestroyRegistry, 0);
    RegisterStaticInitCleanup(nullptr, &CreateDirector, &DestroyDirector, 0);
}

void AnimationModuleStartup()
{
    vudarav::ComputeCRC32("");
    vudarav::BuildHumanoidCurveNames();
    vudarav::RegisterAvatarConstantRenames();
    vudarav::RegisterControllerConstantRenames();
    CreateAnimationBindingRegistry();
    RegisterStateMachineBehaviourMethods();
    GlobalCallbacks& global = GetGlobalCallbacks();
    global.scriptCacheCreated.Unregister(&MarkScriptCache);
    global.scriptCacheCreated.Register(&MarkScriptCache);
    // The animators' rebind after a script reload stands in the spare list kept for the
    // animator: the Player loads its scripts once and never reloads them.
    global.spareHook22.Unregister(&RebindAnimatorsAfterReload);
    global.spareHook22.Register(&RebindAnimatorsAfterReload);
    SetSkinnedPoseProvider(&ComputeSkinningMatrices);
    if (s_Module == nullptr)
        s_Module = ORVEX_NEW(AnimationModule, kMemAnimation)();
    SetVudaravAnimation(s_Module);
    RunAnimationBindingRegistrations();
}

void AnimationModuleShutdown()
{
    GlobalCallbacks& global = GetGlobalCallbacks();
    global.scriptCacheCreated.Unregister(&MarkScriptCache);
    global.spareHook22.Unregister(&RebindAnimatorsAfterReload);
    if (GetSkinnedPoseProvider() == &ComputeSkinningMatrices)
        SetSkinnedPoseProvider(nullptr);
    if (GetVudaravAnimation() == s_Module)
        SetVudaravAnimation(nullptr);
    ORVEX_DELETE(s_Module, kMemAnimation);
    s_Module = nullptr;
    vudarav::ReleaseHumanoidCurveNames();
}

void DestroyRuntimeControllerConstant(vudarav::ControllerConstant* constant, vudarav::memory::Allocator& allocator)
{
    using namespace vudarav;
    if (constant == nullptr)
        return;
    StateMachineConstant* machine = constant->m_StateMachineCount > 0 ? constant->m_StateMachineArray[0].Get() : nullptr;
    StateConstant* state = machine != nullptr && machine->m_StateCount > 0 ? machine->m_StateConstantArray[0].Get() : nullptr;
    if (state != nullptr)
    {
        if (state->m_BlendTreeCount > 0)
            DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[0].Get(), allocator);
        DeallocateBlob(state->m_TransitionConstantArray, allocator);
        DeallocateBlob(state->m_BlendTreeConstantIndexArray, allocator);
        DeallocateBlob(state->m_BlendTreeConstantArray, allocator);
        allocator.Deallocate(state);
    }
    if (machine != nullptr)
    {
        DeallocateBlob(machine->m_StateConstantArray, allocator);
        DeallocateBlob(machine->m_AnyStateTransitionConstantArray, allocator);
        DeallocateBlob(machine->m_SelectorStateConstantArray, allocator);
        allocator.Deallocate(machine);
    }
    if (constant->m_LayerCount > 0)
        allocator.Deallocate(constant->m_LayerArray[0].Get());
    DeallocateBlob(constant->m_DefaultValues, allocator);
    DestroyValueArrayConstant(constant->m_Values.Get(), allocator);
    DeallocateBlob(constant->m_LayerArray, allocator);
    DeallocateBlob(constant->m_StateMachineArray, allocator);
    allocator.Deallocate(constant);
}
