// AccountInputPanel: the view with one text field in which the signed-in player enters an account
// value the game's web service checks. Opened with a boxed bool: false, the required step before
// play (its back control signs out); true, an optional form that sets the value (two extra objects
// hidden, the back control only closes the panels). On desktop platforms the field is focused at
// once and the return key submits. SubmitRequest sends the value with the player's name, both
// escaped, and turns the service's one-line answer into the lobby, a message, a count message or
// a forced sign-out.
//
// The address carries the value: a log line holds at most the service base. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <optional>
#include <string>

namespace OrvexEngine::UI
{
struct InputField;
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
struct AccountInputPanel : ViewBehaviour
{
    ScriptRef<OrvexEngine::UI::InputField> input; // stored
    bool optional;                                // the open parameter
    ScriptRef<OrvexEngine::Component> extraObjectA; // stored: shown in the required step only
    ScriptRef<OrvexEngine::UI::Text> label;         // stored: the caption
    ScriptRef<OrvexEngine::Component> extraObjectB; // stored: shown in the required step only

    void OnInit();
    void OnShow(ScriptObject* parameter);
    void Update();
    void OnKeyPressed();
    // More than five characters (UTF-16 units): the click and the request; else the too-short message.
    void Submit();
    void FocusNextControl();
    // The required step signs out and returns to the entry scene; the optional form closes the panels.
    void Back();
    ScriptCoroutine SubmitRequest();
    static bool OnRequestFailedClosed();
    static bool OnLockedClosed();

    // The request's address: the session's base, the mode's path, the escaped name, the separator
    // and the escaped value.
    static std::string RequestAddress(bool optionalForm, const std::string& name, const std::string& value);
    // The count a required-step answer asks to show, or none: a counted answer's cleaned number,
    // or a plain decimal of at least 4.
    static std::optional<int32_t> CountToShow(const std::string& answer);
    // The count message of n.
    static std::string CountMessage(int32_t n);
    static bool IsDesktopPlatform();
};

void RegisterAccountInputPanelClass();
} // namespace Game
