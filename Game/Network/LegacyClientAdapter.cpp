#include "Game/Network/LegacyClientAdapter.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace
{
namespace Literals = GameLiterals::Network;

std::shared_ptr<LegacyRequest> MakeLegacyRequest(std::string extension, std::string command, LegacyRequest::Table parameters, const char* format)
{
    auto request = std::make_shared<LegacyRequest>();
    request->extension = std::move(extension);
    request->command = std::move(command);
    request->format = format;
    request->parameters = parameters ? std::move(parameters) : LegacyRequest::SharedDefaultParameters();
    return request;
}

std::string LegacyValueAsText(const LegacyValue& value)
{
    if (const auto* text = std::get_if<std::string>(&value.value))
        return *text;
    if (const auto* number = std::get_if<double>(&value.value))
        return std::to_string(*number);
    if (const auto* integer = std::get_if<int32_t>(&value.value))
        return std::to_string(*integer);
    if (const auto* flag = std::get_if<bool>(&value.value))
        return *flag ? "true" : "false";
    return std::string();
}
} // namespace

// ---- LegacyRequest ----------------------------------------------------------------------------------

std::shared_ptr<LegacyRequest> LegacyRequest::Xml(std::string extension, std::string command, Table parameters)
{
    return MakeLegacyRequest(std::move(extension), std::move(command), std::move(parameters), LegacyLiterals::kXmlFormat);
}

std::shared_ptr<LegacyRequest> LegacyRequest::Json(std::string extension, std::string command, Table parameters)
{
    return MakeLegacyRequest(std::move(extension), std::move(command), std::move(parameters), LegacyLiterals::kJsonFormat);
}

std::shared_ptr<LegacyRequest> LegacyRequest::Text(std::string extension, std::string command, Table parameters)
{
    return MakeLegacyRequest(std::move(extension), std::move(command), std::move(parameters), LegacyLiterals::kStringFormat);
}

const LegacyRequest::Table& LegacyRequest::SharedDefaultParameters()
{
    static const Table shared = std::make_shared<LegacyTable>();
    return shared;
}

// ---- LegacyClientAdapter ------------------------------------------------------------------------------

LegacyClientAdapter::LegacyClientAdapter(ConnectionManager* manager) : m_Manager(manager)
{
    if (!OrvexEngine::Object::op_Implicit(manager))
        RaiseArgumentNullError("manager");
}

LegacyClientAdapter::~LegacyClientAdapter()
{
    DetachHandlers();
    if (m_Client)
        m_Client->Dispose();
}

void LegacyClientAdapter::DebugLine(const std::string& text) const
{
    if (m_Manager != nullptr && m_Manager->IsDebug())
        OrvexEngine::Debug::Log(ScriptStringNew(("LegacyClientAdapter: " + text).c_str()).Get());
}

LegacyServerClient& LegacyClientAdapter::RequireClient()
{
    if (!m_Client)
        RaiseNullReferenceError();
    return *m_Client;
}

void LegacyClientAdapter::CreateClient()
{
    try
    {
        m_Client = std::make_unique<LegacyServerClient>();
        m_Client->QueueEvents = true;
        m_Client->TunnelFallback = false;
        if (m_Subscribed)
            AttachHandlers();
    }
    catch (...)
    {
        LogCurrentFailure();
    }
}

void LegacyClientAdapter::Reset()
{
    m_Token.clear();
    m_UserName.clear();
    m_Connecting = m_JoiningRoom = m_LoggingIn = false;
    DetachHandlers();
    if (m_Client)
    {
        if (m_Client->IsConnected())
            m_Client->Disconnect();
        m_Client->Dispose();
        m_Client.reset();
    }
    CreateClient();
}

