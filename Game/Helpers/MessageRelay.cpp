/*
 * Carries text from scene messages and the input overlay to registered handlers, and shows or
 * hides a named panel. Overlay text goes through the static active bridge to a relay, which stores
 * it, draws it on its label and hands it on. The message variants only convert a script string to
 * UTF-8 and call the same methods. Bridge and panel are static, so all overlays share them, and
 * hiding or showing has no effect until a panel is tracked.
 */
#include "Game/Helpers/MessageRelay.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Graphics/Text.h"

namespace Game
{
int32_t MessageRelay::AddMessageHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Taken under the lock, so two threads can't draw the same token. The counter only goes up, so
    // removing a handler doesn't free its token for a later one.
    const int32_t token = m_NextToken++;
    m_Handlers.emplace_back(token, std::move(handler));
    return token;
}

void MessageRelay::RemoveMessageHandler(int32_t token)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
        if (it->first == token)
        {
            // Erasing invalidates the iterator, so the loop must end here. An unknown token leaves
            // the list as it was.
            m_Handlers.erase(it);
            return;
        }
}

void MessageRelay::Relay(const std::string& message)
{
    std::vector<std::pair<int32_t, Handler>> handlers;
    {
        // A copy: a handler may add or remove handlers while it runs.
        std::lock_guard<std::mutex> lock(m_Lock);
        handlers = m_Handlers;
    }
    // Runs with the lock released: std::mutex is not recursive, so a handler that added or removed
    // one would otherwise deadlock. A handler removed during this loop still gets the current
    // message; one added gets the next.
    for (const auto& [token, handler] : handlers)
        handler(message);
}

void MessageRelay::RelayText(ScriptString* message)
{
    // A null message is relayed as empty text, so the handlers still run.
    Relay(message != nullptr ? ScriptStringToUtf8(message) : std::string());
}

void MessageRelay::ShowText(const std::string& text)
{
    currentText = text;
    // Without a label only the drawing is skipped; the text is still stored and relayed.
    if (OrvexEngine::Object::op_Implicit(textElement.Get()))
        if (ScriptRef<OrvexEngine::UI::Text> label = textElement->GetComponent<OrvexEngine::UI::Text>())
        {
            std::string shown = text;
            if (IsPasswordInput())
            {
                shown.clear();
                // One mask a character: UTF-8 continuation bytes start no character.
                for (unsigned char c : text)
                    if ((c & 0xC0) != 0x80)
                        shown += GameLiterals::InputOverlay::kMaskCharacter;
            }
            label->set_text(ScriptStringNew(shown.c_str()).Get());
        }
    Relay(text);
}

void TextInputOverlay::FindPanel()
{
    namespace lit = GameLiterals::InputOverlay;
    trackedPanel = OrvexEngine::GameObject::Find(ScriptStringNew(lit::kOverlayPanelName).Get());
    if (!OrvexEngine::Object::op_Implicit(trackedPanel.Get()))
    {
        trackedPanel = nullptr;
        OrvexEngine::Debug::LogError(ScriptStringNew(lit::kOverlayPanelMissing).Get());
        return;
    }
    trackedPanel->SetActive(false);
}

void TextInputOverlay::Close()
{
    get_gameObject()->SetActive(false);
    // The panel is a separate object found by name, so it is hidden in its own right.
    if (OrvexEngine::Object::op_Implicit(trackedPanel.Get()))
        trackedPanel->SetActive(false);
}

void TextInputOverlay::SetPanelHidden(const std::string& flagText)
{
    std::string word = TrimBlanks(flagText);
    // The cast matters: std::tolower is undefined for negative values, which a plain char may hold
    // for non-ASCII bytes.
    for (char& c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Checked before the panel, so a bad word raises even when no panel is tracked. Empty text,
    // and so a null message, raises too.
    if (word != "true" && word != "false")
        RaiseFormatError("String was not recognized as a valid Boolean.");
    if (OrvexEngine::Object::op_Implicit(trackedPanel.Get()))
        trackedPanel->SetActive(word == "false");
}

void TextInputOverlay::SetPanelHiddenMessage(ScriptString* flagText)
{
    SetPanelHidden(flagText != nullptr ? ScriptStringToUtf8(flagText) : std::string());
}

void TextInputOverlay::ShowText(const std::string& text)
{
    if (OrvexEngine::Object::op_Implicit(activeBridge.Get()))
        activeBridge->ShowText(text);
}

ScriptClass* MessageRelayClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The overlay class is registered in the same pass, so finding MessageRelay covers both.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "MessageRelay"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<MessageRelay>(image, "", "MessageRelay", api::ScriptClassOf<api::MonoBehaviour>());
    // Scene messages use the name "Relay" but land in RelayText, which takes a script string.
    api::AddScriptMethod<&MessageRelay::RelayText>(klass, "Relay");
    ScriptAddField(klass, "inputKind", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&MessageRelay::inputKind));
    ScriptClass* overlay = api::RegisterScriptClassOf<TextInputOverlay>(image, "", "TextInputOverlay", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<TextInputOverlay, &TextInputOverlay::FindPanel>(overlay, "FindPanel");
    ScriptAddVoidMethod<TextInputOverlay, &TextInputOverlay::Close>(overlay, "Close");
    api::AddScriptMethod<&TextInputOverlay::SetPanelHiddenMessage>(overlay, "SetPanelHidden");
    return klass;
}
} // namespace Game
