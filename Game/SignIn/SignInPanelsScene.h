// The sign-in scene's panels, laid out from the art kit: the two panels the sign-in chain moves on
// to (UI panel 3, the account input, after a follow-up answer; UI panel 4, the required value, for
// an account whose answer asks for it), each a dimmed dialog on the UI manager's canvas registered
// with it, and on the sign-in screen's canvas the web login page's panel, which the version answer
// enables when it names a page and whose page signs in through the screen. Main thread.
#pragma once

#include "Game/Helpers/WebLoginPanel.h"
#include "Game/SignIn/AccountInputPanel.h"
#include "Game/SignIn/RequiredValuePanel.h"

namespace OrvexEngine
{
struct GameObject;
}

namespace Game
{
struct LoginScreen;

// The dialogs' and the web page panel's object names on their canvases.
inline constexpr const char kAccountInputDialogName[] = "AccountInputDialog";
inline constexpr const char kRequiredValueDialogName[] = "RequiredValueDialog";
inline constexpr const char kWebLoginPanelName[] = "WebLogin";
// The dialogs' windows (centred on the canvas) and, from a window's centre, the field and the
// submit and back buttons; the required value's mode button beside its field.
inline constexpr float kSignInDialogWindow[2] = { 420.0f, 240.0f };
inline constexpr float kSignInDialogField[2] = { 0.0f, 10.0f };
inline constexpr float kSignInDialogSubmit[2] = { 96.0f, -82.0f };
inline constexpr float kSignInDialogBack[2] = { -96.0f, -82.0f };
inline constexpr float kSignInDialogToggle[2] = { 0.0f, -36.0f };

struct SignInPanels
{
    ScriptRef<AccountInputPanel> accountInput;
    ScriptRef<RequiredValuePanel> requiredValue;
    ScriptRef<WebLoginPanel> webLogin;
};

// The two dialogs (hidden, registered as UI panels 3 and 4) on the interface canvas, the UI
// manager's, which keeps them across scenes: made there once, found there again when the sign-in
// scene comes back. The web login panel (its page's credentials go to the screen) on the sign-in
// screen's canvas.
SignInPanels BuildSignInPanels(OrvexEngine::GameObject* interfaceCanvas, OrvexEngine::GameObject* canvas, LoginScreen* screen);
} // namespace Game
