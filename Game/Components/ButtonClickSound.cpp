/*
 * Ties a button's click event to the shared sound controller for as long as the component is
 * enabled. Enabling finds the button if the field is empty and adds a listener for OnClick;
 * disabling takes that listener off again. The registration at the end makes the class and its
 * methods known to the script runtime, where the listener looks OnClick up by name.
 */
#include "Game/Components/ButtonClickSound.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/SoundController.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "UI/Core/Button.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
ScriptRef<api::EventCallback<>> Listener(ButtonClickSound* self)
{
    // Each call makes a new callback, so removal relies on an equal target and method, not on the
    // same object.
    return api::EventCallback<>::Create(self, api::FindOwnMethod(api::ScriptClassOf<ButtonClickSound>(), "OnClick", 0));
}
} // namespace

void ButtonClickSound::OnEnable()
{
    if (!IsAlive(button.Get()))
        button = GetComponent<api::UI::Button>();
    // No button on the object either: a set-up error of the scene.
    if (!IsAlive(button.Get()))
        RaiseNullReferenceError();
    button->get_onClick()->AddListener(Listener(this).Get());
}

void ButtonClickSound::OnDisable()
{
    // The button may already be destroyed when this runs, and then there is no listener to remove.
    if (IsAlive(button.Get()))
        button->get_onClick()->RemoveListener(Listener(this).Get());
}

void ButtonClickSound::OnClick()
{
    SoundController* sound = SoundController::GetInstance();
    if (IsAlive(sound))
        sound->PlaySound(1, false, 0.0f);
}

void RegisterButtonClickSoundClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class and adds nothing twice.
    if (ScriptClassFromName(image, "", "ButtonClickSound") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<ButtonClickSound>(image, "", "ButtonClickSound", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "button", ScriptTypeOf(api::ScriptClassOf<api::UI::Button>()), kScriptFieldPublic, ScriptFieldOffset(&ButtonClickSound::button));
    ScriptAddVoidMethod<ButtonClickSound, &ButtonClickSound::OnEnable>(klass, "OnEnable");
    ScriptAddVoidMethod<ButtonClickSound, &ButtonClickSound::OnDisable>(klass, "OnDisable");
    ScriptAddVoidMethod<ButtonClickSound, &ButtonClickSound::OnClick>(klass, "OnClick");
}
} // namespace Game
