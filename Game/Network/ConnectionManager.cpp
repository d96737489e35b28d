/*
 * Owns the game's server client and drives it through creation, connection, sign-in and shutdown.
 * Awake makes the client and may give it a connection left by the previous scene; Update then
 * drains its events each frame, while ConnectAndLogin polls its state between yields. The busy
 * flag admits one such run at a time, and a deadline in fixed-step time bounds its connection,
 * token and sign-in waits. Client creation, kind switches and configuration go through a per-class
 * override table, so derived script classes can replace them. Operations forwarded to the client
 * raise an error before one exists, whereas the state queries just answer false.
 */
#include "Game/Network/ConnectionManager.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/ConnectionHandOver.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/ServerClientAdapter.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Time.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace Game
{
namespace
{
namespace Literals = GameLiterals::Network;

// Used for log text only: a missing value prints as the word null, so it can be told from an empty
// one.
std::string ManagerOptionalText(const std::optional<std::string>& text)
{
    return text ? *text : std::string("null");
}

// Compares byte by byte, so "Anna" equals "ANNA". The sizes must be compared first, because
// std::equal reads as many characters of b as a has. The casts matter too: tolower is undefined
// for negative char values.
bool ManagerSameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// The handler each pre-filled list starts with.
template<class List, class... Args>
void AddNoOpHandler(List& list)
{
    // Only the address matters: each instantiation has its own variable, which gives its handler a
    // distinct key.
    static const char key = 0;
    list.Add(List::Make(nullptr, &key, [](Args...) {}));
}
} // namespace

// A run refused because another is in progress never arms its guard, so its end leaves the other
// run's busy flag alone. The reference is tested as well, since the guard may hold no manager.
ConnectionManager::RunGuard::~RunGuard()
{
    if (armed && manager)
        manager->busy = false;
}

void ConnectionManager::ArmDeadline()
{
    // Fixed time advances in steps. With the fifteen-second wait, arming at 40 sets the deadline
    // to 55; a check at exactly 55 still waits, and the first step beyond it times out.
    deadline = OrvexEngine::Time::get_fixedTime() + Literals::kConnectWaitSeconds;
}

bool ConnectionManager::DeadlinePassed() const
{
    return OrvexEngine::Time::get_fixedTime() > deadline;
}

// Gives up the current wait. The flag is cleared before Disconnect, which raises when there is no
// client, so the manager does not stay busy in that case. The calling coroutine must return right
// after this.
void ConnectionManager::TimeOut()
{
    DebugLine("time-out");
    busy = false;
    Disconnect();
}

// Sets defaults but makes no client; that waits for Awake. The kind starts as the legacy one, so a
// component expecting the newer kind is not current until Awake adopts a connection or the kind is
// changed.
void ConnectionManager::Construct()
{
    kind = kConnectionKindLegacyClient;
    host = std::string(Literals::kDefaultHost);
    port = Literals::kDefaultPort;
    zone = std::string(Literals::kDefaultZone);
    busy = false;
    deadline = 0.0f;
    debug = false;
    AddNoOpHandler<ClientCreatedEvent, ConnectionManager*>(ClientCreated);
    AddNoOpHandler<LegacyObjectResponseEvent, std::shared_ptr<LegacyDataObject>>(LegacyObjectResponse);
    AddNoOpHandler<LegacyJsonResponseEvent, std::shared_ptr<LegacyJsonObject>>(LegacyJsonResponse);
    AddNoOpHandler<LegacyTextResponseEvent, std::string>(LegacyTextResponse);
    AddNoOpHandler<ExtensionResponseEvent, std::string, RoomRef, ParametersRef, int64_t>(ExtensionResponse);
    AddNoOpHandler<ConnectionEvent, bool, std::string>(Connection);
    AddNoOpHandler<ConnectionLostEvent, std::string>(ConnectionLost);
    AddNoOpHandler<LoginResultEvent, bool, std::string, ParametersRef, std::string>(LoginResult);
    AddNoOpHandler<LogoutEvent>(LoggedOut);
    AddNoOpHandler<RoomJoinEvent, bool, std::string, int32_t, int32_t>(RoomJoin);
    AddNoOpHandler<UserEnterRoomEvent, int32_t, std::string, bool>(UserEnterRoom);
    AddNoOpHandler<UserExitRoomEvent, int32_t, std::string, bool>(UserExitRoom);
    AddNoOpHandler<UserCountChangeEvent, int32_t, int32_t, int32_t>(UserCountChange);
    AddNoOpHandler<RoleSwitchAEvent, bool, int32_t, std::string>(RoleSwitchA);
    AddNoOpHandler<RoleSwitchBEvent, bool, int32_t, std::string>(RoleSwitchB);
    AddNoOpHandler<PublicMessageEvent, std::string, std::string, int32_t, std::any>(PublicMessage);
    AddNoOpHandler<PrivateMessageEvent, std::string, std::string, std::any>(PrivateMessage);
}

void ConnectionManager::DebugLine(const std::string& text) const
{
    if (!debug)
        return;
    const std::string line = std::string(Literals::kConnectionManagerName) + ": " + text;
    OrvexEngine::Debug::Log(ScriptStringNew(line.c_str()).Get());
}

ClientInterface& ConnectionManager::RequireClient()
{
    if (!client)
        RaiseNullReferenceError();
    return *client;
}

// The flag is kept even without a client, because the manager's own log lines depend on it too.
void ConnectionManager::SetDebug(bool value)
{
    debug = value;
    if (client)
        client->SetDebug(value);
}

namespace
{
std::unordered_map<const ScriptClass*, ConnectionManagerOverrides>& OverrideTable()
{
    static std::unordered_map<const ScriptClass*, ConnectionManagerOverrides> table;
    return table;
}

// The nearest class's form of one operation (the object's own class first), null for the
// manager's own.
template<class Function>
Function FindOverride(const ScriptClass* klass, Function ConnectionManagerOverrides::*member)
{
    // A class whose entry leaves this member null is passed over and the search goes on upwards.
    // If a class overrides only configure and its parent overrides createClient, a createClient
    // lookup on the child finds the parent's function.
    for (; klass != nullptr; klass = klass->parent)
        if (auto found = OverrideTable().find(klass); found != OverrideTable().end() && found->second.*member != nullptr)
            return found->second.*member;
    return nullptr;
}
} // namespace

void SetConnectionManagerOverrides(const ScriptClass* derived, ConnectionManagerOverrides overrides)
{
    // Replaces the whole entry: members left null here also clear what an earlier call set for
    // this class.
    OverrideTable()[derived] = overrides;
}

// An override that wants the standard behaviour must call BaseCreateClient. Calling CreateClient
// from inside it would find the same override again and recurse without end. The same holds for
// the two operations below.
void ConnectionManager::CreateClient()
{
    if (auto own = FindOverride(GetClass(), &ConnectionManagerOverrides::createClient))
        return own(*this);
    BaseCreateClient();
}

void ConnectionManager::SwitchConnectionKind(int32_t newKind)
{
    if (auto own = FindOverride(GetClass(), &ConnectionManagerOverrides::switchConnectionKind))
        return own(*this, newKind);
    BaseSwitchConnectionKind(newKind);
}

void ConnectionManager::Configure(int32_t newKind, std::optional<std::string> newHost, std::optional<int32_t> newPort, std::optional<std::string> newZone)
{
    if (auto own = FindOverride(GetClass(), &ConnectionManagerOverrides::configure))
        return own(*this, newKind, std::move(newHost), newPort, std::move(newZone));
    BaseConfigure(newKind, std::move(newHost), newPort, std::move(newZone));
}

void ConnectionManager::BaseCreateClient()
{
    DebugLine("creating the client, kind " + std::to_string(kind));
    // The assignment destroys any client held before, so pointers to the old one become invalid
    // here.
    client = std::make_unique<ServerClientAdapter>(this);
    client->Initialize();
    // Raised after Initialize, so that listeners receive a manager whose client has already been
    // through it.
    ClientCreated.Raise(this);
}

void ConnectionManager::BaseSwitchConnectionKind(int32_t newKind)
{
    // Asking for the current kind keeps the client and its connection as they are.
    if (newKind == kind)
        return;
    DebugLine("switching from kind " + std::to_string(kind));
    if (client)
        client->Shutdown();
    // The new kind is stored before the client is made, so a createClient override and the
    // ClientCreated listeners read the new value.
    kind = newKind;
    CreateClient();
}

// The host is replaced even by a missing value, while a missing port or zone keeps the stored one.
// Given host "a" and nothing else, the manager ends with host "a" and its old port and zone. The
// kind switch comes first, so ClientCreated listeners still see the old settings.
void ConnectionManager::BaseConfigure(int32_t newKind, std::optional<std::string> newHost, std::optional<int32_t> newPort, std::optional<std::string> newZone)
{
    SwitchConnectionKind(newKind);
    host = std::move(newHost);
    if (newPort)
        port = *newPort;
    if (newZone)
        zone = std::move(newZone);
}

// Takes its arguments by value because the coroutine frame must own them across yields; references
// could dangle once the caller has gone on. It returns no result: after the run, callers learn the
// outcome from IsConnected and IsLoggedIn or from the events.
ScriptCoroutine ConnectionManager::ConnectAndLogin(int32_t newKind, std::optional<std::string> newHost, std::optional<int32_t> newPort,
                                                   std::optional<std::string> newZone, std::string userName, std::string password, std::any parameters)
{
    RunGuard guard{ ScriptRef<ConnectionManager>(this) };
    ConnectionManager* self = this;
    // Step 1: one run at a time, and only over an initialised client.
    if (self->busy || !self->client || !self->client->IsInitialized())
        co_return;
    self->busy = true;
    guard.armed = true;
    self->DebugLine("connect and login: host " + ManagerOptionalText(newHost) + ", port " + (newPort ? std::to_string(*newPort) : std::string()) + ", zone " +
                    ManagerOptionalText(newZone) + ", user " + userName);

    // Copies, because Configure overwrites the members and the waiting message below must still
    // name the old server.
    const std::optional<std::string> previousHost = self->host;
    const int32_t previousPort = self->port;
    const std::optional<std::string> previousZone = self->zone;
    // A missing port always counts as a change, even though Configure then keeps the old one. A
    // missing host or zone counts as a change unless the stored one is missing too. The kind is
    // not compared, so with equal settings newKind has no effect.
    const bool changed = newHost != previousHost || !newPort || *newPort != previousPort || newZone != previousZone;
    bool loginNeeded = true;
    if (changed)
    {
        // The old connection is closed and seen to be closed before Configure runs, because a kind
        // switch in there shuts the client down and replaces it.
        if (self->IsConnected())
            self->Disconnect();
        ScriptRef<ScriptObject> fixedStep(OrvexEngine::WaitForFixedUpdate::New().Get());
        co_yield fixedStep;
        while (self->IsConnected())
        {
            self->DebugLine("waiting for the disconnection from " + ManagerOptionalText(previousHost) + ":" + std::to_string(previousPort) + ", zone " +
                            ManagerOptionalText(previousZone));
            co_yield ScriptRef<ScriptObject>();
        }
        self->Configure(newKind, newHost, newPort, newZone);
    }
    else
    {
        // With unchanged settings, a user who is already signed in is not signed in again: "anna"
        // requested while "Anna" is signed in gives false. The steps below still check the
        // connection and the session token.
        loginNeeded = !(self->client && ManagerSameTextIgnoringCase(self->client->GetUserName(), userName) && self->client->IsLoggedIn());
    }

    // Built after Configure, so it names the settings now in use, including a port or zone that
    // was kept.
    const std::string where = ManagerOptionalText(self->host) + ":" + std::to_string(self->port) + ", zone " + ManagerOptionalText(self->zone);
    // Step 6.
    if (!newHost || newHost->empty() || !self->client || !self->client->IsInitialized())
    {
        // Reached after any disconnect and Configure above, so a call with changed settings and no
        // host closes the connection, stores the settings and stops here.
        self->busy = false;
        co_return;
    }
    // Step 7.
    {
        ScriptRef<ScriptObject> fixedStep(OrvexEngine::WaitForFixedUpdate::New().Get());
        co_yield fixedStep;
    }
    // An open connection is reused, which happens when the settings did not change.
    if (!self->IsConnected())
        self->Connect();
    {
        // Gives the attempt a fixed step before its state is first read. A client that reports
        // neither connecting nor connected at that point is taken as failed.
        ScriptRef<ScriptObject> fixedStep(OrvexEngine::WaitForFixedUpdate::New().Get());
        co_yield fixedStep;
    }
    // The deadline is armed anew for each of the three waits, so connecting, token and sign-in get
    // fifteen seconds each, about forty-five together, not fifteen for the whole run.
    self->ArmDeadline();
    // Step 8: the connecting wait.
    while (self->IsConnecting())
    {
        self->DebugLine("connecting to " + where);
        if (self->DeadlinePassed())
        {
            self->TimeOut();
            co_return;
        }
        co_yield ScriptRef<ScriptObject>();
    }
    if (!self->IsConnected())
    {
        self->busy = false;
        self->DebugLine("connection failed: " + where);
        co_return;
    }
    self->ArmDeadline();
    // Step 9: the session token.
    for (;;)
    {
        // The client is tested on each pass, since other code may have changed it while the
        // coroutine was suspended. A missing client counts as having no token.
        const std::optional<std::string> token = self->client ? self->client->GetSessionToken() : std::nullopt;
        if (token && !token->empty())
            break;
        self->DebugLine("waiting for the session token");
        // A lost connection ends the run at once instead of letting it wait for the deadline.
        if (!self->IsConnected())
        {
            self->busy = false;
            self->DebugLine("not connected");
            co_return;
        }
        if (self->DeadlinePassed())
        {
            self->TimeOut();
            co_return;
        }
        co_yield ScriptRef<ScriptObject>();
    }
    self->DebugLine("session open: " + where);
    // Step 10: the sign-in.
    if (loginNeeded)
    {
        self->ArmDeadline();
        self->LoginToZone(userName, password, newZone, parameters);
        // Read straight after the call with no yield between, so the client must already report
        // the sign-in as under way. Otherwise the loop is skipped and the IsLoggedIn test below
        // decides the outcome.
        while (self->IsLoggingIn())
        {
            self->DebugLine("signing in");
            if (!self->IsConnected())
            {
                self->busy = false;
                co_return;
            }
            if (self->DeadlinePassed())
            {
                self->TimeOut();
                co_return;
            }
            co_yield ScriptRef<ScriptObject>();
        }
    }
    // Step 11.
    if (!self->IsConnected())
    {
        self->busy = false;
        self->DebugLine("not connected");
        co_return;
    }
    // Tested after the connection, so that the log tells a refused sign-in from a dropped
    // connection.
    if (!self->IsLoggedIn())
    {
        self->busy = false;
        self->DebugLine("login failed");
        co_return;
    }
    self->DebugLine("connected and signed in");
    self->busy = false;
    co_yield ScriptRef<ScriptObject>();
}

void ConnectionManager::Send(const std::shared_ptr<ClientRequest>& request) { RequireClient().Send(request); }

void ConnectionManager::Connect()
{
    DebugLine("connect: " + ManagerOptionalText(host) + ":" + std::to_string(port) + ", zone " + ManagerOptionalText(zone));
    RequireClient().Connect();
}

void ConnectionManager::Disconnect()
{
    DebugLine("disconnect: " + ManagerOptionalText(host) + ":" + std::to_string(port) + ", zone " + ManagerOptionalText(zone));
    RequireClient().Disconnect();
}

void ConnectionManager::Login(const std::string& userName, const std::string& password)
{
    DebugLine("login: user " + userName);
    RequireClient().Login(userName, password);
}

void ConnectionManager::LoginToZone(const std::string& userName, const std::string& password, std::optional<std::string> loginZone, const std::any& parameters)
{
    // The manager's zone can be missing as well, in which case the client receives no zone.
    if (!loginZone)
        loginZone = zone;
    DebugLine("login: user " + userName + ", zone " + ManagerOptionalText(loginZone));
    RequireClient().LoginToZone(userName, password, loginZone, parameters);
}

void ConnectionManager::Logout() { RequireClient().Logout(); }
void ConnectionManager::JoinRoom(const std::string& roomName) { RequireClient().JoinRoom(roomName); }
void ConnectionManager::JoinRoom(const std::string& roomName, const std::string& password) { RequireClient().JoinRoom(roomName, password); }
void ConnectionManager::JoinRoom(const std::string& roomName, const std::string& password, bool spectator)
{
    RequireClient().JoinRoom(roomName, password, spectator);
}
void ConnectionManager::JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second)
{
    RequireClient().JoinRoom(roomName, password, spectator, second);
}
void ConnectionManager::JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave)
{
    RequireClient().JoinRoom(roomName, password, spectator, second, roomToLeave);
}
void ConnectionManager::LeaveRoom(int32_t roomId) { RequireClient().LeaveRoom(roomId); }
int32_t ConnectionManager::GetRoomId() { return RequireClient().GetRoomId(); }
std::string ConnectionManager::GetRoomName() { return RequireClient().GetRoomName(); }
std::string ConnectionManager::GetUserName() { return RequireClient().GetUserName(); }

