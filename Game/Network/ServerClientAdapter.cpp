/*
 * Turns a connection manager's calls into requests for a game-server client, and that client's
 * events back into events on the manager. A call here sends its request and returns; the outcome
 * comes later, when ProcessEvents drains the facade and a registered handler raises the matching
 * manager event. The two directions share m_LoggingIn, which is set when a sign-in is sent and
 * cleared by its outcome, by a lost or failed connection, or by ending the session. Initialize or
 * Adopt has to come before Connect, which does nothing without a facade. Most other calls are
 * likewise quiet no-ops while there is none.
 */
#include "Game/Network/ServerClientAdapter.h"

#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/ServerEventParams.h"
#include "ScriptApi/Core/Object.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerEvent.h"

#include <typeinfo>

namespace Game
{
namespace
{
namespace EventType = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;

// Ids leave the adapter as plain integers, so a null room becomes -1. The room events and
// GetRoomId share this convention.
int32_t AdapterRoomId(const RoomRef& room)
{
    return room ? room->Id() : -1;
}
} // namespace

ServerClientAdapter::ServerClientAdapter(ConnectionManager* manager) : m_Manager(manager)
{
    if (manager == nullptr)
        RaiseArgumentNullError("manager");
}

ServerClientAdapter::~ServerClientAdapter()
{
    // The listeners are bound to this adapter, and m_Facade is destroyed only after this body has
    // run. Taking them off first keeps the facade from calling into an adapter that is already
    // being torn down.
    if (m_Facade)
        m_Facade->RemoveAllEventListeners();
}

void ServerClientAdapter::CreateClient(std::unique_ptr<ServerClientFacade> adopted)
{
    // A failure in this block is logged, not thrown, so a caller cannot count on a facade
    // afterwards. If make_unique throws during Reset, for example, m_Facade stays null, which is
    // why Connect asks IsInitialized a second time.
    try
    {
        if (adopted)
        {
            // Its previous owner's listeners go; the connection, the session and the room stay.
            m_Facade = std::move(adopted);
            m_Facade->RemoveAllEventListeners();
        }
        else
        {
            m_Facade = std::make_unique<ServerClientFacade>();
            m_Facade->SetUseHttpTunnel(false);
        }
        struct Registration
        {
            const char* type;
            ServerEventListener listener;
        };
        // The table decides what the adapter hears: an event type without a row here does not
        // reach the manager. A new event needs its row as well as its handler. Both the fresh and
        // the adopted facade go through the same table.
        const Registration listeners[] = {
            { EventType::kConnection, ServerEventListener::Of<&ServerClientAdapter::OnConnection>(this) },
            { EventType::kConnectionLost, ServerEventListener::Of<&ServerClientAdapter::OnConnectionLost>(this) },
            { EventType::kSignIn, ServerEventListener::Of<&ServerClientAdapter::OnSignIn>(this) },
            { EventType::kSignInError, ServerEventListener::Of<&ServerClientAdapter::OnSignInError>(this) },
            { EventType::kSignOut, ServerEventListener::Of<&ServerClientAdapter::OnSignOut>(this) },
            { EventType::kExtensionResponse, ServerEventListener::Of<&ServerClientAdapter::OnExtensionResponse>(this) },
            { EventType::kRoomJoined, ServerEventListener::Of<&ServerClientAdapter::OnRoomJoined>(this) },
            { EventType::kRoomJoinError, ServerEventListener::Of<&ServerClientAdapter::OnRoomJoinError>(this) },
            { EventType::kSpectatorToPlayer, ServerEventListener::Of<&ServerClientAdapter::OnSpectatorToPlayer>(this) },
            { EventType::kSpectatorToPlayerError, ServerEventListener::Of<&ServerClientAdapter::OnSpectatorToPlayerError>(this) },
            { EventType::kPlayerToSpectator, ServerEventListener::Of<&ServerClientAdapter::OnPlayerToSpectator>(this) },
            { EventType::kPlayerToSpectatorError, ServerEventListener::Of<&ServerClientAdapter::OnPlayerToSpectatorError>(this) },
            { EventType::kUserCountChanged, ServerEventListener::Of<&ServerClientAdapter::OnUserCountChange>(this) },
            { EventType::kUserEnteredRoom, ServerEventListener::Of<&ServerClientAdapter::OnUserEnterRoom>(this) },
            { EventType::kUserLeftRoom, ServerEventListener::Of<&ServerClientAdapter::OnUserExitRoom>(this) },
            { EventType::kRoomMessage, ServerEventListener::Of<&ServerClientAdapter::OnPublicMessage>(this) },
            { EventType::kUserMessage, ServerEventListener::Of<&ServerClientAdapter::OnPrivateMessage>(this) },
        };
        for (const Registration& r : listeners)
            m_Facade->AddEventListener(r.type, r.listener);
    }
    catch (...)
    {
        // The adapter keeps what it has: possibly a facade without all its listeners.
        LogCurrentFailure();
    }
}

void ServerClientAdapter::Reset()
{
    // Cleared ahead of the facade test, so a pending sign-in ends even when there is nothing to
    // disconnect.
    m_LoggingIn = false;
    if (!m_Facade)
        return;
    m_Facade->Disconnect();
    // ProcessEvents drains just the facade in use, so it will not deliver events still queued in
    // the old one once that is replaced.
    m_Facade->RemoveAllEventListeners();
    m_Facade.reset();
    // Called without an argument, this builds a new, unconnected facade, so the adapter can be
    // used again straight after a reset.
    CreateClient();
}

void ServerClientAdapter::Adopt(std::unique_ptr<ServerClientFacade> client)
{
    // The refusal comes before anything is changed, so a null client leaves the current facade and
    // any pending sign-in as they were.
    if (!client)
        RaiseArgumentNullError("client");
    m_LoggingIn = false;
    if (m_Facade)
    {
        // The same teardown as in Reset, written out because Reset would also build a fresh facade
        // that the adopted one would replace at once.
        m_Facade->Disconnect();
        m_Facade->RemoveAllEventListeners();
        m_Facade.reset();
    }
    CreateClient(std::move(client));
}

void ServerClientAdapter::Initialize() { CreateClient(); }
// Shutdown does the same as Disconnect and leaves a fresh facade behind. IsInitialized can
// therefore still answer true afterwards; it does not tell whether Shutdown has run.
void ServerClientAdapter::Shutdown() { Reset(); }
void ServerClientAdapter::Disconnect() { Reset(); }

void ServerClientAdapter::Connect()
{
    if (!IsInitialized())
        return;
    // Reset builds the fresh facade (with every listener) that this connection uses.
    Reset();
    // Host and port are read from the manager at this moment, so a changed configuration takes
    // effect at the next Connect and not on a running connection.
    if (IsInitialized())
        m_Facade->Connect(m_Manager->GetHost(), m_Manager->GetPort());
}

void ServerClientAdapter::Send(const std::shared_ptr<ClientRequest>& request)
{
    // The request is checked before the facade is looked at, so a wrong request raises its error
    // even when there is no facade to send it through.
    if (!request)
        RaiseArgumentNullError("request");
    // The cast also accepts classes derived from GameRequest. Any other ClientRequest is refused
    // with its TypeName in the message.
    auto* game = dynamic_cast<GameRequest*>(request.get());
    if (game == nullptr)
        RaiseArgumentError(std::string("Expected a request of type GameRequest, got ") + request->TypeName() + ".");
    if (!game->Parameters)
        RaiseArgumentNullError("request.Parameters");
    // This compares pointers, not contents: a request with an empty object of its own passes. The
    // shared object is accepted only while it is empty, because an entry put into it would travel
    // with every request that holds it.
    if (game->Parameters == GameRequest::SharedEmptyParameters() && game->Parameters->Size() != 0)
        RaiseInvalidOperationError("Something was put into the shared empty parameter object of GameRequest.");
    if (!m_Facade)
        return;
    // A room id the facade does not know (or none) sends the request to the last joined room.
    RoomRef room = game->RoomId ? m_Facade->GetRoomById(*game->RoomId) : nullptr;
    if (!room)
        room = m_Facade->GetLastJoinedRoom();
    if (room)
    {
        ExtensionCommandRequest command(game->Command, game->Parameters, room, game->UseDatagram);
        m_Facade->Send(command);
    }
    else
    {
        // Reached when the request's id matches no room and no room has been joined yet. The
        // command then goes out without a room, and UseDatagram is not passed on in this form.
        ExtensionCommandRequest command(game->Command, game->Parameters);
        m_Facade->Send(command);
    }
}

void ServerClientAdapter::ProcessEvents()
{
    if (m_Facade)
        m_Facade->ProcessEvents();
}

void ServerClientAdapter::SendPrivateMessage(const std::string& text, int32_t recipientId)
{
    if (!m_Facade)
        return;
    UserTextMessageRequest request(text, recipientId);
    m_Facade->Send(request);
}

void ServerClientAdapter::SendPrivateMessage(const std::string& text, int32_t recipientId, int32_t)
{
    // The room id is ignored: a private message is addressed by its recipient alone.
    SendPrivateMessage(text, recipientId);
}

void ServerClientAdapter::SendPublicMessage(const std::string& text)
{
    if (!m_Facade)
        return;
    RoomTextMessageRequest request(text);
    m_Facade->Send(request);
}

void ServerClientAdapter::SendPublicMessage(const std::string& text, int32_t roomId)
{
    if (!m_Facade)
        return;
    // Unlike Send, there is no fallback to the last joined room here: when the lookup finds no
    // room, the request is built with a null one.
    RoomTextMessageRequest request(text, TypedObject::NewInstance(), m_Facade->GetRoomById(roomId));
    m_Facade->Send(request);
}

void ServerClientAdapter::Login(const std::string& userName, const std::string& password)
{
    // The empty zone selects the manager's own zone, and the empty any becomes an empty data
    // object.
    LoginToZone(userName, password, std::nullopt, std::any());
}

void ServerClientAdapter::LoginToZone(const std::string& userName, const std::string& password, const std::optional<std::string>& zone,
                                      const std::any& parameters)
{
    if (!m_Facade || !IsInitialized())
        return;
    // From here IsLoggingIn answers true and IsLoggedIn false, until a handler, Logout, Reset or
    // Adopt clears the flag. It is set before the request goes out, so the sign-in counts as
    // pending from the start.
    m_LoggingIn = true;
    // What counts is whether a zone was given, not what it holds: an empty string is used as it
    // is, and only nullopt falls back to the manager's zone.
    const std::optional<std::string> realm = zone ? zone : m_Manager->GetZone();
    TypedObjectRef data;
    // The pointer form of any_cast gives null for an empty any or another type instead of
    // throwing. The any must hold exactly a TypedObjectRef; other content is ignored without an
    // error, and the sign-in goes out with an empty object.
    if (const TypedObjectRef* given = std::any_cast<TypedObjectRef>(&parameters))
        data = *given;
    if (!data)
        data = TypedObject::NewInstance();
    SignInRequest request(userName, password, realm, data);
    m_Facade->Send(request);
}

void ServerClientAdapter::Logout()
{
    // The pending state ends at once, without waiting for the sign-out event.
    m_LoggingIn = false;
    if (!m_Facade)
        return;
    SignOutRequest request;
    m_Facade->Send(request);
}

// With false and -1 as the last two arguments, Join leaves the last joined room, so the short
// forms move the user from one room to the next.
void ServerClientAdapter::JoinRoom(const std::string& roomName) { Join(roomName, std::string(), false, false, -1); }
void ServerClientAdapter::JoinRoom(const std::string& roomName, const std::string& password) { Join(roomName, password, false, false, -1); }
void ServerClientAdapter::JoinRoom(const std::string& roomName, const std::string& password, bool spectator)
{
    Join(roomName, password, spectator, false, -1);
}
// The four-argument form passes false as the second flag whatever it is given.
void ServerClientAdapter::JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool)
{
    Join(roomName, password, spectator, false, -1);
}
void ServerClientAdapter::JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave)
{
    Join(roomName, password, spectator, second, roomToLeave);
}

