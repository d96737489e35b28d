/*
 * Runs the game's session on the server client: connecting, signing in, sending commands and
 * handing replies on. Connect makes a client with the flow's listeners on it; Update drains its
 * queued events each frame, and those reach the On handlers, where a successful connection leads
 * to Login and an extension reply to Dispatch. A client can be dropped from inside its own drain,
 * so it is moved to m_Dropped rather than destroyed at once, and m_Draining tells Reset whether
 * such a drain is running. Calls that wait for a reply are aged and removed in TickRequests, after
 * the drain.
 */
#include "Game/Services/LoginFlow.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/ServerEventParams.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerEvent.h"

namespace Game
{
namespace
{
namespace LoginLiterals = GameLiterals::Services;
namespace EventType = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;

// Replaces the first {0} and then the first {1}; an argument without its placeholder is left out.
// Fill("{0} in {1}", "ann", "east") gives "ann in east".
std::string Fill(std::string format, const std::string& first, const std::string& second = std::string())
{
    if (const auto at = format.find("{0}"); at != std::string::npos)
        format.replace(at, 3, first);
    if (const auto at = format.find("{1}"); at != std::string::npos)
        format.replace(at, 3, second);
    return format;
}

void Line(const std::string& text) { OrvexEngine::Debug::Log(ScriptStringNew(text.c_str()).Get()); }
void ErrorLine(const std::string& text) { OrvexEngine::Debug::LogError(ScriptStringNew(text.c_str()).Get()); }

// The room handlers are class-wide: one key each for their listeners.
const char kRoomJoinKey = 0;
// Only the addresses of the two keys matter: both hold 0, but as separate objects they have
// different addresses, so the two handlers' listeners stay distinct.
const char kRoomJoinErrorKey = 0;

ServerEventListener RoomJoinListener() { return ServerEventListener(nullptr, &kRoomJoinKey, &LoginFlow::OnRoomJoin); }
ServerEventListener RoomJoinErrorListener() { return ServerEventListener(nullptr, &kRoomJoinErrorKey, &LoginFlow::OnRoomJoinError); }

// The listeners Reset removes: every one but the extension response's.
struct Listener
{
    const char* type;
    ServerEventListener listener;
};
std::vector<Listener> SessionListeners(LoginFlow* flow)
{
    return {
        { EventType::kConnection, ServerEventListener::Of<&LoginFlow::OnConnection>(flow) },
        { EventType::kConnectionLost, ServerEventListener::Of<&LoginFlow::OnConnectionLost>(flow) },
        { EventType::kSignIn, ServerEventListener::Of<&LoginFlow::OnLogin>(flow) },
        { EventType::kSignInError, ServerEventListener::Of<&LoginFlow::OnLoginError>(flow) },
        { EventType::kSignOut, ServerEventListener::Of<&LoginFlow::OnLogout>(flow) },
        { EventType::kRoomJoined, RoomJoinListener() },
        { EventType::kRoomJoinError, RoomJoinErrorListener() },
    };
}
// The flow's listeners on a client it owns: the session's and the extension response's.
void AddFlowListeners(LoginFlow* flow, ServerClientFacade& client)
{
    for (const Listener& entry : SessionListeners(flow))
        client.AddEventListener(entry.type, entry.listener);
    client.AddEventListener(EventType::kExtensionResponse, ServerEventListener::Of<&LoginFlow::OnExtensionResponse>(flow));
}
// A connected client disconnects; one still connecting has its connection aborted (the
// client's own disconnect refuses a link that is not up yet).
void CloseConnection(ServerClientFacade& client)
{
    if (client.IsConnected())
        client.Disconnect();
    else if (client.IsConnecting())
        client.AbortConnection();
}
} // namespace

void LoginFlow::Update()
{
    // Clients dropped inside their own event drain go now, outside it.
    m_Dropped.clear();
    if (facade == nullptr)
        return;
    // While this is set, a Reset from one of the handlers neither enters ProcessEvents a second
    // time nor destroys the client whose events are being handled.
    m_Draining = true;
    try
    {
        facade->ProcessEvents();
    }
    catch (...)
    {
        m_Draining = false;
        throw;
    }
    m_Draining = false;
    // Runs after the drain, so a call answered in this frame is already completed and is removed
    // instead of being aged.
    TickRequests(OrvexEngine::Time::get_deltaTime());
}

void LoginFlow::OnDestroy()
{
    Shutdown();
    if (!m_Draining)
        m_Dropped.clear();
    ClearInstance();
}

void LoginFlow::Connect()
{
    // Connect may be called from a handler of the old client, so that client is kept alive until
    // the next Update instead of being destroyed by the assignment below.
    if (client)
        m_Dropped.push_back(std::move(client));
    client = std::make_unique<ServerClientFacade>();
    facade = client.get();
    AddFlowListeners(this, *client);
    auto settings = std::make_shared<ClientSettings>();
    settings->SetHost(host);
    settings->SetPort(port);
    settings->SetRealm(zone);
    settings->SetDebug(true);
    client->Connect(settings);
}

void LoginFlow::Adopt(std::unique_ptr<ServerClientFacade> adopted)
{
    if (!adopted)
        return;
    if (client)
        m_Dropped.push_back(std::move(client));
    client = std::move(adopted);
    client->RemoveAllEventListeners();
    facade = client.get();
    AddFlowListeners(this, *client);
    // An adopted client may have signed in under its previous owner, whose sign-in event this flow
    // did not hear, so the state is read from the client: connected and with a user means signed
    // in.
    loggedIn = client->IsConnected() && client->GetMySelf() != nullptr;
}

void LoginFlow::Login()
{
    if (facade == nullptr)
        RaiseNullReferenceError();
    SignInRequest request(userName, password, zone);
    facade->Send(request);
}

void LoginFlow::Reset()
{
    // Emptied before the drain below, so a reply still queued can reach a waiting call but no
    // longer starts a registered reply type.
    replyTypes.clear();
    if (client)
    {
        // Events already queued are handled now (unless this runs inside the drain itself).
        if (!m_Draining)
        {
            m_Draining = true;
            try
            {
                client->ProcessEvents();
            }
            catch (...)
            {
                LogCurrentFailure();
            }
            m_Draining = false;
        }
        // Tested again because the drain can run Reset itself: a queued connection loss calls it
        // through OnConnectionLost, and the client has then already moved to m_Dropped.
        if (client)
        {
            // The listeners come off before the connection is closed, so an event raised by the
            // close cannot reach OnConnectionLost and start Reset again.
            for (const Listener& entry : SessionListeners(this))
                client->RemoveEventListener(entry.type, entry.listener);
            // Nothing reads a dropped client again: its connection is closed, not left open.
            CloseConnection(*client);
            m_Dropped.push_back(std::move(client));
        }
    }
    // A facade the flow does not own is only forgotten here; its connection and listeners stay as
    // they are.
    facade = nullptr;
    loggedIn = false;
    if (!m_Draining)
        m_Dropped.clear();
}

void LoginFlow::Disconnect()
{
    if (facade != nullptr)
        CloseConnection(*facade);
}

void LoginFlow::TickRequests(float seconds)
{
    // Names are collected first and erased afterwards, because erasing an entry inside the range
    // loop would invalidate the loop's iterator.
    std::vector<std::string> finished;
    for (auto& [name, call] : pendingCalls)
    {
        // Checked before the time is counted, so a call whose time runs out in the last loop is
        // removed on the next frame.
        if (!call || !call->Request || call->IsExpired() || call->State == PendingCall::kCompleted)
            finished.push_back(name);
        else if (call->State == PendingCall::kFailed)
        {
            call->Fail(); // does nothing more in that state
            finished.push_back(name);
        }
    }
    for (const std::string& name : finished)
        pendingCalls.erase(name);
    for (auto& [name, call] : pendingCalls)
        call->Tick(seconds);
}

void LoginFlow::RegisterPendingCall(const std::shared_ptr<PendingCall>& call)
{
    if (!call || !call->Request)
        return;
    pendingCalls.emplace(RequestKindName(call->Request->GetRequestKind()), call);
}

bool LoginFlow::SendPayload(const std::string& name, RequestMessage& payload, RoomPtr room)
{
    if (facade == nullptr)
        RaiseNullReferenceError();
    if (!facade->IsConnected())
        return false;
    Line(Fill(LoginLiterals::kLoginCommandFormat, name, payload.GetParameters()->GetDump(false)));
    ExtensionCommandRequest request(name, payload.GetParameters(), std::move(room));
    facade->Send(request);
    return true;
}

bool LoginFlow::SendCommand(TableCommand command, RequestMessage& payload, RoomPtr room)
{
    return SendPayload(TableCommandName(command), payload, std::move(room));
}

bool LoginFlow::SendNamedCommand(const std::string& name, RequestMessage& payload)
{
    if (facade == nullptr)
        RaiseNullReferenceError();
    if (!facade->IsConnected())
        return false;
    RoomPtr room = facade->GetLastJoinedRoom();
    Line(std::string(LoginLiterals::kLoginNamedCommandRoom) + (room ? room->Name() : std::string()));
    // With no room joined, room is null: the line above shows an empty name, and the null goes on
    // as the request's room.
    return SendPayload(name, payload, room);
}

void LoginFlow::Dispatch(const std::string& command, const TypedObjectRef& data)
{
    try
    {
        if (auto pending = pendingCalls.find(command); pending != pendingCalls.end())
        {
            try
            {
                if (pending->second)
                    pending->second->Complete(data);
            }
            catch (...)
            {
                ErrorLine(Fill(LoginLiterals::kLoginDeliverFailedFormat, command));
                LogCurrentFailure();
            }
            // A command with a pending entry ends here, even when the callback threw or the entry
            // was null, so a reply type registered for the same command does not run as well.
            return;
        }
        auto registered = replyTypes.find(command);
        if (registered == replyTypes.end())
            return;
        // A copy, so the maker in use outlives its table entry if something it runs calls Reset,
        // which empties replyTypes.
        const ReplyType type = registered->second;
        std::unique_ptr<ResponseMessage> reply;
        try
        {
            if (!type.make)
                RaiseNullReferenceError();
            reply = type.make(type.typeHash);
            if (!reply)
                RaiseNullReferenceError();
            reply->ReadFields(data);
        }
        catch (...)
        {
            ErrorLine(Fill(LoginLiterals::kLoginReplyReadFailedFormat, command));
            LogCurrentFailure();
            return;
        }
        try
        {
            reply->Handle();
        }
        catch (...)
        {
            ErrorLine(Fill(LoginLiterals::kLoginReplyHandleFailedFormat, command));
            LogCurrentFailure();
        }
    }
    catch (...)
    {
        ErrorLine(LoginLiterals::kLoginDispatchFailed);
        LogCurrentFailure();
    }
}

void LoginFlow::OnConnection(ServerEvent& event)
{
    if (EventParam<bool>(event, EventKey::kSuccess))
    {
        Line(LoginLiterals::kLoginConnected);
        Line(Fill(LoginLiterals::kLoginSigningInFormat, userName, zone));
        Login();
        return;
    }
    Line(LoginLiterals::kLoginConnectFailed);
    // Reset runs inside the client's drain here, so the client is closed now and destroyed later;
    // a new Connect is needed to try again.
    Reset();
}

void LoginFlow::OnConnectionLost(ServerEvent& event)
{
    Line(LoginLiterals::kLoginConnectionLost + EventText(event, EventKey::kReason));
    Reset();
}

void LoginFlow::OnLogin(ServerEvent& event)
{
    (void)EventParam<TypedObjectRef>(event, EventKey::kData);
    auto user = EventParam<std::shared_ptr<ServerUser>>(event, EventKey::kUser);
    if (!user)
        return;
    Line(Fill(LoginLiterals::kLoginSignedInFormat, user->Name()));
    loggedIn = true;
}

void LoginFlow::OnLoginError(ServerEvent& event)
{
    ErrorLine(LoginLiterals::kLoginSignInError + EventText(event, EventKey::kErrorMessage));
    // The client and its connection are kept, unlike after a lost connection, so Login can be
    // called again on them.
    loggedIn = false;
}

void LoginFlow::OnLogout(ServerEvent&)
{
    ErrorLine(LoginLiterals::kLoginSignedOut);
    loggedIn = false;
}

void LoginFlow::OnExtensionResponse(ServerEvent& event)
{
    Dispatch(EventText(event, EventKey::kCommand), EventParam<TypedObjectRef>(event, EventKey::kParameters));
}

void LoginFlow::OnRoomJoin(ServerEvent& event)
{
    auto room = EventParam<RoomPtr>(event, EventKey::kRoom);
    Line(LoginLiterals::kLoginRoomJoined + (room ? room->Name() : std::string()));
    // The any holds a RoomPtr, and any_cast needs exactly that type to read it. The notification
    // goes out with a null room too.
    NetworkEvents::GetInstance()->Notify(std::any(room));
}

void LoginFlow::OnRoomJoinError(ServerEvent& event)
{
    ErrorLine(LoginLiterals::kLoginRoomJoinError + EventText(event, EventKey::kErrorMessage));
}

void RegisterLoginFlowClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A second call finds the class and returns, so its methods are not added twice.
    if (ScriptClassFromName(image, "", "LoginFlow") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<LoginFlow>(image, "", "LoginFlow", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<LoginFlow, &LoginFlow::Awake>(klass, "Awake");
    ScriptAddVoidMethod<LoginFlow, &LoginFlow::Update>(klass, "Update");
    ScriptAddVoidMethod<LoginFlow, &LoginFlow::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<LoginFlow, &LoginFlow::Connect>(klass, "Connect");
    ScriptAddVoidMethod<LoginFlow, &LoginFlow::Login>(klass, "Login");
    ScriptAddVoidMethod<LoginFlow, &LoginFlow::Disconnect>(klass, "Disconnect");
}
} // namespace Game
