// Sections: construction and dispatch; shared helpers; session and sign-in; rooms; notices;
// variables, groups and room settings; messages and searches.
#include "ServerClient/Transport/SystemController.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/RoomManager.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/ServerRoom.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Data/ServerVariable.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/UserManager.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/TransportLog.h"

namespace systemcontroller_detail
{
namespace Action = ProtocolLiterals::SystemAction;
namespace EventType = ProtocolLiterals::ClientEventType;
namespace EventKey = ProtocolLiterals::ClientEventKey;
namespace Key = ProtocolLiterals::ContentKey;

struct ActionNameEntry
{
    int32_t id;
    const char* name;
};
constexpr ActionNameEntry kActionNames[] = {
    {Action::kSessionOpen, "SessionOpen"},
    {Action::kSignIn, "SignIn"},
    {Action::kSignOut, "SignOut"},
    {Action::kRoomJoin, "RoomJoin"},
    {Action::kRoomCreate, "RoomCreate"},
    {Action::kGenericMessage, "GenericMessage"},
    {Action::kRoomRename, "RoomRename"},
    {Action::kRoomPasswordState, "RoomPasswordState"},
    {Action::kRoomVariables, "RoomVariables"},
    {Action::kUserVariables, "UserVariables"},
    {Action::kExtension, "Extension"},
    {Action::kRoomLeave, "RoomLeave"},
    {Action::kGroupSubscribe, "GroupSubscribe"},
    {Action::kGroupUnsubscribe, "GroupUnsubscribe"},
    {Action::kSpectatorToPlayer, "SpectatorToPlayer"},
    {Action::kPlayerToSpectator, "PlayerToSpectator"},
    {Action::kRoomCapacity, "RoomCapacity"},
    {Action::kManualDisconnect, "ManualDisconnect"},
    {Action::kBuddyListInit, "BuddyListInit"},
    {Action::kBuddyAdd, "BuddyAdd"},
    {Action::kBuddyRemove, "BuddyRemove"},
    {Action::kBuddyBlock, "BuddyBlock"},
    {Action::kBuddyOnlineState, "BuddyOnlineState"},
    {Action::kBuddyVariables, "BuddyVariables"},
    {Action::kInvitation, "Invitation"},
    {Action::kInvitationReply, "InvitationReply"},
    {Action::kAreaItemVariables, "AreaItemVariables"},
    {Action::kAreaPosition, "AreaPosition"},
    {Action::kRoomSearch, "RoomSearch"},
    {Action::kUserSearch, "UserSearch"},
    {Action::kPingPong, "PingPong"},
    {Action::kUserEnteredRoom, "UserEnteredRoom"},
    {Action::kUserCountChange, "UserCountChange"},
    {Action::kUserLost, "UserLost"},
    {Action::kRoomRemoved, "RoomRemoved"},
    {Action::kUserLeftRoom, "UserLeftRoom"},
    {Action::kClientDisconnection, "ClientDisconnection"},
    {Action::kReconnectionStop, "ReconnectionStop"},
    {Action::kJoinFailure, "JoinFailure"},
};

std::shared_ptr<ServerEvent> NewSystemEvent(const char* type)
{
    return std::make_shared<ServerEvent>(type);
}

// The array a handler requires; a missing one fails the handling of the message.
const TypedArray& Required(const TypedArrayRef& array, const char* what)
{
    if (!array)
        throw ServerClientError(std::string(what) + " missing from the server's data");
    return *array;
}

std::string TextOr(const std::shared_ptr<ServerRoom>& room)
{
    return room ? room->ToString() : std::string(ProtocolLiterals::kNullMarker);
}

std::string TextOr(const std::shared_ptr<ServerUser>& user)
{
    return user ? user->ToString() : std::string(ProtocolLiterals::kNullMarker);
}
} // namespace systemcontroller_detail

using namespace systemcontroller_detail;

// ---- Construction and dispatch ---------------------------------------------------------------

