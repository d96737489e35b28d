/*
 * Gives scene objects three small behaviours: swapping the order of two sibling layers, removing
 * an object once its particles have died out, and removing an object that has no children left.
 * The components do not depend on each other. The registration at the end makes them known to the
 * script runtime by name, and it must have run before the particle component starts, since that
 * one launches its coroutine by its registered name.
 */
#include "Game/Rooms/Shared/RoomSceneComponents.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/ParticleSystem.h"

namespace Game
{
void SiblingOrderToggle::FirstOnTop()
{
    // Both layers are checked before either is moved, so a missing one raises the error and leaves
    // the order untouched.
    if (!IsAlive(firstLayer.Get()) || !IsAlive(secondLayer.Get()))
        RaiseNullReferenceError();
    firstLayer->SetSiblingIndex(0);
    secondLayer->SetSiblingIndex(1);
}

void SiblingOrderToggle::SecondOnTop()
{
    if (!IsAlive(firstLayer.Get()) || !IsAlive(secondLayer.Get()))
        RaiseNullReferenceError();
    firstLayer->SetSiblingIndex(1);
    secondLayer->SetSiblingIndex(0);
}

void ParticleAutoDestroy::Start()
{
    // Started by name, so this constant must be the one under which the coroutine is registered
    // below.
    StartCoroutine(ScriptStringNew(GameLiterals::RoomSceneComponents::kAutoDestroyRoutine).Get());
}

ScriptCoroutine ParticleAutoDestroy::CheckIfAlive()
{
    namespace api = OrvexEngine;
    ScriptRef<ParticleAutoDestroy> self(this);
    for (;;)
    {
        // Waiting comes first, so the particles are not judged until half a second after the
        // start, and then twice a second.
        co_yield NewWaitForSeconds(0.5f);
        // The component may have been destroyed during the wait; nothing of it may be used before
        // this check.
        if (!IsAlive(self.Get()))
            co_return;
        ScriptRef<api::ParticleSystem> system = GetComponent<api::ParticleSystem>();
        if (!IsAlive(system.Get()))
            RaiseNullReferenceError();
        // The argument includes child systems, so the object stays until the last of them has
        // finished.
        if (system->IsAlive(true))
            continue;
        if (onlyDeactivate)
            get_gameObject()->SetActive(false);
        else
            api::Object::Destroy(get_gameObject().Get());
        co_return;
    }
}

void DestroyWhenEmpty::LateUpdate()
{
    // An object that never had children is destroyed at its first late update, so they must be
    // attached by then.
    if (get_transform()->get_childCount() == 0)
        OrvexEngine::Object::Destroy(get_gameObject().Get());
}

void RegisterRoomSceneComponentClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first class stands for all three: if it is known, the whole registration is skipped,
    // which makes repeated calls harmless.
    if (ScriptClassFromName(image, "", "SiblingOrderToggle") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    ScriptClass* toggle = api::RegisterScriptClassOf<SiblingOrderToggle>(image, "", "SiblingOrderToggle", behaviour);
    const ScriptType transform = ScriptTypeOf(api::ScriptClassOf<api::Transform>());
    ScriptAddField(toggle, "firstLayer", transform, kScriptFieldPublic, ScriptFieldOffset(&SiblingOrderToggle::firstLayer));
    ScriptAddField(toggle, "secondLayer", transform, kScriptFieldPublic, ScriptFieldOffset(&SiblingOrderToggle::secondLayer));
    ScriptAddVoidMethod<SiblingOrderToggle, &SiblingOrderToggle::FirstOnTop>(toggle, "FirstOnTop");
    ScriptAddVoidMethod<SiblingOrderToggle, &SiblingOrderToggle::SecondOnTop>(toggle, "SecondOnTop");

    ScriptClass* autoDestroy = api::RegisterScriptClassOf<ParticleAutoDestroy>(image, "", "ParticleAutoDestroy", behaviour);
    ScriptAddField(autoDestroy, "onlyDeactivate", ScriptTypeOf(ScriptGetCorlibClasses().boolean), kScriptFieldPublic,
                   ScriptFieldOffset(&ParticleAutoDestroy::onlyDeactivate));
    ScriptAddVoidMethod<ParticleAutoDestroy, &ParticleAutoDestroy::Start>(autoDestroy, "Start");
    ScriptAddCoroutineMethod<ParticleAutoDestroy, &ParticleAutoDestroy::CheckIfAlive>(autoDestroy, GameLiterals::RoomSceneComponents::kAutoDestroyRoutine);

    ScriptClass* empty = api::RegisterScriptClassOf<DestroyWhenEmpty>(image, "", "DestroyWhenEmpty", behaviour);
    ScriptAddVoidMethod<DestroyWhenEmpty, &DestroyWhenEmpty::LateUpdate>(empty, "LateUpdate");
}
} // namespace Game