void ServerClientAdapter::Join(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave)
{
    if (!IsInitialized())
        return;
    // A known roomToLeave wins whatever the flag says. Otherwise second decides: suppose the last
    // joined room is 7 and roomToLeave is -1, which matches no room. With second false, leaveId
    // becomes 7; with second true, it stays empty and the request names no room to leave.
    RoomRef leave = m_Facade->GetRoomById(roomToLeave);
    if (!leave && !second)
        leave = m_Facade->GetLastJoinedRoom();
    std::optional<int32_t> leaveId;
    if (leave)
        leaveId = leave->Id();
    RoomJoinRequest request(roomName, password, leaveId, spectator);
    m_Facade->Send(request);
}

void ServerClientAdapter::LeaveRoom(int32_t roomId)
{
    if (!m_Facade)
        return;
    RoomLeaveRequest request(m_Facade->GetRoomById(roomId));
    m_Facade->Send(request);
}

bool ServerClientAdapter::IsInitialized()
{
    // The manager is tested through the engine's own conversion to bool, not by comparing the
    // pointer as the constructor does.
    return m_Facade != nullptr && OrvexEngine::Object::op_Implicit(m_Manager);
}

bool ServerClientAdapter::IsConnected() { return m_Facade && !m_Facade->IsConnecting() && m_Facade->IsConnected(); }
bool ServerClientAdapter::IsConnecting() { return m_Facade && m_Facade->IsConnecting(); }
bool ServerClientAdapter::IsJoiningRoom() { return m_Facade && m_Facade->IsJoiningRoom(); }
bool ServerClientAdapter::IsLoggingIn() { return m_Facade && m_LoggingIn; }
// The flag matters even once the facade knows its own user: IsLoggedIn stays false until the
// sign-in event has been drained, so IsLoggingIn and IsLoggedIn are not both true.
bool ServerClientAdapter::IsLoggedIn() { return m_Facade && m_Facade->IsConnected() && !m_LoggingIn && m_Facade->GetMySelf() != nullptr; }

