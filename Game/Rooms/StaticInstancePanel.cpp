/*
 * Keeps the panel that woke last in one file-local slot, so that other screens can reach it
 * without a scene reference. Awake fills the slot, OnDestroy empties it when it still holds the
 * same panel, and Instance also empties it when the held object no longer counts as existing. The
 * question and the hiding read two scene values, and the registration makes the class, its fields
 * and its methods known to the script runtime.
 */
#include "Game/Rooms/StaticInstancePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
ScriptStatic<StaticInstancePanel> s_StaticPanelInstance; // never released at exit: the runtime may be gone

ScriptRef<StaticInstancePanel>& InstanceSlot() { return s_StaticPanelInstance.ref; }
} // namespace

StaticInstancePanel* StaticInstancePanel::Instance()
{
    // A dead panel still in the slot is dropped here, so callers get null rather than a dead
    // object.
    ScriptRef<StaticInstancePanel>& slot = InstanceSlot();
    if (slot && !api::Object::op_Implicit(slot.Get()))
        slot = ScriptRef<StaticInstancePanel>();
    return slot.Get();
}

void StaticInstancePanel::Awake() { InstanceSlot() = ScriptRef<StaticInstancePanel>(this); }

void StaticInstancePanel::OnDestroy()
{
    // When A wakes and then B, destroying A leaves B in the slot.
    if (InstanceSlot().Get() == this)
        InstanceSlot() = ScriptRef<StaticInstancePanel>();
}

bool StaticInstancePanel::IsHeldBehaviourActive()
{
    return api::Object::op_Implicit(heldBehaviour.Get()) && heldBehaviour->get_isActiveAndEnabled();
}

void StaticInstancePanel::HideSelfAndTarget()
{
    get_gameObject()->SetActive(false);
    if (api::Object::op_Implicit(heldTarget.Get()))
        heldTarget->SetActive(false);
}

void RegisterStaticInstancePanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call ends here, so no field or method is added twice.
    if (ScriptClassFromName(image, "", "StaticInstancePanel") != nullptr)
        return;
    ScriptClass* panel = api::RegisterScriptClassOf<StaticInstancePanel>(image, "", "StaticInstancePanel", api::ScriptClassOf<api::MonoBehaviour>());
    const uint32_t pub = kScriptFieldPublic;
    ScriptAddField(panel, "heldBehaviour", ScriptTypeOf(api::ScriptClassOf<api::Behaviour>()), pub, ScriptFieldOffset(&StaticInstancePanel::heldBehaviour));
    ScriptAddField(panel, "heldTarget", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), pub, ScriptFieldOffset(&StaticInstancePanel::heldTarget));
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::Awake>(panel, "Awake");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::OnDestroy>(panel, "OnDestroy");
    api::AddScriptMethod<&StaticInstancePanel::IsHeldBehaviourActive>(panel, "IsHeldBehaviourActive");
    ScriptAddVoidMethod<StaticInstancePanel, &StaticInstancePanel::HideSelfAndTarget>(panel, "HideSelfAndTarget");
}
} // namespace Game
