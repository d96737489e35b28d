/*
 * Sends the text of an input field as a message named by a configurable prefix and a fixed suffix,
 * then empties the field. A missing field reads as empty text, and empty text is not submitted, so
 * without a field nothing is sent.
 */
#include "Game/Tables/FirstScreen/ChatInputElement.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Controls/InputField.h"

namespace Game
{
std::string ChatInputElement::GetText()
{
    if (!IsAlive(inputField.Get()))
        return std::string();
    ScriptRef<ScriptString> text = inputField->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

void ChatInputElement::SetText(const std::string& text)
{
    if (IsAlive(inputField.Get()))
        inputField->set_text(ScriptStringNew(text.c_str()).Get());
}

void ChatInputElement::Submit()
{
    // Only text of zero length stops here; a single space is sent.
    if (GetText().empty())
        return;
    // Without a prefix the message name is the suffix alone.
    const std::string name = (notifyPrefix ? ScriptStringToUtf8(notifyPrefix.Get()) : std::string()) + GameLiterals::TablePeriphery::kEvtSuffixSubmit;
    ScriptRef<ScriptArray> args = ScriptArrayNew(ScriptGetCorlibClasses().object, 1);
    // Detach hands the string over to the raw array slot, so the temporary reference does not
    // release it at the end of the statement.
    args->At<ScriptObject*>(0) = ScriptRef<ScriptObject>(ScriptStringNew(GetText().c_str()).Get()).Detach();
    Send(name.c_str(), args.Get());
    // Cleared after the send, so if Send raises, the typed text stays in the field.
    SetText(std::string());
}

void ChatInputElement::Close()
{
    // Hides the panel without touching the field, so unsent text is not cleared here.
    if (IsAlive(panel.Get()))
        panel->get_gameObject()->SetActive(false);
}

void RegisterChatInputElementClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "ChatInputElement") != nullptr)
        return;
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* klass = api::RegisterScriptClassOf<ChatInputElement>(image, "", "ChatInputElement", MessagingBehaviourClass());
    ScriptAddField(klass, "notifyPrefix", ScriptTypeOf(ScriptGetCorlibClasses().string), pub, ScriptFieldOffset(&ChatInputElement::notifyPrefix));
    // Typed as a plain Component, so any component can serve as the panel; Close goes through it
    // to the game object.
    ScriptAddField(klass, "panel", ScriptTypeOf(api::ScriptClassOf<api::Component>()), pub, ScriptFieldOffset(&ChatInputElement::panel));
    ScriptAddField(klass, "inputField", ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>()), pub, ScriptFieldOffset(&ChatInputElement::inputField));
    // The send button's click and the field's submit call it by name.
    ScriptAddVoidMethod<ChatInputElement, &ChatInputElement::Submit>(klass, "Submit");
    ScriptAddVoidMethod<ChatInputElement, &ChatInputElement::Close>(klass, "Close");
    ScriptAddVoidMethod<ChatInputElement, &ChatInputElement::Refresh>(klass, "Refresh");
}
} // namespace Game