int32_t ServerClientAdapter::GetRoomId()
{
    return m_Facade ? AdapterRoomId(m_Facade->GetLastJoinedRoom()) : -1;
}

std::string ServerClientAdapter::GetRoomName()
{
    RoomRef room = m_Facade ? m_Facade->GetLastJoinedRoom() : nullptr;
    // An empty name can also mean that no room is joined; GetRoomId tells the cases apart with -1.
    return room ? room->Name() : std::string();
}

std::string ServerClientAdapter::GetUserName()
{
    std::shared_ptr<ServerUser> me = m_Facade ? m_Facade->GetMySelf() : nullptr;
    return me ? me->Name() : std::string();
}

std::optional<std::string> ServerClientAdapter::GetSessionToken()
{
    // The result holds a string in every case: a missing facade or token gives an empty one, so
    // callers have to test for empty, not for nullopt.
    return m_Facade ? m_Facade->GetSessionToken().value_or(std::string()) : std::string();
}

std::string ServerClientAdapter::GetVersion() { return m_Facade ? m_Facade->GetVersionText() : std::string(); }

void ServerClientAdapter::SetDebug(bool value)
{
    // The value is not stored here, so a facade built later by Connect or Disconnect is not given
    // it.
    if (m_Facade)
        m_Facade->SetDebug(value);
}