SystemController::SystemController(ServerTransport* transport) : ControllerBase(transport)
{
    RegisterHandlers();
}

void SystemController::Register(int32_t actionId, void (SystemController::*handler)(const ServerMessage&))
{
    if (!m_Handlers.count(actionId))
        m_Order.push_back(actionId);
    m_Handlers[actionId] = [this, handler](const ServerMessage& message) { (this->*handler)(message); };
}

void SystemController::RegisterHandlers()
{
    Register(Action::kSessionOpen, &SystemController::OnSessionOpen);
    Register(Action::kSignIn, &SystemController::OnSignIn);
    Register(Action::kSignOut, &SystemController::OnSignOut);
    Register(Action::kRoomJoin, &SystemController::OnRoomJoin);
    Register(Action::kRoomCreate, &SystemController::OnRoomCreate);
    Register(Action::kGenericMessage, &SystemController::OnGenericMessage);
    Register(Action::kRoomRename, &SystemController::OnRoomRename);
    Register(Action::kRoomPasswordState, &SystemController::OnRoomPasswordState);
    Register(Action::kRoomCapacity, &SystemController::OnRoomCapacity);
    Register(Action::kRoomVariables, &SystemController::OnRoomVariables);
    Register(Action::kUserVariables, &SystemController::OnUserVariables);
    Register(Action::kGroupSubscribe, &SystemController::OnGroupSubscribe);
    Register(Action::kGroupUnsubscribe, &SystemController::OnGroupUnsubscribe);
    Register(Action::kSpectatorToPlayer, &SystemController::OnSpectatorToPlayer);
    Register(Action::kPlayerToSpectator, &SystemController::OnPlayerToSpectator);
    Register(Action::kBuddyListInit, &SystemController::OnBuddyListInit);
    Register(Action::kBuddyAdd, &SystemController::OnBuddyAdd);
    Register(Action::kBuddyBlock, &SystemController::OnBuddyBlock);
    Register(Action::kBuddyRemove, &SystemController::OnBuddyRemove);
    Register(Action::kBuddyVariables, &SystemController::OnBuddyVariables);
    Register(Action::kBuddyOnlineState, &SystemController::OnBuddyOnlineState);
    Register(Action::kRoomSearch, &SystemController::OnRoomSearch);
    Register(Action::kUserSearch, &SystemController::OnUserSearch);
    Register(Action::kInvitation, &SystemController::OnInvitation);
    Register(Action::kInvitationReply, &SystemController::OnInvitationReply);
    Register(Action::kAreaItemVariables, &SystemController::OnAreaItemVariables);
    Register(Action::kPingPong, &SystemController::OnPingPong);
    Register(Action::kAreaPosition, &SystemController::OnAreaList);
    Register(Action::kUserEnteredRoom, &SystemController::OnUserEnteredRoom);
    Register(Action::kUserCountChange, &SystemController::OnUserCountChange);
    Register(Action::kUserLost, &SystemController::OnUserLost);
    Register(Action::kRoomRemoved, &SystemController::OnRoomRemoved);
    Register(Action::kUserLeftRoom, &SystemController::OnUserLeftRoom);
    Register(Action::kClientDisconnection, &SystemController::OnClientDisconnection);
    Register(Action::kReconnectionStop, &SystemController::OnReconnectionStop);
    Register(Action::kJoinFailure, &SystemController::OnJoinFailure);
}

std::string SystemController::ActionName(int32_t actionId)
{
    for (const ActionNameEntry& entry : kActionNames)
        if (entry.id == actionId)
            return entry.name;
    return std::to_string(actionId);
}

void SystemController::HandleMessage(const std::shared_ptr<ServerMessage>& message)
{
    if (m_Facade->IsDebug())
        TransportLogInfo(m_Logger.get(), "System message: " + ActionName(message->Id()) + " : " + message->ToText());
    auto it = m_Handlers.find(message->Id());
    if (it != m_Handlers.end())
    {
        it->second(*message);
        return;
    }
    TransportLogWarn(m_Logger.get(), "Unknown system message id: " + std::to_string(message->Id()));
}

