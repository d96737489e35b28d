/*
 * Turns a manager's events into log lines and drives a short scripted exchange: log in, then send
 * one request. OnEnable subscribes handlers on the watched manager, and OnDisable removes them by
 * rebuilding the same target and key pairs, so the two lists must stay in step. The legacy monitor
 * logs in when a session token arrives, the server monitor from its connection event. A login
 * result then leads to OnLoginResult, which sends the request on success. Both share the
 * credentials reader and the log helpers, and the registration at the end makes them known to the
 * script runtime.
 */
#include "Game/Network/ConnectionMonitors.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/LegacyClientAdapter.h"
#include "Game/Network/TypedDataHelpers.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"


#include <cstdlib>
#include <initializer_list>

namespace Game
{
// The environment is read on each call, so a changed variable takes effect at the next login
// without a restart.
MonitorCredentials ReadMonitorCredentials()
{
    MonitorCredentials credentials{ GameLiterals::Network::kMonitorUserName, std::string() };
    // A variable that is set but empty keeps the default name, so the user name is replaced only
    // by real text.
    if (const char* user = std::getenv(GameLiterals::Network::kMonitorUserVariable); user != nullptr && user[0] != '\0')
        credentials.userName = user;
    // No length test is needed here: an unset and an empty variable both leave the password empty.
    if (const char* password = std::getenv(GameLiterals::Network::kMonitorPasswordVariable); password != nullptr)
        credentials.password = password;
    return credentials;
}

namespace
{
namespace Literals = GameLiterals::Network;

// One key per handler: the handlers are told apart by target and key when removed.
struct HandlerKeys
{
    // Only the addresses of these members are used, never their values. Each member has its own
    // address, which is what makes it a distinct key; a new event needs a new member here.
    char connection, connectionLost, login, token, roomJoin, json, object, text, extension;
};
// Handlers are removed by these addresses, so the objects must outlive every subscription; at
// namespace scope they last as long as the program.
const HandlerKeys kLegacyKeys{};
const HandlerKeys kServerKeys{};

std::string Flag(bool value) { return value ? "True" : "False"; }

// Joins the values with the separator and puts the prefix straight in front. With prefix "P",
// separator "|" and values "True", "", "x" the line is "PTrue||x": an empty value keeps its place,
// so positions in a line stay fixed.
void LogValues(const char* prefix, std::initializer_list<std::string> values)
{
    std::string line = prefix;
    // A flag rather than a test for an empty line: the prefix is already in the line, and the
    // first value may itself be empty.
    bool first = true;
    for (const std::string& value : values)
    {
        if (!first)
            line += Literals::kMonitorValueSeparator;
        line += value;
        first = false;
    }
    OrvexEngine::Debug::Log(ScriptStringNew(line.c_str()).Get());
}

// A null object becomes empty text, so the response is still logged, with an empty value.
std::string JsonText(const std::shared_ptr<LegacyJsonObject>& value)
{
    if (!value)
        return std::string();
    return JsonValueToText(*value);
}

// A script reference can be non-null while its native object is already destroyed, so both are
// tested. The null test must come first because the second call goes through the reference.
bool ManagerAlive(const ScriptRef<ConnectionManager>& manager)
{
    return manager.Get() != nullptr && manager->IsNativeObjectAlive();
}
} // namespace

// ---- LegacyClientMonitor ----

void LegacyClientMonitor::Construct()
{
    Note = ScriptStringNew("");
}

// Tests the reference only, not the native object as ManagerAlive does. OnDisable can therefore
// still reach the event lists of a manager whose native object is gone.
ConnectionManager& LegacyClientMonitor::RequireManager()
{
    if (WatchedManager.Get() == nullptr)
        RaiseNullReferenceError();
    return *WatchedManager.Get();
}

// With no live manager this returns without subscribing and leaves the component enabled. The kind
// is tested before the first Add, so a mismatched monitor never holds a handler.
void LegacyClientMonitor::OnEnable()
{
    if (!ManagerAlive(WatchedManager))
        return;
    ConnectionManager& m = *WatchedManager.Get();
    if (m.GetConnectionKind() != kConnectionKindLegacyClient)
    {
        set_enabled(false);
        return;
    }
    const HandlerKeys& k = kLegacyKeys;
    // The handlers belong to this component by target, and several capture it, so each Add needs
    // its Remove in OnDisable with the same event and key.
    m.Connection.Add(ConnectionEvent::Make(this, &k.connection, [](bool success, std::string error) {
        LogValues(Literals::kMonitorConnectionLine, { Flag(success), error });
    }));
    // Logging is left to OnLoginResult, because CheckSignInReply calls it too and both routes must
    // give the same line. Missing data becomes empty text.
    m.LoginResult.Add(LoginResultEvent::Make(this, &k.login, [this](bool success, std::string user, ParametersRef data, std::string error) {
        OnLoginResult(success, user, data ? data->GetDump(false) : std::string(), error);
    }));
    // The login waits for the token event here; the connection handler above only logs.
    m.SessionToken.Add(SessionTokenEvent::Make(this, &k.token, [this](std::string token) {
        LogValues(Literals::kMonitorTokenLine, { token });
        const MonitorCredentials credentials = ReadMonitorCredentials();
        RequireManager().Login(credentials.userName, credentials.password);
    }));
    m.RoomJoin.Add(RoomJoinEvent::Make(this, &k.roomJoin, [](bool success, std::string error, int32_t code, int32_t room) {
        LogValues(Literals::kMonitorRoomJoinLine, { Flag(success), error, std::to_string(code), std::to_string(room) });
    }));
    m.LegacyJsonResponse.Add(LegacyJsonResponseEvent::Make(this, &k.json, [](std::shared_ptr<LegacyJsonObject> value) {
        LogValues(Literals::kMonitorJsonLine, { JsonText(value) });
    }));
    // The reply is logged before it is checked, so its line precedes the login line that the check
    // may add.
    m.LegacyObjectResponse.Add(LegacyObjectResponseEvent::Make(this, &k.object, [this](std::shared_ptr<LegacyDataObject> reply) {
        LogValues(Literals::kMonitorObjectLine, { TypedDataHelpers::PrintLegacyObject(reply.get(), 0) });
        CheckSignInReply(reply);
    }));
    m.LegacyTextResponse.Add(LegacyTextResponseEvent::Make(this, &k.text, [](std::string text) {
        LogValues(Literals::kMonitorTextLine, { text });
    }));
}

// Removal matches on target and key, so the handlers are rebuilt with a null callable. A key that
// differs from the one used in OnEnable would leave its handler subscribed.
void LegacyClientMonitor::OnDisable()
{
    ConnectionManager& m = RequireManager();
    const HandlerKeys& k = kLegacyKeys;
    m.Connection.Remove(ConnectionEvent::Make(this, &k.connection, nullptr));
    m.LoginResult.Remove(LoginResultEvent::Make(this, &k.login, nullptr));
    m.SessionToken.Remove(SessionTokenEvent::Make(this, &k.token, nullptr));
    m.RoomJoin.Remove(RoomJoinEvent::Make(this, &k.roomJoin, nullptr));
    m.LegacyJsonResponse.Remove(LegacyJsonResponseEvent::Make(this, &k.json, nullptr));
    m.LegacyObjectResponse.Remove(LegacyObjectResponseEvent::Make(this, &k.object, nullptr));
    m.LegacyTextResponse.Remove(LegacyTextResponseEvent::Make(this, &k.text, nullptr));
}

void LegacyClientMonitor::Connect()
{
    RequireManager().Connect();
}

// Logs every result, but only a success goes on to join the room and send the request, in that
// order.
void LegacyClientMonitor::OnLoginResult(bool success, const std::string& userName, const std::string& dataText, const std::string& error)
{
    LogValues(Literals::kMonitorLoginLine, { Flag(success), userName, dataText, error });
    if (!success)
        return;
    ConnectionManager& m = RequireManager();
    m.JoinRoom(Literals::kMonitorRoomName);
    // The table gets two entries: the command key with the command word, then the values key with
    // the list 0, 1, 2. The command is also passed to the request itself below.
    auto table = std::make_shared<LegacyTable>();
    table->emplace_back(LegacyKey(std::string(Literals::kMonitorCommandKey)), LegacyValue(std::string(Literals::kMonitorLegacyCommand)));
    table->emplace_back(LegacyKey(std::string(Literals::kMonitorValuesKey)),
                        LegacyValue(std::make_shared<LegacyList>(LegacyList{ LegacyValue(int32_t(0)), LegacyValue(int32_t(1)), LegacyValue(int32_t(2)) })));
    m.Send(LegacyRequest::Xml(Literals::kMonitorExtensionName, Literals::kMonitorLegacyCommand, table));
}

// Lets a login answered by a data object take the same route as the login event. A success word
// gives OnLoginResult(true) with three empty texts, so the line shows "True" and three empty
// values. Any other word than the success and failure ones is ignored.
void LegacyClientMonitor::CheckSignInReply(const std::shared_ptr<LegacyDataObject>& reply)
{
    if (!reply)
        RaiseNullReferenceError();
    // The reply carries its result word under the same first key the request carries its command under.
    const std::string* result = reply->GetString(std::string(Literals::kMonitorCommandKey));
    // Replies without a result word are ordinary data and have already been logged by the caller.
    if (result == nullptr)
        return;
    if (*result == Literals::kMonitorSuccessWord)
    {
        OnLoginResult(true, std::string(), std::string(), std::string());
    }
    else if (*result == Literals::kMonitorFailureWord)
    {
        // The error text is optional in a failure reply; without it the login line ends in an
        // empty value.
        const std::string* error = reply->GetString(std::string(Literals::kMonitorErrorKey));
        OnLoginResult(false, std::string(), std::string(), error ? *error : std::string());
    }
}

// ---- ServerClientMonitor ----

ConnectionManager& ServerClientMonitor::RequireManager()
{
    if (WatchedManager.Get() == nullptr)
        RaiseNullReferenceError();
    return *WatchedManager.Get();
}

// Same guards as the legacy monitor, but the login starts from the connection event, with no wait
// for a token.
void ServerClientMonitor::OnEnable()
{
    if (!ManagerAlive(WatchedManager))
        return;
    ConnectionManager& m = *WatchedManager.Get();
    if (m.GetConnectionKind() != kConnectionKindServerClient)
    {
        set_enabled(false);
        return;
    }
    const HandlerKeys& k = kServerKeys;
    m.Connection.Add(ConnectionEvent::Make(this, &k.connection, [this](bool success, std::string error) {
        LogValues(Literals::kMonitorConnectionLine, { Flag(success), error });
        const MonitorCredentials credentials = ReadMonitorCredentials();
        RequireManager().Login(credentials.userName, credentials.password);
    }));
    m.ConnectionLost.Add(ConnectionLostEvent::Make(this, &k.connectionLost, [](std::string reason) {
        LogValues(Literals::kMonitorConnectionLostLine, { reason });
    }));
    // The line is written here, since OnLoginResult of this monitor takes only the success flag
    // and does no logging.
    m.LoginResult.Add(LoginResultEvent::Make(this, &k.login, [this](bool success, std::string user, ParametersRef data, std::string error) {
        LogValues(Literals::kMonitorLoginLine, { Flag(success), user, data ? data->GetDump(false) : std::string(), error });
        OnLoginResult(success);
    }));
    m.RoomJoin.Add(RoomJoinEvent::Make(this, &k.roomJoin, [](bool success, std::string error, int32_t code, int32_t room) {
        LogValues(Literals::kMonitorRoomJoinLine, { Flag(success), error, std::to_string(code), std::to_string(room) });
    }));
    // The room is logged only as present or not: the word "room" or an empty value. Null
    // parameters also become empty text, so the packet number is always the fourth value.
    m.ExtensionResponse.Add(ExtensionResponseEvent::Make(this, &k.extension, [](std::string command, RoomRef room, ParametersRef parameters, int64_t packet) {
        LogValues(Literals::kMonitorExtensionLine,
                  { command, room ? std::string("room") : std::string(), parameters ? parameters->GetDump(false) : std::string(), std::to_string(packet) });
    }));
}

void ServerClientMonitor::OnDisable()
{
    ConnectionManager& m = RequireManager();
    const HandlerKeys& k = kServerKeys;
    m.Connection.Remove(ConnectionEvent::Make(this, &k.connection, nullptr));
    m.ConnectionLost.Remove(ConnectionLostEvent::Make(this, &k.connectionLost, nullptr));
    m.LoginResult.Remove(LoginResultEvent::Make(this, &k.login, nullptr));
    m.RoomJoin.Remove(RoomJoinEvent::Make(this, &k.roomJoin, nullptr));
    m.ExtensionResponse.Remove(ExtensionResponseEvent::Make(this, &k.extension, nullptr));
}

void ServerClientMonitor::Connect()
{
    RequireManager().Connect();
}

// A successful login sends one command with a single integer parameter; unlike the legacy monitor,
// it joins no room first.
void ServerClientMonitor::OnLoginResult(bool success)
{
    if (!success)
        return;
    TypedObjectRef parameters = TypedObject::NewInstance();
    RequestParameters::WithInt(parameters.get(), Literals::kMonitorServerKey, Literals::kMonitorServerValue);
    RequireManager().Send(GameRequest::Create(std::string(Literals::kMonitorServerCommand), parameters));
}

// May be called repeatedly. Both classes are registered in one pass, so finding the first one is
// enough to know that the second exists.
void RegisterConnectionMonitorClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "LegacyClientMonitor") != nullptr)
        return;
    // The manager class has to be registered before the lookup below, because both WatchedManager
    // fields take it as their type.
    RegisterConnectionManagerClass();
    ScriptClass* manager = ScriptClassFromName(image, "", "ConnectionManager");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* legacy = OrvexEngine::RegisterScriptClassOf<LegacyClientMonitor>(image, "", "LegacyClientMonitor", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddField(legacy, "WatchedManager", ScriptTypeOf(manager), kScriptFieldPublic, ScriptFieldOffset(&LegacyClientMonitor::WatchedManager));
    ScriptAddField(legacy, "Note", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&LegacyClientMonitor::Note));
    // Only the legacy class registers a constructor here, as it has a Note string to set up.
    ScriptAddVoidMethod<LegacyClientMonitor, &LegacyClientMonitor::Construct>(legacy, ".ctor");
    ScriptAddVoidMethod<LegacyClientMonitor, &LegacyClientMonitor::OnEnable>(legacy, "OnEnable");
    ScriptAddVoidMethod<LegacyClientMonitor, &LegacyClientMonitor::OnDisable>(legacy, "OnDisable");
    ScriptAddVoidMethod<LegacyClientMonitor, &LegacyClientMonitor::Connect>(legacy, "Connect");

    ScriptClass* server = OrvexEngine::RegisterScriptClassOf<ServerClientMonitor>(image, "", "ServerClientMonitor", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddField(server, "WatchedManager", ScriptTypeOf(manager), kScriptFieldPublic, ScriptFieldOffset(&ServerClientMonitor::WatchedManager));
    ScriptAddVoidMethod<ServerClientMonitor, &ServerClientMonitor::OnEnable>(server, "OnEnable");
    ScriptAddVoidMethod<ServerClientMonitor, &ServerClientMonitor::OnDisable>(server, "OnDisable");
    ScriptAddVoidMethod<ServerClientMonitor, &ServerClientMonitor::Connect>(server, "Connect");
}
} // namespace Game
