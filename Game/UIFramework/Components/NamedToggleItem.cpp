/*
 * Reads and switches a named item through its toggle reference, and registers the script class
 * that ties the itemName and toggle fields to the C++ members by their offsets.
 */
#include "Game/UIFramework/Components/NamedToggleItem.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Controls/Toggle.h"

namespace Game
{
std::string NamedToggleItem::GetName() const
{
    // A missing name comes back as an empty string, so callers need no null check.
    return itemName ? ScriptStringToUtf8(itemName.Get()) : std::string();
}

bool NamedToggleItem::IsOn() const
{
    // The toggle can be destroyed while the item still refers to it, so it is checked before every
    // use.
    return IsAlive(toggle.Get()) && toggle->get_isOn();
}

void NamedToggleItem::SetOn(bool on)
{
    if (IsAlive(toggle.Get()))
        toggle->set_isOn(on);
}

ScriptClass* NamedToggleItemClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call returns the class already registered, so its fields are added only once.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "NamedToggleItem"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<NamedToggleItem>(image, "", "NamedToggleItem", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "itemName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&NamedToggleItem::itemName));
    ScriptAddField(klass, "toggle", ScriptTypeOf(api::ScriptClassOf<api::UI::Toggle>()), kScriptFieldPublic, ScriptFieldOffset(&NamedToggleItem::toggle));
    return klass;
}
} // namespace Game
