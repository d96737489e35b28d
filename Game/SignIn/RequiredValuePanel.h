// RequiredValuePanel: the view that asks the signed-in player for one value the game's web
// service must accept before play goes on, a free text (mode 2) or a number regrouped in blocks
// of three (any other mode). The value is posted with the player's name and the mode; an empty
// answer accepts it and moves on to the next scene, any other answer shows the invalid-value
// message, and a failed request offers only to sign out. With the game's input flag set the panel
// is driven from the keyboard; without it keyboard navigation is turned off.
//
// The value is an account detail: no log line holds it, and the logged address is the service
// base. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <string>

namespace OrvexEngine::UI
{
struct InputField;
}

namespace Game
{
struct RequiredValuePanel : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::InputField> textInput;   // stored: shown in mode 2
    ScriptRef<OrvexEngine::UI::InputField> numberInput; // stored: shown in every other mode
    ScriptRef<ScriptString> modeText;                   // "" at construction; sent with the value

    void Construct();
    // The set-up hook: without the input flag no selectable under the panel navigates.
    void OnInit();
    // The open hook: a boxed 32-bit mode (any other box raises invalid-cast), or none.
    void OnShow(ScriptObject* parameter);
    void Update();
    void OnKeyPressed();
    void ToggleMode();
    void Submit();
    ScriptCoroutine SubmitRequest(std::string value);
    static bool OnErrorClosed();
    // The back control: starts SignOutAndReturn.
    void Back();
    // Closes every panel, waits 0.25 s, stores the sign-out value, signs out of the older client
    // and loads the entry scene (the account input panel's sign-out too).
    static ScriptCoroutine SignOutAndReturn();

    std::string Mode() const;
    // The number entry regrouped: groups of 3, 3 and 7 characters (UTF-16 units) joined by the
    // separator; characters after the sixth are dropped from 14 on.
    static std::string GroupNumber(const std::u16string& text);
};

void RegisterRequiredValuePanelClass();
} // namespace Game