// These queries test the pointer first, so they can be polled at any time, even before Awake has
// made the client.
bool ConnectionManager::IsInitialized() { return client && client->IsInitialized(); }
bool ConnectionManager::IsConnected() { return client && client->IsConnected(); }
bool ConnectionManager::IsConnecting() { return client && client->IsConnecting(); }
bool ConnectionManager::IsJoiningRoom() { return client && client->IsJoiningRoom(); }
bool ConnectionManager::IsLoggingIn() { return client && client->IsLoggingIn(); }
bool ConnectionManager::IsLoggedIn() { return client && client->IsLoggedIn(); }

std::string ConnectionManager::GetSessionToken()
{
    // No client and no token both give the empty text, so callers cannot tell the two apart.
    return client ? client->GetSessionToken().value_or(std::string()) : std::string();
}

std::string ConnectionManager::GetClientVersion()
{
    return client ? client->GetVersion() : std::string(Literals::kNoClientVersion);
}

void ConnectionManager::Awake()
{
    busy = false;
    deadline = 0.0f;
    // Must come before the hand-over check, which needs an adapter to receive the waiting
    // connection.
    CreateClient();
    // A scene entered over a connection the previous scene opened plays on it.
    if (ConnectionHandOver::Waiting() != nullptr)
    {
        // A createClient override may have made another type of client. The cast then gives null
        // and the waiting connection stays in its slot, as Take is called only inside this branch.
        if (auto* adapter = dynamic_cast<ServerClientAdapter*>(client.get()))
        {
            // Set directly, because SwitchConnectionKind would shut down the client just made and
            // create another. It precedes Adopt, so code run from there reads the new kind.
            kind = kConnectionKindServerClient;
            adapter->Adopt(ConnectionHandOver::Take());
        }
    }
    // Keeps frames running while the application is out of focus, so Update goes on draining the
    // client's events.
    OrvexEngine::Application::set_runInBackground(true);
}

void ConnectionManager::Update()
{
    if (client && client->IsInitialized())
        client->ProcessEvents();
}

void ConnectionManager::Teardown()
{
    // Without an initialised client this returns before the coroutines are stopped as well.
    if (!client || !client->IsInitialized())
        return;
    DebugLine("teardown, kind " + std::to_string(kind));
    // Shutdown does not release the object: the manager still owns the client until it is replaced
    // or the manager itself is destroyed.
    client->Shutdown();
    // A running connect-and-login ends here; its guard clears busy.
    StopAllCoroutines();
}

void RegisterConnectionManagerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Other registrations call this function too; returning here keeps the methods from being
    // added a second time.
    if (ScriptClassFromName(image, "", "ConnectionManager") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<ConnectionManager>(image, "", "ConnectionManager", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<ConnectionManager, &ConnectionManager::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<ConnectionManager, &ConnectionManager::Awake>(klass, "Awake");
    ScriptAddVoidMethod<ConnectionManager, &ConnectionManager::Update>(klass, "Update");
    ScriptAddVoidMethod<ConnectionManager, &ConnectionManager::Teardown>(klass, "OnDestroy");
}
} // namespace Game