// ---- Events ---------------------------------------------------------------------------------

void ServerClientAdapter::OnConnection(ServerEvent& event)
{
    // The facade clears its connecting flag on its own thread when the session opens, and the
    // game may sign in over the open session before this event is drained: a successful
    // connection then must not end that sign-in. A failed one ends whatever was pending.
    const bool success = EventParam<bool>(event, EventKey::kSuccess);
    if (!success)
        m_LoggingIn = false;
    m_Manager->Connection.Raise(success, std::string());
}

void ServerClientAdapter::OnConnectionLost(ServerEvent& event)
{
    // Cleared before the event is raised, so a listener that asks IsLoggingIn already sees the
    // finished state. The sign-in and sign-out handlers keep the same order.
    m_LoggingIn = false;
    m_Manager->ConnectionLost.Raise(EventText(event, EventKey::kReason));
}

void ServerClientAdapter::OnSignIn(ServerEvent& event)
{
    m_LoggingIn = false;
    auto user = EventParam<std::shared_ptr<ServerUser>>(event, EventKey::kUser);
    m_Manager->LoginResult.Raise(true, user ? user->Name() : std::string(), EventParam<TypedObjectRef>(event, EventKey::kData), std::string());
}

void ServerClientAdapter::OnSignInError(ServerEvent& event)
{
    m_LoggingIn = false;
    (void)EventParam<int16_t>(event, EventKey::kErrorCode);
    // Both outcomes of a sign-in arrive through LoginResult. A refusal carries false, an empty
    // name, null data and the message text.
    m_Manager->LoginResult.Raise(false, std::string(), nullptr, EventText(event, EventKey::kErrorMessage));
}

void ServerClientAdapter::OnSignOut(ServerEvent&)
{
    m_LoggingIn = false;
    m_Manager->LoggedOut.Raise();
}

void ServerClientAdapter::OnExtensionResponse(ServerEvent& event)
{
    const auto found = event.Params().find(EventKey::kPacketId);
    // Absence is tested separately so that a response without a packet id is reported as -1.
    const int64_t packet = found == event.Params().end() ? -1 : EventParam<int64_t>(event, EventKey::kPacketId);
    m_Manager->ExtensionResponse.Raise(EventText(event, EventKey::kCommand), EventParam<RoomRef>(event, EventKey::kRoom),
                                       EventParam<TypedObjectRef>(event, EventKey::kParameters), packet);
}