// The client's handler lists are its own: the adapter attaches to each client it creates, in
// the order of the event kinds it follows.
void LegacyClientAdapter::AttachHandlers()
{
    if (!m_Client || !m_Tokens.empty())
        return;
    LegacyEventHandlers& h = m_Client->Handlers();
    ConnectionManager* manager = m_Manager;
    auto note = [this](LegacyEventKind kind, int32_t token) { m_Tokens.emplace_back(int32_t(kind), token); };
    note(LegacyEventKind::ConnectionResult, h.ConnectionResult().Add([this](bool ok, const std::string& error) { OnConnectionResult(ok, error); }));
    note(LegacyEventKind::ConnectionLost, h.ConnectionLost().Add([this] { OnConnectionLost(); }));
    note(LegacyEventKind::Token, h.Token().Add([this](const std::string& token) { OnToken(token); }));
    note(LegacyEventKind::ExtensionResponse, h.ExtensionResponse().Add([this](const std::any& o, const std::string& f) { OnExtensionResponse(o, f); }));
    note(LegacyEventKind::SignInResult,
         h.SignInResult().Add([this](bool ok, const std::string& name, const std::string& error) { OnSignInResult(ok, name, error); }));
    note(LegacyEventKind::SignedOut, h.SignedOut().Add([this] { OnSignedOut(); }));
    note(LegacyEventKind::RoomJoined, h.RoomJoined().Add([this, manager](const LegacyRoomPtr& room) {
        m_JoiningRoom = false;
        manager->RoomJoin.Raise(true, std::string(), 0, room ? room->GetId() : -1);
    }));
    note(LegacyEventKind::RoomJoinError, h.RoomJoinError().Add([this, manager](const std::string& error) {
        m_JoiningRoom = false;
        manager->RoomJoin.Raise(false, error.empty() ? std::string(Literals::kLegacyJoinErrorText) : error, 22, -1);
    }));
    note(LegacyEventKind::SwitchedToPlayer, h.SwitchedToPlayer().Add([manager](bool ok, int32_t, const LegacyRoomPtr& room) {
        manager->RoleSwitchB.Raise(ok, room ? room->GetId() : -1, std::string());
    }));
    note(LegacyEventKind::SwitchedToSpectator, h.SwitchedToSpectator().Add([manager](bool ok, int32_t, const LegacyRoomPtr& room) {
        manager->RoleSwitchA.Raise(ok, room ? room->GetId() : -1, std::string());
    }));
    note(LegacyEventKind::RoomCountUpdate, h.RoomCountUpdate().Add([manager](const LegacyRoomPtr& room) {
        if (!room)
            RaiseNullReferenceError();
        manager->UserCountChange.Raise(room->GetId(), room->GetUserCount(), room->GetSpectatorCount());
    }));
    note(LegacyEventKind::UserEnteredRoom, h.UserEnteredRoom().Add([this, manager](int32_t roomId, const LegacyUserPtr& user) {
        if (!user)
            RaiseNullReferenceError();
        manager->UserEnterRoom.Raise(roomId, user->GetName(), user->GetName() == m_Client->GetUserName());
    }));
    note(LegacyEventKind::UserLeftRoom, h.UserLeftRoom().Add([this, manager](int32_t roomId, int32_t, const std::string& name) {
        manager->UserExitRoom.Raise(roomId, name, name == m_Client->GetUserName());
    }));
    note(LegacyEventKind::RoomMessage, h.RoomMessage().Add([manager](const std::string& text, const LegacyUserPtr& user, int32_t roomId) {
        manager->PublicMessage.Raise(text, user ? user->GetName() : std::string(), roomId, std::any());
    }));
    note(LegacyEventKind::PrivateMessage, h.PrivateMessage().Add([manager](const std::string& text, const LegacyUserPtr& user, int32_t, int32_t) {
        manager->PrivateMessage.Raise(text, user ? user->GetName() : std::string(), std::any());
    }));
    note(LegacyEventKind::DebugMessage, h.DebugMessage().Add([this](const std::string& text) { DebugLine(text); }));
}

void LegacyClientAdapter::DetachHandlers()
{
    if (!m_Client)
    {
        m_Tokens.clear();
        return;
    }
    LegacyEventHandlers& h = m_Client->Handlers();
    for (const auto& [kind, token] : m_Tokens)
        switch (LegacyEventKind(kind))
        {
#define LEGACY_EVENT(number, Name, ...) \
    case LegacyEventKind::Name: h.Name().Remove(token); break;
#include "ServerClient/Legacy/LegacyEvents.def"
#undef LEGACY_EVENT
        }
    m_Tokens.clear();
}

void LegacyClientAdapter::SubscribeEvents()
{
    m_Subscribed = true;
    CreateClient();
}

void LegacyClientAdapter::UnsubscribeEvents()
{
    DetachHandlers();
    m_Subscribed = false;
    Reset();
}

void LegacyClientAdapter::Initialize() { SubscribeEvents(); }
void LegacyClientAdapter::Shutdown() { UnsubscribeEvents(); }
void LegacyClientAdapter::Disconnect() { Reset(); }