// ---- Shared helpers --------------------------------------------------------------------------

void SystemController::Raise(const char* type, std::shared_ptr<ServerEvent> event)
{
    if (!event)
        event = NewSystemEvent(type);
    m_Facade->DispatchEvent(event);
}

bool SystemController::RaiseIfFailed(const TypedObjectPtr& content, const char* failureEvent)
{
    if (content->IsNull(Key::kErrorCodeKey))
        return false;
    const int16_t code = content->GetShort(Key::kErrorCodeKey);
    const auto parameters = content->GetTextArray(Key::kErrorParamsKey);
    const std::string text = ServerErrorTexts::Format(code, m_Logger.get(), parameters ? &*parameters : nullptr);
    auto event = NewSystemEvent(failureEvent);
    (*event->GetParams())[EventKey::kErrorMessage] = text;
    (*event->GetParams())[EventKey::kErrorCode] = code;
    Raise(failureEvent, event);
    return true;
}

void SystemController::PopulateRoomList(const std::shared_ptr<TypedArray>& rooms)
{
    if (!rooms)
        throw ServerClientError("Room list missing from the server's reply");
    auto manager = m_Facade->GetRoomManager();
    for (int32_t i = 0; i < rooms->Size(); ++i)
    {
        auto room = ServerRoom::FromTypedArray(Required(rooms->GetArray(i), "Room data"));
        manager->ReplaceRoom(room);
    }
}

std::shared_ptr<ServerUser> SystemController::GetOrCreateUser(const std::shared_ptr<TypedArray>& userData,
                                                              bool addToManager, const std::shared_ptr<ServerRoom>& room)
{
    auto users = m_Facade->GetUserManager();
    Required(userData, "User data");
    std::shared_ptr<ServerUser> user = users->GetUserById(userData->GetInt(0));
    if (!user)
    {
        user = ServerUser::FromTypedArray(*userData, room.get());
        user->SetUserManager(users.get());
    }
    else if (room)
    {
        user->SetPlayerId(userData->GetShort(3), *room);
        const TypedArray& variables = Required(userData->GetArray(4), "User variable list");
        for (int32_t i = 0; i < variables.Size(); ++i)
            user->SetVariable(UserVariable::FromTypedArray(Required(variables.GetArray(i), "User variable")));
    }
    if (addToManager)
        users->AddUser(user);
    return user;
}

// ---- Session and sign-in -------------------------------------------------------------------

void SystemController::OnSessionOpen(const ServerMessage& message)
{
    auto event = NewSystemEvent(EventType::kHandshakeReply);
    (*event->GetParams())[ProtocolLiterals::EventKey::kMessage] = message.Content();
    m_Facade->HandleHandshake(event);
    Raise(EventType::kHandshakeReply, event);
}

void SystemController::OnSignIn(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kSignInError))
        return;
    PopulateRoomList(content->GetArray(Key::kSignInRoomListKey));
    auto me = std::make_shared<ServerUser>(content->GetInt(Key::kSignInUserIdKey),
                                           content->GetText(Key::kSignInUserNameKey).value_or(std::string()), true);
    m_Facade->SetMySelf(me);
    auto users = m_Facade->GetUserManager();
    me->SetUserManager(users.get());
    me->SetLevel(content->GetShort(Key::kSignInLevelKey));
    users->AddUser(me);
    m_Facade->SetReconnectionSeconds(content->GetShort(Key::kSignInReconnectSecondsKey));
    auto event = NewSystemEvent(EventType::kSignIn);
    auto& params = *event->GetParams();
    params[EventKey::kSignInRealm] = content->GetText(Key::kSignInRealmKey).value_or(std::string());
    params[EventKey::kUser] = me;
    params[EventKey::kData] = content->GetObject(Key::kParametersKey);
    m_Facade->HandleSignIn(event);
    Raise(EventType::kSignIn, event);
}