void ServerClientAdapter::OnRoomJoined(ServerEvent& event)
{
    m_Manager->RoomJoin.Raise(true, std::string(), 0, AdapterRoomId(EventParam<RoomRef>(event, EventKey::kRoom)));
}

void ServerClientAdapter::OnRoomJoinError(ServerEvent& event)
{
    const int32_t code = EventParam<int16_t>(event, EventKey::kErrorCode);
    // RoomJoin also serves both outcomes: success carries code 0 and the room's id, failure the
    // server's code and -1 as the room.
    m_Manager->RoomJoin.Raise(false, EventText(event, EventKey::kErrorMessage), code, -1);
}

void ServerClientAdapter::OnSpectatorToPlayer(ServerEvent& event)
{
    // RoleSwitchB stands for the change from spectator to player, RoleSwitchA for the opposite
    // one.
    m_Manager->RoleSwitchB.Raise(true, AdapterRoomId(EventParam<RoomRef>(event, EventKey::kRoom)), std::string());
}

void ServerClientAdapter::OnSpectatorToPlayerError(ServerEvent& event)
{
    (void)EventParam<int16_t>(event, EventKey::kErrorCode);
    // Listeners learn of the failure from the false flag; the room is -1 and the text is empty.
    m_Manager->RoleSwitchB.Raise(false, -1, std::string());
}

void ServerClientAdapter::OnPlayerToSpectator(ServerEvent& event)
{
    m_Manager->RoleSwitchA.Raise(true, AdapterRoomId(EventParam<RoomRef>(event, EventKey::kRoom)), std::string());
}

void ServerClientAdapter::OnPlayerToSpectatorError(ServerEvent& event)
{
    (void)EventParam<int16_t>(event, EventKey::kErrorCode);
    m_Manager->RoleSwitchA.Raise(false, -1, std::string());
}

void ServerClientAdapter::OnUserCountChange(ServerEvent& event)
{
    m_Manager->UserCountChange.Raise(AdapterRoomId(EventParam<RoomRef>(event, EventKey::kRoom)),
                                     EventParam<int32_t>(event, EventKey::kUserCount), EventParam<int32_t>(event, EventKey::kSpectatorCount));
}

void ServerClientAdapter::OnUserEnterRoom(ServerEvent& event)
{
    auto user = EventParam<std::shared_ptr<ServerUser>>(event, EventKey::kUser);
    // An event without a user still reaches the listeners, with an empty name and false. The last
    // argument tells the player's own entry from that of others.
    m_Manager->UserEnterRoom.Raise(AdapterRoomId(EventParam<RoomRef>(event, EventKey::kRoom)), user ? user->Name() : std::string(),
                                   user && user->IsItMe());
}

void ServerClientAdapter::OnUserExitRoom(ServerEvent& event)
{
    auto user = EventParam<std::shared_ptr<ServerUser>>(event, EventKey::kUser);
    m_Manager->UserExitRoom.Raise(AdapterRoomId(EventParam<RoomRef>(event, EventKey::kRoom)), user ? user->Name() : std::string(),
                                  user && user->IsItMe());
}

void ServerClientAdapter::OnPublicMessage(ServerEvent& event)
{
    auto sender = EventParam<std::shared_ptr<ServerUser>>(event, EventKey::kSender);
    // The data travels inside a std::any, so a listener has to cast it back to TypedObjectRef. A
    // null reference still makes a non-empty any, so has_value does not show whether there is
    // data.
    m_Manager->PublicMessage.Raise(EventText(event, EventKey::kMessage), sender ? sender->Name() : std::string(),
                                   AdapterRoomId(EventParam<RoomRef>(event, EventKey::kRoom)),
                                   std::any(EventParam<TypedObjectRef>(event, EventKey::kData)));
}

void ServerClientAdapter::OnPrivateMessage(ServerEvent& event)
{
    auto sender = EventParam<std::shared_ptr<ServerUser>>(event, EventKey::kSender);
    // No room is passed on here, which matches the sending side, where a private message carries
    // none either.
    m_Manager->PrivateMessage.Raise(EventText(event, EventKey::kMessage), sender ? sender->Name() : std::string(),
                                    std::any(EventParam<TypedObjectRef>(event, EventKey::kData)));
}
} // namespace Game
