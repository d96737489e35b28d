// SystemController: receives every decoded message for controller 0 (replies to the client's
// system requests and the server's own notices), picks the reply handler by action id and
// lets it update the facade's users and rooms and raise the game's events. Runs on the
// thread that delivers decoded messages; takes no lock of its own.
#pragma once

#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/ServerTransport.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class ServerRoom;
class ServerUser;
class TypedArray;
class TypedObject;
class ServerEvent;

using SystemActionHandler = std::function<void(const ServerMessage&)>;

class SystemController : public ControllerBase
{
public:
    explicit SystemController(ServerTransport* transport);

    void HandleMessage(const std::shared_ptr<ServerMessage>& message) override;
    bool HasHandler(int32_t actionId) const { return m_Handlers.count(actionId) != 0; }
    // Ids in the order they were registered.
    const std::vector<int32_t>& RegisteredActions() const { return m_Order; }

    // The action id's name when the protocol defines one, else the number.
    static std::string ActionName(int32_t actionId);

private:
    void RegisterHandlers();
    void Register(int32_t actionId, void (SystemController::*handler)(const ServerMessage&));

    // Shared by several handlers.
    void PopulateRoomList(const std::shared_ptr<TypedArray>& rooms);
    std::shared_ptr<ServerUser> GetOrCreateUser(const std::shared_ptr<TypedArray>& userData, bool addToManager,
                                                const std::shared_ptr<ServerRoom>& room);
    // The failure path: true when the reply carries an error; raises the failure event.
    bool RaiseIfFailed(const std::shared_ptr<TypedObject>& content, const char* failureEvent);
    void Raise(const char* type, std::shared_ptr<ServerEvent> event = nullptr);

    void OnSessionOpen(const ServerMessage& message);
    void OnSignIn(const ServerMessage& message);
    void OnSignOut(const ServerMessage& message);
    void OnRoomJoin(const ServerMessage& message);
    void OnRoomCreate(const ServerMessage& message);
    void OnGenericMessage(const ServerMessage& message);
    void OnRoomRename(const ServerMessage& message);
    void OnRoomPasswordState(const ServerMessage& message);
    void OnRoomCapacity(const ServerMessage& message);
    void OnRoomVariables(const ServerMessage& message);
    void OnUserVariables(const ServerMessage& message);
    void OnGroupSubscribe(const ServerMessage& message);
    void OnGroupUnsubscribe(const ServerMessage& message);
    void OnSpectatorToPlayer(const ServerMessage& message);
    void OnPlayerToSpectator(const ServerMessage& message);
    void OnRoomSearch(const ServerMessage& message);
    void OnUserSearch(const ServerMessage& message);
    void OnPingPong(const ServerMessage& message);
    void OnUserEnteredRoom(const ServerMessage& message);
    void OnUserCountChange(const ServerMessage& message);
    void OnUserLost(const ServerMessage& message);
    void OnRoomRemoved(const ServerMessage& message);
    void OnUserLeftRoom(const ServerMessage& message);
    void OnClientDisconnection(const ServerMessage& message);
    void OnReconnectionStop(const ServerMessage& message);
    void OnJoinFailure(const ServerMessage& message);

    // Buddies, invitations and area rooms (SystemControllerBuddies.cpp).
    void OnBuddyListInit(const ServerMessage& message);
    void OnBuddyAdd(const ServerMessage& message);
    void OnBuddyRemove(const ServerMessage& message);
    void OnBuddyBlock(const ServerMessage& message);
    void OnBuddyOnlineState(const ServerMessage& message);
    void OnBuddyVariables(const ServerMessage& message);
    void OnBuddyMessage(const ServerMessage& message);
    void OnInvitation(const ServerMessage& message);
    void OnInvitationReply(const ServerMessage& message);
    void OnAreaList(const ServerMessage& message);
    void OnAreaItemVariables(const ServerMessage& message);

    std::unordered_map<int32_t, SystemActionHandler> m_Handlers;
    std::vector<int32_t> m_Order;
};
