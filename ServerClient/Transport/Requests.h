// The request kinds the client sends: session open and manual disconnect (sent by the facade),
// sign-in and sign-out, room join and leave, room and user text messages, extension
// commands, variables, room settings, player/spectator switches and room groups. Each kind
// validates against the facade, then writes its content under its own keys.
#pragma once

#include "ServerClient/Transport/ServerRequest.h"

#include <any>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class ServerRoom;
class ServerUser;
class RoomVariable;
class UserVariable;

using OptionalText = std::optional<std::string>;
using RoomPtr = std::shared_ptr<ServerRoom>;

// MD5 of token + password as lowercase hex, the form the server checks.
std::string PasswordDigest(const OptionalText& sessionToken, const std::string& password);

class SessionOpenRequest : public ServerRequest
{
public:
    SessionOpenRequest(const std::string& apiVersion, const OptionalText& reconnectionToken,
                       const std::string& clientDescription);
};

class SignInRequest : public ServerRequest
{
public:
    SignInRequest(OptionalText userName, OptionalText password, OptionalText realm,
                  TypedObjectPtr parameters = nullptr);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    OptionalText m_Realm;
    OptionalText m_UserName;
    std::string m_Password;
    TypedObjectPtr m_Parameters;
};

class SignOutRequest : public ServerRequest
{
public:
    SignOutRequest();
    void Validate(ServerClientFacade& facade) override;
};

// What a join names: a room name, a room id or a room object.
using RoomReference = std::variant<std::monostate, std::string, int32_t, RoomPtr>;

class RoomJoinRequest : public ServerRequest
{
public:
    explicit RoomJoinRequest(const RoomReference& room, OptionalText password = std::nullopt,
                             std::optional<int32_t> roomToLeave = std::nullopt, bool asSpectator = false);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    int32_t m_RoomId = -1;
    OptionalText m_RoomName;
    OptionalText m_Password;
    std::optional<int32_t> m_RoomToLeave;
    bool m_AsSpectator = false;
};

class RoomLeaveRequest : public ServerRequest
{
public:
    explicit RoomLeaveRequest(RoomPtr room = nullptr);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    RoomPtr m_Room;
};

enum GenericMessageType : int32_t
{
    kGenericMessagePublic = 0,
    kGenericMessagePrivate = 1,
    kGenericMessageModerator = 2,
    kGenericMessageAdmin = 3,
    kGenericMessageObject = 4,
    kGenericMessageBuddy = 5,
};

class GenericMessageRequest : public ServerRequest
{
public:
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

protected:
    GenericMessageRequest();

    int32_t m_Type = -1;
    RoomPtr m_Room;
    std::string m_Text;
    TypedObjectPtr m_Parameters;
    std::any m_Recipient; // by type: a user id (int32_t), a group text, a room or a user
    int32_t m_RecipientMode = -1;
};

class RoomTextMessageRequest : public GenericMessageRequest
{
public:
    explicit RoomTextMessageRequest(std::string text, TypedObjectPtr parameters = nullptr, RoomPtr room = nullptr);
};

class UserTextMessageRequest : public GenericMessageRequest
{
public:
    UserTextMessageRequest(std::string text, int32_t recipientId, TypedObjectPtr parameters = nullptr);
};

class ExtensionCommandRequest : public ServerRequest
{
public:
    ExtensionCommandRequest(OptionalText command, TypedObjectPtr parameters, RoomPtr room = nullptr,
                            bool datagram = false);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;
    std::shared_ptr<ServerMessage> GetMessage() const override;

private:
    OptionalText m_Command;
    TypedObjectPtr m_Parameters;
    RoomPtr m_Room;
    bool m_Datagram = false;
};

class ManualDisconnectRequest : public ServerRequest
{
public:
    ManualDisconnectRequest();
};

// Asks the server for a ping-pong reply (a round trip through the ordered stream).
class PingPongRequest : public ServerRequest
{
public:
    PingPongRequest();
};

class RoomVariablesSetRequest : public ServerRequest
{
public:
    explicit RoomVariablesSetRequest(std::vector<std::shared_ptr<RoomVariable>> variables, RoomPtr room = nullptr);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::vector<std::shared_ptr<RoomVariable>> m_Variables;
    RoomPtr m_Room;
};

class UserVariablesSetRequest : public ServerRequest
{
public:
    explicit UserVariablesSetRequest(std::vector<std::shared_ptr<UserVariable>> variables);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::vector<std::shared_ptr<UserVariable>> m_Variables;
};

class RoomRenameRequest : public ServerRequest
{
public:
    RoomRenameRequest(RoomPtr room, std::string newName);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    RoomPtr m_Room;
    std::string m_NewName;
};

class RoomPasswordChangeRequest : public ServerRequest
{
public:
    RoomPasswordChangeRequest(RoomPtr room, OptionalText newPassword);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    RoomPtr m_Room;
    OptionalText m_NewPassword;
};

class RoomCapacityChangeRequest : public ServerRequest
{
public:
    RoomCapacityChangeRequest(RoomPtr room, int32_t maxUsers, int32_t maxSpectators);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    RoomPtr m_Room;
    int32_t m_MaxUsers;
    int32_t m_MaxSpectators;
};

// Spectator-to-player (PlayerSwitchRequest) and player-to-spectator (SpectatorSwitchRequest).
class PlayerSwitchRequest : public ServerRequest
{
public:
    explicit PlayerSwitchRequest(RoomPtr room = nullptr);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

protected:
    PlayerSwitchRequest(int32_t kind, RoomPtr room);
    RoomPtr m_Room;
};

class SpectatorSwitchRequest : public PlayerSwitchRequest
{
public:
    explicit SpectatorSwitchRequest(RoomPtr room = nullptr);
};

// What a new room is to be; the optional parts are sent only when present.
struct RoomCreateSettings
{
    std::string name;
    OptionalText password;
    OptionalText group;
    bool firstFlag = false;
    int16_t maxUsers = 10;
    int16_t maxSpectators = 0;
    int16_t maxVariables = 5;
    std::vector<std::shared_ptr<RoomVariable>> variables;
    std::optional<std::array<bool, 4>> firstFlagSet;
    std::optional<std::array<bool, 4>> secondFlagSet;
    struct Extension
    {
        std::string id;
        std::string second;
        std::string third;
    };
    std::optional<Extension> extension;
    bool furtherFlag = false;
};

class RoomCreateRequest : public ServerRequest
{
public:
    explicit RoomCreateRequest(RoomCreateSettings settings, bool autoJoin = false, RoomPtr roomToLeave = nullptr);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    RoomCreateSettings m_Settings;
    bool m_AutoJoin;
    RoomPtr m_RoomToLeave;
};

class RoomGroupSubscribeRequest : public ServerRequest
{
public:
    explicit RoomGroupSubscribeRequest(std::string group);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

protected:
    RoomGroupSubscribeRequest(int32_t kind, std::string group);
    std::string m_Group;
};

class RoomGroupUnsubscribeRequest : public RoomGroupSubscribeRequest
{
public:
    explicit RoomGroupUnsubscribeRequest(std::string group);
};