void SystemController::OnSignOut(const ServerMessage& message)
{
    m_Facade->HandleSignOut();
    auto event = NewSystemEvent(EventType::kSignOut);
    (*event->GetParams())[EventKey::kSignOutRealm] =
        message.Content()->GetText(Key::kSignInRealmKey).value_or(std::string());
    Raise(EventType::kSignOut, event);
}

void SystemController::OnClientDisconnection(const ServerMessage& message)
{
    const uint8_t index = message.Content()->GetByte(Key::kNoticeReasonKey);
    const char* reason = DisconnectionReasons::ByIndex(index);
    if (!reason)
        throw ServerClientError("Unknown disconnection reason index: " + std::to_string(index));
    m_Facade->HandleClientDisconnection(std::string(reason));
}

void SystemController::OnReconnectionStop(const ServerMessage&)
{
    m_Facade->CancelReconnection();
}

void SystemController::OnPingPong(const ServerMessage&)
{
    // No round-trip monitor is kept: the lag reported is 0.
    auto event = NewSystemEvent(EventType::kPingPong);
    (*event->GetParams())[EventKey::kLag] = int32_t(0);
    Raise(EventType::kPingPong, event);
}

// ---- Rooms -----------------------------------------------------------------------------------

void SystemController::OnRoomJoin(const ServerMessage& message)
{
    m_Facade->SetJoiningRoom(false);
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kRoomJoinError))
        return;
    auto manager = m_Facade->GetRoomManager();
    auto decoded = ServerRoom::FromTypedArray(Required(content->GetArray(Key::kJoinRoomKey), "Joined room"));
    decoded->SetRoomManager(manager.get());
    auto room = manager->ReplaceRoom(decoded, manager->ContainsGroup(decoded->GroupId()));
    auto users = content->GetArray(Key::kJoinUserListKey);
    if (users)
        for (int32_t i = 0; i < users->Size(); ++i)
        {
            auto userData = users->GetArray(i);
            auto user = GetOrCreateUser(userData, true, room);
            user->SetPlayerId(userData->GetShort(3), *room);
            room->AddUser(user);
        }
    room->SetIsJoined(true);
    m_Facade->SetLastJoinedRoom(room);
    auto event = NewSystemEvent(EventType::kRoomJoined);
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kRoomJoined, event);
}

void SystemController::OnJoinFailure(const ServerMessage& message)
{
    if (message.Content()->ContainsKey(Key::kErrorCodeKey))
        RaiseIfFailed(message.Content(), EventType::kRoomJoinError);
}

void SystemController::OnRoomCreate(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kRoomCreationError))
        return;
    auto manager = m_Facade->GetRoomManager();
    auto room = ServerRoom::FromTypedArray(Required(content->GetArray(Key::kRoomIdKey), "Created room"));
    room->SetRoomManager(manager.get());
    manager->AddRoom(room);
    auto event = NewSystemEvent(EventType::kRoomAdded);
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kRoomAdded, event);
}

// ---- Notices ---------------------------------------------------------------------------------

void SystemController::OnUserEnteredRoom(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    auto room = m_Facade->GetRoomManager()->GetRoomById(content->GetInt(Key::kNoticeRoomIdKey));
    if (!room)
        return;
    auto user = GetOrCreateUser(content->GetArray(Key::kNoticeUserKey), true, room);
    room->AddUser(user);
    auto event = NewSystemEvent(EventType::kUserEnteredRoom);
    (*event->GetParams())[EventKey::kUser] = user;
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kUserEnteredRoom, event);
}

