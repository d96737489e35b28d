/*
 * Counts down once a second from ten, writes the number into a label and, at zero, switches a
 * target object on and stops. Start sets up the repeating call, and each Tick does one step of the
 * count. Label and target are both optional.
 */
#include "Game/Components/CountdownLabel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

void CountdownLabel::Construct() { remaining = 10; }

// The method is called by name, so registration below uses the same literal.
void CountdownLabel::Start() { InvokeRepeating(ScriptStringNew(lit::kCountdownTickMethod).Get(), 1.0f, 1.0f); }

void CountdownLabel::Tick()
{
    // Lowered before it is shown: the first text, one second after Start, says 9 and the tenth
    // says 0.
    --remaining;
    if (IsAlive(label.Get()))
        label->set_text(ScriptStringNew((lit::kCountdownPrefix + std::to_string(remaining) + lit::kCountdownSuffix).c_str()).Get());
    // Only an exact zero ends the count, so it has to start at 1 or more.
    if (remaining != 0)
        return;
    if (IsAlive(target.Get()))
        target->SetActive(true);
    // Without a name this cancels every pending Invoke of this component, so the count never goes
    // below zero.
    CancelInvoke();
}

void RegisterCountdownLabelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "CountdownLabel") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<CountdownLabel>(image, "", "CountdownLabel", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "target", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&CountdownLabel::target));
    ScriptAddField(klass, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&CountdownLabel::label));
    ScriptAddField(klass, "remaining", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&CountdownLabel::remaining));
    // Registered as the constructor, so a new component starts with its count at 10.
    ScriptAddVoidMethod<CountdownLabel, &CountdownLabel::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<CountdownLabel, &CountdownLabel::Start>(klass, "Start");
    ScriptAddVoidMethod<CountdownLabel, &CountdownLabel::Tick>(klass, lit::kCountdownTickMethod);
}
} // namespace Game
