// The game-wide pop-up: a title, a message and up to three buttons whose codes, labels and places
// come from the request's type. Requests stack in one class-wide list of at most three (the
// oldest is dropped); the newest is shown, and completing it with a button brings back the one
// below it, or hides the pop-up. A request's callback receives the pressed button's code and
// answers whether the request is done. Closing hides the pop-up and keeps the pending requests.
// Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Vector.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvexEngine::UI
{
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
// One message of the pop-up. Callback: true when the request is done; none: done at any press.
struct PopupRequest
{
    int32_t Type = 0;
    std::function<bool(int32_t code)> Callback;
    std::string Title;
    int32_t Extra = 0; // kept with the request, not read by the pop-up
    std::string Message;
};

// The game's switch for keyboard-style navigation: when on, a shown request puts the focus on
// the pop-up's first button.
struct PopupFocusSetting
{
    static inline bool enabled = false;
};

struct PopupButton
{
    ScriptRef<OrvexEngine::Transform> Button;
    ScriptRef<OrvexEngine::UI::Text> Label;
    int32_t Code = 0;

    // Code 0, empty label, the button's object inactive.
    void Reset();
    void Show(int32_t code, const char* label, OrvexEngine::Vector3 position);
};

struct PopupPanel : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> Root;
    ScriptRef<OrvexEngine::UI::Text> MessageText;
    ScriptRef<OrvexEngine::UI::Text> TitleText;
    OrvexEngine::Vector3 Anchor1; // a lone button
    OrvexEngine::Vector3 Anchor2; // the second row position
    OrvexEngine::Vector3 Anchor3; // the first of three buttons
    std::array<PopupButton, 3> Buttons;

    // The requests of the whole run, shared by every pop-up; the last one is shown.
    static std::vector<std::shared_ptr<PopupRequest>>& Pending();

    // Engine start: the panel at the origin, Root hidden, the three button slots found under Root
    // (Button1..Button3 with their Label child) and reset.
    void Start();
    // Logs the request, stacks it (dropping the oldest beyond three) and shows it.
    void Show(std::function<bool(int32_t)> callback, const std::string& message, const std::string& title, int32_t type, int32_t extra);
    // The button named Button1..Button3 presses slot 0..2; any other name does nothing.
    void OnButton(ScriptString* buttonName);
    // Calls the shown request's callback with the slot's code; when it is done, drops it and
    // shows the previous one, or closes the pop-up.
    void Press(int32_t slot);
    // Presses slot 0 when the event system's selected object is the first button.
    void SubmitSelected();
    // Hides the pop-up; the pending requests stay.
    void Close();
    // Shows the last pending request; false when there is none.
    bool ShowPrevious();
    // Shows a request (nothing for null): buttons of its type, its texts, Root at the origin.
    void Display(const PopupRequest* request);
};

void RegisterPopupPanelClass();
} // namespace Game
