// Requests of the game-server client: every command sent to the server is a ServerRequest
// that owns its content object, knows its kind id and the server controller that handles it.
// The facade validates it, executes it (fills the content) and turns it into a ServerMessage
// for the transport. Built and sent on the game's main thread.
#pragma once

#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/ServerMessage.h"

#include <cstdint>
#include <memory>
#include <string>

class ServerClientFacade;

// Kind ids the server dispatches on; the same number space as the system action ids.
enum RequestKind : int32_t
{
    kRequestSessionOpen = 0,
    kRequestSignIn = 1,
    kRequestSignOut = 2,
    kRequestRoomJoin = 4,
    kRequestRoomCreate = 6,
    kRequestGenericMessage = 7,
    kRequestRoomRename = 8,
    kRequestRoomPasswordChange = 9,
    kRequestRoomVariablesSet = 11,
    kRequestUserVariablesSet = 12,
    kRequestExtensionCommand = 13,
    kRequestRoomLeave = 14,
    kRequestRoomGroupSubscribe = 15,
    kRequestRoomGroupUnsubscribe = 16,
    kRequestPlayerSwitch = 17,
    kRequestSpectatorSwitch = 18,
    kRequestRoomCapacityChange = 19,
    kRequestManualDisconnect = 26,
    kRequestRoomSearch = 27,
    kRequestUserSearch = 28,
    kRequestPingPong = 29,
    kRequestAreaPositionSet = 30,
    kRequestBuddyListInit = 200,
    kRequestBuddyAdd = 201,
    kRequestBuddyRemove = 202,
    kRequestBuddyBlock = 203,
    kRequestBuddyOnlineState = 204,
    kRequestBuddyVariablesSet = 205,
    kRequestInvitationSend = 300,
};

class ServerRequest
{
public:
    virtual ~ServerRequest() = default;

    // Checks the request against the facade's state; raises RequestValidationError.
    virtual void Validate(ServerClientFacade& facade);
    // Writes the request's parameters into its content; may raise ServerClientError.
    virtual void Execute(ServerClientFacade& facade);
    // A new message record sharing this request's content object.
    virtual std::shared_ptr<ServerMessage> GetMessage() const;

    int32_t Kind() const { return m_Kind; }
    int32_t TargetController() const { return m_TargetController; }
    bool IsEncrypted() const { return m_Encrypted; }
    const TypedObjectPtr& Content() const { return m_Content; }
    virtual std::string ToText() const;

protected:
    explicit ServerRequest(int32_t kind, int32_t targetController = ProtocolLiterals::Packet::kSystemControllerId);

    TypedObjectPtr m_Content;
    int32_t m_Kind;
    int32_t m_TargetController;
    bool m_Encrypted = false;
};