void SystemController::OnUserLeftRoom(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    auto rooms = m_Facade->GetRoomManager();
    auto users = m_Facade->GetUserManager();
    auto room = rooms->GetRoomById(content->GetInt(Key::kNoticeRoomIdKey));
    auto user = users->GetUserById(content->GetInt(Key::kNoticeUserKey));
    if (!room || !user)
    {
        TransportLogDebug(m_Logger.get(), "User left a room the client does not know: room " + TextOr(room) + ", user " + TextOr(user));
        return;
    }
    room->RemoveUser(user);
    users->RemoveUser(user);
    if (user->IsItMe() && room->IsJoined())
    {
        room->SetIsJoined(false);
        if (rooms->GetJoinedRooms().empty())
            m_Facade->SetLastJoinedRoom(nullptr);
        if (!room->IsManaged())
            rooms->RemoveRoom(room);
    }
    auto event = NewSystemEvent(EventType::kUserLeftRoom);
    (*event->GetParams())[EventKey::kUser] = user;
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kUserLeftRoom, event);
}

void SystemController::OnUserLost(const ServerMessage& message)
{
    auto users = m_Facade->GetUserManager();
    auto user = users->GetUserById(message.Content()->GetInt(Key::kNoticeUserKey));
    if (!user)
        return;
    auto rooms = m_Facade->GetRoomManager();
    auto left = rooms->GetUserRooms(user);
    rooms->RemoveUser(user);
    users->ReleaseUser(user, true);
    for (const auto& room : left)
    {
        auto event = NewSystemEvent(EventType::kUserLeftRoom);
        (*event->GetParams())[EventKey::kUser] = user;
        (*event->GetParams())[EventKey::kRoom] = room;
        Raise(EventType::kUserLeftRoom, event);
    }
}

void SystemController::OnUserCountChange(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    auto room = m_Facade->GetRoomManager()->GetRoomById(content->GetInt(Key::kNoticeRoomIdKey));
    if (!room)
        return;
    const int32_t userCount = content->GetShort(Key::kNoticeUserCountKey);
    const int32_t spectatorCount =
        content->ContainsKey(Key::kNoticeSpectatorCountKey) ? content->GetShort(Key::kNoticeSpectatorCountKey) : 0;
    room->SetUserCount(userCount);
    room->SetSpectatorCount(spectatorCount);
    auto event = NewSystemEvent(EventType::kUserCountChanged);
    (*event->GetParams())[EventKey::kRoom] = room;
    (*event->GetParams())[EventKey::kUserCount] = userCount;
    (*event->GetParams())[EventKey::kSpectatorCount] = spectatorCount;
    Raise(EventType::kUserCountChanged, event);
}

void SystemController::OnRoomRemoved(const ServerMessage& message)
{
    auto rooms = m_Facade->GetRoomManager();
    auto room = rooms->GetRoomById(message.Content()->GetInt(Key::kNoticeRoomIdKey));
    if (!room)
        return;
    rooms->RemoveRoom(room);
    auto users = m_Facade->GetUserManager();
    for (const auto& user : room->UserList())
        users->RemoveUser(user);
    auto event = NewSystemEvent(EventType::kRoomRemoved);
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kRoomRemoved, event);
}

// ---- Variables, groups and room settings ------------------------------------------------------

void SystemController::OnRoomVariables(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    const int32_t roomId = content->GetInt(Key::kRoomIdKey);
    auto room = m_Facade->GetRoomManager()->GetRoomById(roomId);
    if (!room)
    {
        TransportLogWarn(m_Logger.get(), "Room variables update for an unknown room: " + std::to_string(roomId));
        return;
    }
    std::vector<std::string> changed;
    auto list = content->GetArray(Key::kVariableListKey);
    for (int32_t i = 0; list && i < list->Size(); ++i)
    {
        auto variable = RoomVariable::FromTypedArray(Required(list->GetArray(i), "Room variable"));
        room->SetVariable(variable);
        changed.push_back(variable->Name());
    }
    auto event = NewSystemEvent(EventType::kRoomVariablesUpdate);
    (*event->GetParams())[EventKey::kChangedVariables] = changed;
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kRoomVariablesUpdate, event);
}

