// ChatInputElement: a table screen's chat line, an input field and its send action. Sending a
// non-empty line notifies the screen with the text (the scene's prefix and the submit suffix
// together give the table's chat event) and empties the field. Main thread.
#pragma once

#include "Game/UIFramework/Core/Messaging.h"

#include <string>

namespace OrvexEngine::UI
{
struct InputField;
}

namespace Game
{
struct ChatInputElement : MessagingBehaviour
{
    // ---- Fields, in declaration order (all stored) ----
    ScriptRef<ScriptString> notifyPrefix;
    ScriptRef<OrvexEngine::Component> panel; // hidden by Close
    ScriptRef<OrvexEngine::UI::InputField> inputField;

    // The field's text; empty when the field is gone.
    std::string GetText();
    // Nothing when the field is gone.
    void SetText(const std::string& text);
    // The send action and the field's submit: an empty line sends nothing.
    void Submit();
    void Close();
    // The element's refresh: nothing to redraw.
    void Refresh() {}
};

void RegisterChatInputElementClass();
} // namespace Game