void LegacyClientAdapter::Connect()
{
    m_UserName.clear();
    m_Connecting = true;
    RequireClient().Connect(m_Manager->GetHost().value_or(std::string()), m_Manager->GetPort());
}

void LegacyClientAdapter::Send(const std::shared_ptr<ClientRequest>& request)
{
    if (!request)
        RaiseArgumentNullError("request");
    auto* legacy = dynamic_cast<LegacyRequest*>(request.get());
    if (legacy == nullptr)
        RaiseArgumentError(std::string("Expected a request of type LegacyRequest, got ") + request->TypeName() + ".");
    if (!legacy->parameters)
        RaiseArgumentNullError("request.parameters");
    LegacyServerClient& client = RequireClient();
    // The token goes into a copy: the request's table may be the one shared by every request
    // made without parameters.
    LegacyTable parameters = *legacy->parameters;
    if (!m_Token.empty())
    {
        const LegacyKey key{ std::string(Literals::kLegacyTokenKey) };
        auto found = std::find_if(parameters.begin(), parameters.end(), [&](const auto& entry) { return entry.first == key; });
        if (found != parameters.end())
            found->second = LegacyValue(m_Token);
        else
            parameters.emplace_back(key, LegacyValue(m_Token));
    }
    int32_t roomId = -1;
    if (legacy->roomId)
        roomId = *legacy->roomId;
    else if (LegacyRoomPtr active = client.GetActiveRoom())
        roomId = active->GetId();
    LegacyExtensionParams params;
    if (legacy->format == LegacyLiterals::kStringFormat)
    {
        LegacyList list;
        for (const auto& entry : parameters)
            list.push_back(entry.second);
        params = std::move(list);
    }
    else
        params = std::move(parameters);
    client.SendExtensionMessage(legacy->extension, legacy->command, params, legacy->format, roomId);
}

void LegacyClientAdapter::ProcessEvents() { RequireClient().ProcessEvents(); }
void LegacyClientAdapter::SendPrivateMessage(const std::string& text, int32_t recipientId) { RequireClient().SendPrivateMessage(text, recipientId, -1); }
void LegacyClientAdapter::SendPrivateMessage(const std::string& text, int32_t recipientId, int32_t roomId)
{
    RequireClient().SendPrivateMessage(text, recipientId, roomId);
}
void LegacyClientAdapter::SendPublicMessage(const std::string& text) { RequireClient().SendRoomMessage(text); }
void LegacyClientAdapter::SendPublicMessage(const std::string& text, int32_t roomId) { RequireClient().SendRoomMessage(text, roomId); }
void LegacyClientAdapter::Login(const std::string& userName, const std::string& password) { LoginToZone(userName, password, std::nullopt, std::any()); }

void LegacyClientAdapter::LoginToZone(const std::string& userName, const std::string& password, const std::optional<std::string>& zone, const std::any&)
{
    m_UserName = userName;
    m_LoggingIn = true;
    const std::string realm = zone ? *zone : m_Manager->GetZone().value_or(std::string());
    RequireClient().SendLogin(realm, userName, password);
}

void LegacyClientAdapter::Logout()
{
    m_LoggingIn = false;
    RequireClient().SendLogout();
}

void LegacyClientAdapter::JoinRoom(const std::string& roomName) { JoinRoom(roomName, std::string(), false, false, -1); }
void LegacyClientAdapter::JoinRoom(const std::string& roomName, const std::string& password) { JoinRoom(roomName, password, false, false, -1); }
void LegacyClientAdapter::JoinRoom(const std::string& roomName, const std::string& password, bool spectator)
{
    JoinRoom(roomName, password, spectator, false, -1);
}
void LegacyClientAdapter::JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second)
{
    JoinRoom(roomName, password, spectator, second, -1);
}
void LegacyClientAdapter::JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave)
{
    m_JoiningRoom = true;
    RequireClient().JoinRoom(roomName, password, spectator ? 1 : 0, second, roomToLeave);
}

void LegacyClientAdapter::LeaveRoom(int32_t roomId) { RequireClient().LeaveRoom(roomId); }
bool LegacyClientAdapter::IsInitialized() { return m_Client != nullptr && OrvexEngine::Object::op_Implicit(m_Manager); }
bool LegacyClientAdapter::IsConnected() { return RequireClient().IsConnected(); }
bool LegacyClientAdapter::IsConnecting() { return m_Connecting; }
bool LegacyClientAdapter::IsJoiningRoom() { return m_JoiningRoom; }
bool LegacyClientAdapter::IsLoggingIn() { return m_LoggingIn; }
bool LegacyClientAdapter::IsLoggedIn() { return IsConnected() && !m_LoggingIn && !m_Client->GetUserName().empty(); }