void SystemController::OnUserVariables(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    const int32_t userId = content->GetInt(Key::kVariablesOwnerUserKey);
    auto user = m_Facade->GetUserManager()->GetUserById(userId);
    if (!user)
    {
        TransportLogWarn(m_Logger.get(), "User variables update for an unknown user: " + std::to_string(userId));
        return;
    }
    std::vector<std::string> changed;
    auto list = content->GetArray(Key::kVariableListKey);
    for (int32_t i = 0; list && i < list->Size(); ++i)
    {
        auto variable = UserVariable::FromTypedArray(Required(list->GetArray(i), "User variable"));
        user->SetVariable(variable);
        changed.push_back(variable->Name());
    }
    auto event = NewSystemEvent(EventType::kUserVariablesUpdate);
    (*event->GetParams())[EventKey::kChangedVariables] = changed;
    (*event->GetParams())[EventKey::kUser] = user;
    Raise(EventType::kUserVariablesUpdate, event);
}

void SystemController::OnGroupSubscribe(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kRoomGroupSubscribeError))
        return;
    const std::string group = content->GetText(Key::kGroupIdKey).value_or(std::string());
    auto rooms = m_Facade->GetRoomManager();
    if (rooms->ContainsGroup(group))
        TransportLogWarn(m_Logger.get(), "Group " + group + " is already subscribed");
    PopulateRoomList(content->GetArray(Key::kGroupRoomListKey));
    auto event = NewSystemEvent(EventType::kRoomGroupSubscribed);
    (*event->GetParams())[EventKey::kGroupId] = group;
    (*event->GetParams())[EventKey::kNewRooms] = rooms->GetRoomListFromGroup(group);
    Raise(EventType::kRoomGroupSubscribed, event);
}

void SystemController::OnGroupUnsubscribe(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kRoomGroupUnsubscribeError))
        return;
    const std::string group = content->GetText(Key::kGroupIdKey).value_or(std::string());
    auto rooms = m_Facade->GetRoomManager();
    if (!rooms->ContainsGroup(group))
        TransportLogWarn(m_Logger.get(), "Group " + group + " is not subscribed");
    rooms->RemoveGroup(group);
    auto event = NewSystemEvent(EventType::kRoomGroupUnsubscribed);
    (*event->GetParams())[EventKey::kGroupId] = group;
    Raise(EventType::kRoomGroupUnsubscribed, event);
}

void SystemController::OnRoomRename(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kRoomNameChangeError))
        return;
    const int32_t roomId = content->GetInt(Key::kRoomIdKey);
    auto rooms = m_Facade->GetRoomManager();
    auto room = rooms->GetRoomById(roomId);
    if (!room)
    {
        TransportLogWarn(m_Logger.get(), "Room settings change for an unknown room: " + std::to_string(roomId) + " (name)");
        return;
    }
    auto event = NewSystemEvent(EventType::kRoomNameChanged);
    (*event->GetParams())[EventKey::kOldName] = room->Name();
    rooms->ChangeRoomName(room, content->GetText(Key::kRoomNewNameKey).value_or(std::string()));
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kRoomNameChanged, event);
}

void SystemController::OnRoomPasswordState(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kRoomPasswordStateChangeError))
        return;
    const int32_t roomId = content->GetInt(Key::kRoomIdKey);
    auto rooms = m_Facade->GetRoomManager();
    auto room = rooms->GetRoomById(roomId);
    if (!room)
    {
        TransportLogWarn(m_Logger.get(), "Room settings change for an unknown room: " + std::to_string(roomId) + " (password)");
        return;
    }
    rooms->ChangeFlagC(room, content->GetBool(Key::kRoomNewPasswordKey));
    auto event = NewSystemEvent(EventType::kRoomPasswordStateChanged);
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kRoomPasswordStateChanged, event);
}

