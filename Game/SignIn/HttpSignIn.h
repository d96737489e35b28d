// HttpSignIn: the sign-in screen of the flow that plays on the newer game-server client. The two
// typed sign-in values go, escaped, into the web service's address; its answer (a query string)
// holds the newer client's user name, password and room key, which go to LoginFlow, which then
// connects and signs in; the next scene follows half a second later. Neither the answer nor the
// address (it holds both typed values) reaches the log.
//
// StartupFormPost posts one numeric field to an address under the session's avatar image base
// when it starts and logs the answer. Main thread.
#pragma once

#include "Game/Network/PendingCalls.h"
#include "Game/Services/LoginFlow.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <map>
#include <string>

namespace OrvexEngine::UI
{
struct InputField;
}

namespace Game
{
// The newer client's web sign-in notice (reply kind 2): nothing of it is read or applied; it has
// a type so that the login flow dispatches it instead of reporting an unknown reply.
class WebSignInReply : public ResponseMessage
{
public:
    explicit WebSignInReply(int32_t number) : ResponseMessage(number) {}
};

struct HttpSignIn : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    // The sign-in address, {0} and {1} the two escaped values; one that is no absolute address
    // lies under the session's web address. Empty: the game's own.
    ScriptRef<ScriptString> addressFormat;
    ScriptRef<ScriptString> firstValue;  // pre-filled into the first field; the typed text after a click
    ScriptRef<ScriptString> secondValue; // likewise for the second field
    ScriptRef<OrvexEngine::UI::InputField> firstInput;
    ScriptRef<OrvexEngine::UI::InputField> secondInput;

    void Awake();
    void Start();
    void OnSignInClicked();
    ScriptCoroutine Prefill();
    ScriptCoroutine SignIn();

    // The address of the two values (each escaped) by the format.
    static std::string SignInAddress(const std::string& format, const std::string& first, const std::string& second);
    // Adds the web sign-in's two reply types (kinds 2 and 3) to the map; a kind already there
    // raises the duplicate-key error (the kinds before it stay added).
    static void RegisterPayloadTypes(std::map<std::string, ReplyType>& types);
};

struct StartupFormPost : OrvexEngine::MonoBehaviour
{
    void Start();
    ScriptCoroutine Post();
};

void RegisterHttpSignInClasses();
} // namespace Game