int32_t LegacyClientAdapter::GetRoomId()
{
    LegacyRoomPtr room = RequireClient().GetActiveRoom();
    return room ? room->GetId() : -1;
}

std::string LegacyClientAdapter::GetRoomName()
{
    LegacyRoomPtr room = RequireClient().GetActiveRoom();
    return room ? room->GetName() : std::string();
}

std::string LegacyClientAdapter::GetUserName() { return RequireClient().GetUserName(); }
std::optional<std::string> LegacyClientAdapter::GetSessionToken() { return m_Token; }
std::string LegacyClientAdapter::GetVersion() { return RequireClient().GetVersionText(); }
void LegacyClientAdapter::SetDebug(bool value) { RequireClient().Debug = value; }

// ---- Handlers -----------------------------------------------------------------------------------------

void LegacyClientAdapter::OnConnectionResult(bool success, const std::string& error)
{
    DebugLine(std::string("connection ") + (success ? "succeeded" : "failed") + " " + error);
    m_Connecting = m_JoiningRoom = m_LoggingIn = false;
    if (success)
    {
        m_Token.clear();
        m_Client->SendTokenRequest();
    }
    m_Manager->Connection.Raise(success, error);
}

void LegacyClientAdapter::OnConnectionLost()
{
    DebugLine("connection lost");
    m_Token.clear();
    m_UserName.clear();
    m_Connecting = m_JoiningRoom = m_LoggingIn = false;
    m_Manager->ConnectionLost.Raise(std::string());
}

void LegacyClientAdapter::OnSignInResult(bool success, const std::string& name, const std::string& error)
{
    DebugLine("sign-in " + name + (success ? " succeeded " : " failed ") + error);
    m_LoggingIn = false;
    if (!success)
        m_UserName.clear();
    m_Client->SetSignedIn(m_Client->GetUserId(), name, m_Client->GetStatusFlag());
    m_Manager->LoginResult.Raise(success, name, nullptr, error);
}

void LegacyClientAdapter::OnSignedOut()
{
    DebugLine("signed out");
    m_UserName.clear();
    m_Connecting = m_JoiningRoom = m_LoggingIn = false;
    m_Manager->LoggedOut.Raise();
}

void LegacyClientAdapter::OnToken(const std::string& token)
{
    DebugLine("session token received");
    m_Token = token;
    m_Manager->SessionToken.Raise(token);
}

void LegacyClientAdapter::OnExtensionResponse(const std::any& object, const std::string& format)
{
    if (format == LegacyLiterals::kXmlFormat)
    {
        LegacyDataObjectPtr data;
        if (const auto* held = std::any_cast<LegacyDataObjectPtr>(&object))
            data = *held;
        else if (object.has_value())
            RaiseInvalidCastError(GameLiterals::Server::kReplyNotObjectError);
        if (data)
        {
            const std::string* command = data->GetString(std::string(GameLiterals::Server::kReplyCommandKey));
            if (command != nullptr && *command == GameLiterals::Server::kSignInSuccessCommand)
                OnSignInResult(true, m_UserName, std::string());
            else if (command != nullptr && *command == GameLiterals::Server::kSignInFailureWord)
                OnSignInResult(false, m_UserName, LegacyValueAsText(data->Get(std::string(GameLiterals::Server::kReplyErrorKey))));
        }
        m_Manager->LegacyObjectResponse.Raise(data);
    }
    else if (format == LegacyLiterals::kJsonFormat)
    {
        std::shared_ptr<LegacyJsonObject> json;
        if (const auto* held = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&object))
            json = *held;
        else if (object.has_value())
            RaiseInvalidCastError(GameLiterals::Server::kReplyNotJsonError);
        m_Manager->LegacyJsonResponse.Raise(json);
    }
    else if (format == LegacyLiterals::kStringFormat)
    {
        const auto* text = std::any_cast<std::string>(&object);
        if (text == nullptr)
            RaiseInvalidCastError("The extension response is not a text.");
        m_Manager->LegacyTextResponse.Raise(*text);
    }
}
} // namespace Game