void SystemController::OnRoomCapacity(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kRoomCapacityChangeError))
        return;
    const int32_t roomId = content->GetInt(Key::kRoomIdKey);
    auto rooms = m_Facade->GetRoomManager();
    auto room = rooms->GetRoomById(roomId);
    if (!room)
    {
        TransportLogWarn(m_Logger.get(), "Room settings change for an unknown room: " + std::to_string(roomId) + " (capacity)");
        return;
    }
    rooms->ChangeRoomCapacity(room, content->GetInt(Key::kRoomMaxUsersKey), content->GetInt(Key::kRoomMaxSpectatorsKey));
    auto event = NewSystemEvent(EventType::kRoomCapacityChanged);
    (*event->GetParams())[EventKey::kRoom] = room;
    Raise(EventType::kRoomCapacityChanged, event);
}

void SystemController::OnSpectatorToPlayer(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kSpectatorToPlayerError))
        return;
    const int32_t roomId = content->GetInt(Key::kRoomIdKey);
    const int32_t userId = content->GetInt(Key::kSwitchUserIdKey);
    auto user = m_Facade->GetUserManager()->GetUserById(userId);
    auto room = m_Facade->GetRoomManager()->GetRoomById(roomId);
    if (!room)
    {
        TransportLogWarn(m_Logger.get(), "Room settings change for an unknown room: " + std::to_string(roomId) + " (player switch)");
        return;
    }
    if (!user)
    {
        TransportLogWarn(m_Logger.get(), "Player switch for an unknown user: " + std::to_string(userId));
        return;
    }
    if (!user->IsJoinedInRoom(*room))
    {
        TransportLogWarn(m_Logger.get(), "User " + user->ToString() + " is not joined in room " + room->ToString());
        return;
    }
    const int32_t playerId = content->GetShort(Key::kSwitchPlayerIdKey);
    user->SetPlayerId(playerId, *room);
    auto event = NewSystemEvent(EventType::kSpectatorToPlayer);
    (*event->GetParams())[EventKey::kRoom] = room;
    (*event->GetParams())[EventKey::kUser] = user;
    (*event->GetParams())[EventKey::kPlayerId] = playerId;
    Raise(EventType::kSpectatorToPlayer, event);
}

void SystemController::OnPlayerToSpectator(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    if (RaiseIfFailed(content, EventType::kPlayerToSpectatorError))
        return;
    const int32_t roomId = content->GetInt(Key::kRoomIdKey);
    const int32_t userId = content->GetInt(Key::kSwitchUserIdKey);
    auto user = m_Facade->GetUserManager()->GetUserById(userId);
    auto room = m_Facade->GetRoomManager()->GetRoomById(roomId);
    if (!room)
    {
        TransportLogWarn(m_Logger.get(), "Room settings change for an unknown room: " + std::to_string(roomId) + " (spectator switch)");
        return;
    }
    if (!user)
    {
        TransportLogWarn(m_Logger.get(), "Spectator switch for an unknown user: " + std::to_string(userId));
        return;
    }
    if (!user->IsJoinedInRoom(*room))
    {
        TransportLogWarn(m_Logger.get(), "User " + user->ToString() + " is not joined in room " + room->ToString());
        return;
    }
    user->SetPlayerId(-1, *room);
    auto event = NewSystemEvent(EventType::kPlayerToSpectator);
    (*event->GetParams())[EventKey::kRoom] = room;
    (*event->GetParams())[EventKey::kUser] = user;
    Raise(EventType::kPlayerToSpectator, event);
}

// ---- Messages and searches -------------------------------------------------------------------

