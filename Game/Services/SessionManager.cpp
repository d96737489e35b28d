#include "Game/Services/SessionManager.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <any>

namespace Game
{
namespace
{
SessionManager::StartValues s_StartValues = nullptr;
} // namespace

void SessionManager::Construct()
{
    // The client is made by the start hook, with the debug switch the scene gave.
    debug = true;
    // No host and an empty zone until the program's start, a version answer or a connect
    // routine writes them.
    host.clear();
    Port = GameLiterals::Network::kDefaultPort;
    Zone.clear();
    ExtensionName = GameLiterals::Network::kLegacyExtensionName;
    Connected = false;
    Reconnecting = false;
    LoggedIn = false;
    signInAwaitingRoomList = false;
    keepAliveStarts = 0;
    versionCheckPending = true;
    webNumber = 0;
    webAmount = 0.0;
    pollFlag = false;
    showPing = false;
    initialised = false;
    commandFlag = false;
    InitBaseUrl();
    if (s_StartValues != nullptr)
        s_StartValues(*this);
}

SessionManager::StartValues SessionManager::SetStartValues(StartValues give)
{
    const StartValues before = s_StartValues;
    s_StartValues = give;
    return before;
}

LegacyServerClient& SessionManager::GetClient()
{
    if (!client)
        RaiseNullReferenceError();
    return *client;
}

void SessionManager::OnConnection(bool success, const std::string& error)
{
    if (!success)
    {
        // The routine that asked for the connection sees Connected stay false; the log says why.
        OrvexEngine::Debug::LogError(ScriptStringNew((std::string(GameLiterals::Services::kConnectFailedLine) + error).c_str()).Get());
        return;
    }
    OrvexEngine::Debug::Log(ScriptStringNew(GameLiterals::Services::kConnectedLine).Get());
    GetInstance()->Connected = true;
    // The server's token comes back as its own event; every keep-alive carries it.
    GetClient().SendTokenRequest();
}

void SessionManager::OnTokenReceived(const std::string& token) { serverToken = token; }

void SessionManager::SubscribeClientHandlers()
{
    LegacyEventHandlers& handlers = GetClient().Handlers();
    handlerTokens.connection = handlers.ConnectionResult().Add([this](bool success, const std::string& error) { OnConnection(success, error); });
    handlerTokens.connectionLost = handlers.ConnectionLost().Add([this] { OnConnectionLost(); });
    handlerTokens.token = handlers.Token().Add([this](const std::string& token) { OnTokenReceived(token); });
    handlerTokens.extensionResponse =
        handlers.ExtensionResponse().Add([this](const std::any& data, const std::string& format) { OnExtensionResponse(data, format); });
    // The signed-in flag the join flows wait on. The client asks for the room list when its
    // sign-in is accepted and joins no room before that list has come: the session counts as
    // signed in once the list after the sign-in is in.
    handlerTokens.signIn = handlers.SignInResult().Add([this](bool success, const std::string&, const std::string&) {
        signInAwaitingRoomList = success;
        if (!success)
            LoggedIn = false;
    });
    handlerTokens.roomList = handlers.RoomList().Add([this](const LegacyRoomTablePtr&) {
        if (signInAwaitingRoomList)
            LoggedIn = true;
        signInAwaitingRoomList = false;
    });
    handlerTokens.signedOut = handlers.SignedOut().Add([this] {
        LoggedIn = false;
        signInAwaitingRoomList = false;
    });
}

void SessionManager::UnsubscribeClientHandlers()
{
    LegacyEventHandlers& handlers = GetClient().Handlers();
    handlers.ConnectionResult().Remove(handlerTokens.connection);
    handlers.ConnectionLost().Remove(handlerTokens.connectionLost);
    handlers.Token().Remove(handlerTokens.token);
    handlers.ExtensionResponse().Remove(handlerTokens.extensionResponse);
    handlers.SignInResult().Remove(handlerTokens.signIn);
    handlers.RoomList().Remove(handlerTokens.roomList);
    handlers.SignedOut().Remove(handlerTokens.signedOut);
    handlerTokens = {};
}

void SessionManager::OnExtensionResponse(const std::any& data, const std::string& format)
{
    // The session itself acts on no reply: the screens that wait for one hold their own
    // handlers. Holding this one keeps the client from reporting every reply as unheard.
    if (format != LegacyLiterals::kXmlFormat)
        return;
    const auto* object = std::any_cast<LegacyDataObjectPtr>(&data);
    if (object == nullptr || !*object)
        return;
    const std::string* command = (*object)->GetString(LegacyKey(std::string(GameLiterals::Server::kReplyCommandKey)));
    (void)(command != nullptr && *command == GameLiterals::Services::kKeepAliveCommand1);
}

void SessionManager::SetClientMaker(ClientMaker maker) { s_ClientMaker = std::move(maker); }

void SessionManager::InitClient()
{
    // The game never lets the screen dim while it runs.
    OrvexEngine::Screen::set_sleepTimeout(-1);
    if (initialised)
        return;
    try
    {
        client = s_ClientMaker ? s_ClientMaker(debug) : std::make_unique<LegacyServerClient>(debug);
        // Events wait in the client's queue until PumpEvents delivers them on the main thread.
        // The HTTP tunnel fallback keeps its default: a game server whose socket refuses the
        // session is tried through its HTTP port before the connection counts as failed.
        client->QueueEvents = true;
    }
    catch (const std::exception& error)
    {
        OrvexEngine::Debug::LogError(ScriptStringNew(error.what()).Get());
    }
    // Without a client there is nothing to subscribe to; the start still completes, so the ping
    // display runs and a later step that needs the client fails as a null reference.
    if (client)
        SubscribeClientHandlers();
    initialised = true;
    if (showPing)
        ShowPing();
}

void SessionManager::PumpEvents()
{
    if (initialised)
        GetClient().ProcessEvents();
}

void SessionManager::Shutdown()
{
    // A session whose client could not be made subscribed nothing: its network events still let
    // go before the missing client's disconnect fails.
    if (client)
        UnsubscribeClientHandlers();
    // The network events hold handlers on this session's client: they let go of it before the
    // client disconnects and goes with the session.
    NetworkEvents::GetInstance()->Reset();
    GetClient().Disconnect();
}

void SessionManager::ConnectClient()
{
    GetClient().Connect(host, Port);
}

void SessionManager::StartKeepAlive()
{
    // Every timed call of the session stops here, a running poll schedule among them: the
    // keep-alive cycle starts afresh on its own.
    CancelInvoke();
    ScriptRef<ScriptString> name = ScriptStringNew("SendKeepAlive");
    ++keepAliveStarts;
    InvokeRepeating(name.Get(), 0.0f, 60.0f);
}

void SessionManager::SendKeepAlive()
{
    // The command travels twice: as the message's command and inside its parameters.
    for (const char* command : {GameLiterals::Services::kKeepAliveCommand1, GameLiterals::Services::kKeepAliveCommand2})
    {
        LegacyTable params;
        params.emplace_back(LegacyKey(std::string(GameLiterals::Network::kKeyCommand)), LegacyValue(std::string(command)));
        params.emplace_back(LegacyKey(std::string(GameLiterals::Network::kLegacyTokenKey)), LegacyValue(serverToken));
        GetClient().SendExtensionMessage(ExtensionName, command, params, LegacyLiterals::kXmlFormat, -1);
    }
}

void RegisterSessionManagerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "SessionManager") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<SessionManager>(image, "", "SessionManager", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<SessionManager, &SessionManager::Construct>(klass, ".ctor");
    // The start hook runs as the manager wakes: a screen that makes the session (the getter adds
    // it) reaches its client in the same step.
    ScriptAddVoidMethod<SessionManager, &SessionManager::InitClient>(klass, "Awake");
    ScriptAddVoidMethod<SessionManager, &SessionManager::PumpEvents>(klass, "Update");
    ScriptAddVoidMethod<SessionManager, &SessionManager::Shutdown>(klass, "OnDestroy");
    ScriptAddVoidMethod<SessionManager, &SessionManager::SendKeepAlive>(klass, "SendKeepAlive");
    ScriptAddVoidMethod<SessionManager, &SessionManager::Poll>(klass, "Poll");
    ScriptAddField(klass, "debug", ScriptTypeOf(ScriptGetCorlibClasses().boolean), kScriptFieldPublic, ScriptFieldOffset(&SessionManager::debug));
    ScriptAddField(klass, "showPing", ScriptTypeOf(ScriptGetCorlibClasses().boolean), kScriptFieldPublic, ScriptFieldOffset(&SessionManager::showPing));
    AddPersistentSingletonMessages<SessionManager>(klass);
}
} // namespace Game
