// AccountWebFlow: the sign-in over the account web service in one routine of the sign-in
// screen. The sign-in request (the user name and the password to send after fixed separators,
// both escaped), then the profile request, whose answer the session spreads over its values,
// then by the answer's status the follow-up request (and panel 3), panel 4, or the home scene at
// once. The login credential, the account identifier and the account code go to the session
// manager, the local player to the registry and the user name to the preferences.
//
// No log line holds the password, its digest, the credential or an address past the service
// base. The routine ends with its owner (a scene change); a request in flight is abandoned.
// Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <string>

namespace OrvexEngine::UI
{
struct InputField;
}

namespace Game
{
// The routine; userNameField gives the account identifier of a two-field answer (its current
// text). Run it as a coroutine of the screen.
ScriptCoroutine AccountWebFlow(std::string userName, std::string password, ScriptRef<OrvexEngine::UI::InputField> userNameField);

// The sign-in and follow-up addresses (the user name and the password escaped).
std::string AccountWebFlowSignInAddress(const std::string& userName, const std::string& password, bool specialAccount);
std::string AccountWebFlowFollowUpAddress(const std::string& userName, const std::string& password, bool specialAccount);

// The routine's message callbacks.
struct AccountWebFlowCallbacks
{
    static bool Reload();
    static bool SignOutAndReload();
    static bool HideAndReload();
    // Stores the sign-out value; in the image scene brings the screen image back first (with the
    // loading overlay unless quiet); then hides the overlay and reloads the entry scene.
    static bool ResetImageAndReload();
    static bool ResetQuietImageAndReload();
};
} // namespace Game