void SystemController::OnGenericMessage(const ServerMessage& message)
{
    const TypedObjectPtr& content = message.Content();
    const uint8_t type = content->GetByte(Key::kMessageTypeKey);
    auto users = m_Facade->GetUserManager();
    auto event = std::shared_ptr<ServerEvent>();
    auto decodedSender = [&]() {
        return ServerUser::FromTypedArray(Required(content->GetArray(Key::kMessageSenderDataKey), "Sender data"), nullptr);
    };
    switch (type)
    {
    case 0:
    {
        const int32_t roomId = content->GetInt(Key::kMessageRoomIdKey);
        auto room = m_Facade->GetRoomManager()->GetRoomById(roomId);
        if (!room)
        {
            TransportLogWarn(m_Logger.get(), "Room message for an unknown room: " + std::to_string(roomId));
            return;
        }
        event = NewSystemEvent(EventType::kRoomMessage);
        (*event->GetParams())[EventKey::kRoom] = room;
        (*event->GetParams())[EventKey::kSender] = users->GetUserById(content->GetInt(Key::kMessageSenderIdKey));
        break;
    }
    case 1:
    {
        auto sender = users->GetUserById(content->GetInt(Key::kMessageSenderIdKey));
        if (!sender)
        {
            if (!content->ContainsKey(Key::kMessageSenderDataKey))
            {
                TransportLogWarn(m_Logger.get(), "User message from an unknown sender without sender data");
                return;
            }
            sender = decodedSender();
        }
        event = NewSystemEvent(EventType::kUserMessage);
        (*event->GetParams())[EventKey::kSender] = sender;
        break;
    }
    case 2:
    case 3:
        event = NewSystemEvent(type == 2 ? EventType::kMessageType2 : EventType::kMessageType3);
        (*event->GetParams())[EventKey::kSender] = decodedSender();
        break;
    case 4:
    {
        event = NewSystemEvent(EventType::kObjectMessage);
        (*event->GetParams())[EventKey::kSender] = users->GetUserById(content->GetInt(Key::kMessageSenderIdKey));
        (*event->GetParams())[EventKey::kMessage] = content->GetObject(Key::kMessageParametersKey);
        Raise(EventType::kObjectMessage, event);
        return;
    }
    case 5:
        OnBuddyMessage(message);
        return;
    default:
        return; // higher types are ignored
    }
    (*event->GetParams())[EventKey::kMessage] = content->GetText(Key::kMessageTextKey).value_or(std::string());
    (*event->GetParams())[EventKey::kData] = content->GetObject(Key::kMessageParametersKey);
    m_Facade->DispatchEvent(event);
}

void SystemController::OnRoomSearch(const ServerMessage& message)
{
    auto list = message.Content()->GetArray(ProtocolLiterals::ContentKey::kSearchResultRoomsKey);
    auto rooms = m_Facade->GetRoomManager();
    std::vector<std::shared_ptr<ServerRoom>> found;
    for (int32_t i = 0; list && i < list->Size(); ++i)
    {
        auto room = ServerRoom::FromTypedArray(Required(list->GetArray(i), "Room data"));
        if (auto held = rooms->GetRoomById(room->Id()))
            room->SetIsJoined(held->IsJoined());
        found.push_back(room);
    }
    auto event = NewSystemEvent(EventType::kRoomFindResult);
    (*event->GetParams())[EventKey::kRooms] = found;
    Raise(EventType::kRoomFindResult, event);
}

void SystemController::OnUserSearch(const ServerMessage& message)
{
    auto list = message.Content()->GetArray(ProtocolLiterals::ContentKey::kSearchResultUsersKey);
    auto me = m_Facade->GetMySelf();
    if (!me)
        throw ServerClientError("User search result without a signed-in user");
    std::vector<std::shared_ptr<ServerUser>> found;
    for (int32_t i = 0; list && i < list->Size(); ++i)
    {
        auto user = ServerUser::FromTypedArray(Required(list->GetArray(i), "User data"), nullptr);
        found.push_back(user->Id() == me->Id() ? me : user);
    }
    auto event = NewSystemEvent(EventType::kUserFindResult);
    (*event->GetParams())[EventKey::kUsers] = found;
    Raise(EventType::kUserFindResult, event);
}
