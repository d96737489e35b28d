// ServerSwitcher: moves the player to another game server on request. It sits beside a
// SwitchRequestSource; a request for its connection kind (the newer client) connects and signs in
// to the named server with the local player's name and the stored credential, sends the switch
// command with the request's number and, when the reply's error flag is false, loads the table
// scene. While signed in it sends the keep-alive every 60 seconds. Main thread.
#pragma once

#include "Game/Network/ConnectedBehaviour.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <optional>
#include <string>

namespace Game
{
// The server a switch request names.
struct SwitchTarget : ScriptObject
{
    ScriptRef<ScriptString> host;
    int32_t port;
    int32_t kind; // ConnectionKind
};

// A switch request: a number, a text and a second number (unused by the switcher), the target.
struct SwitchRequest : ScriptObject
{
    int32_t number;
    ScriptRef<ScriptString> text;
    int32_t second;
    ScriptRef<SwitchTarget> target;

    static ScriptRef<SwitchRequest> New(int32_t number, const std::string& host, int32_t port, int32_t kind);
};

using SwitchRequestedEvent = OrvexEngine::OrvexEvent<ScriptObject*>;

// The component that raises switch requests (a screen's buttons call Raise).
struct SwitchRequestSource : OrvexEngine::MonoBehaviour
{
    ScriptRef<SwitchRequestedEvent> requested; // created

    void Construct();
    void Raise(ScriptObject* request);
};

struct ServerSwitcher : ConnectedBehaviour
{
    // ---- Fields, in declaration order (after ConnectedBehaviour's) ----
    ScriptRef<SwitchRequestSource> source;
    ScriptRef<ScriptString> zone; // a scene value
    bool pending;
    bool succeeded;
    ScriptRef<OrvexEngine::Coroutine> routine; // the running switch, stopped by the next request

    void Construct();
    void Start();     // set-up
    void OnDestroy(); // tear-down, then ConnectedBehaviour's

    void OnSwitchRequested(ScriptObject* request);
    void SendKeepAlive();
    void OnLoginResult(bool success);
    void OnConnectionLost();
    void OnExtensionResponse(const std::string& command, const ParametersRef& parameters);
    void OnConnectFailed();
    void OnLoginFailed();

    ScriptCoroutine Switch(std::string host, int32_t port, std::string userZone, std::string userName, std::string credential, int32_t number);

    static void SubscribeHook(ConnectedBehaviour& self, ConnectionManager& manager);
    static void UnsubscribeHook(ConnectedBehaviour& self, ConnectionManager& manager);

private:
    void Fail(const char* line, const char* message, bool withCallback);
    bool Debugging() const;
};

void RegisterServerSwitcherClasses();
ScriptClass* SwitchRequestClass();
} // namespace Game
