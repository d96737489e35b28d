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

class AreaVector;
class BuddyVariable;
class MatchExpression;
class ServerBuddy;
class ServerRoom;
class ServerUser;
class RoomVariable;
class UserVariable;

using OptionalText = std::optional<std::string>;
using RoomPtr = std::shared_ptr<ServerRoom>;

// The MD5 digest of the bytes as 32 lowercase hexadecimal digits.
std::string Md5Hex(const std::string& text);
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
    std::optional<std::vector<std::shared_ptr<ServerUser>>> m_Recipients; // object messages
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

// Type 4: a data object to the room, or to some of its users.
class ObjectMessageRequest : public GenericMessageRequest
{
public:
    ObjectMessageRequest(TypedObjectPtr parameters, RoomPtr room = nullptr,
                         std::optional<std::vector<std::shared_ptr<ServerUser>>> recipients = std::nullopt);
};

// Type 5: a text to a buddy, by the buddy's user id.
class BuddyMessageRequest : public GenericMessageRequest
{
public:
    BuddyMessageRequest(std::string text, int32_t recipientId, TypedObjectPtr parameters = nullptr);
};

// Types 2, 3 and the higher ones: a text to a user, a room or a group, by recipient mode.
enum RecipientMode : int32_t
{
    kRecipientUser = 0,
    kRecipientRoom = 1,
    kRecipientGroup = 2,
};

class RecipientModeMessageRequest : public GenericMessageRequest
{
public:
    // recipient: a user (mode 0), a room (mode 1) or a group text (mode 2).
    RecipientModeMessageRequest(int32_t type, std::string text, std::any recipient, int32_t recipientMode,
                                TypedObjectPtr parameters = nullptr);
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
    // Set for an area room: its vectors travel as float arrays when the default vector is a
    // float vector, as integer arrays otherwise.
    struct Area
    {
        std::shared_ptr<AreaVector> defaultVector;
        struct Bounds
        {
            std::shared_ptr<AreaVector> lower;
            std::shared_ptr<AreaVector> higher;
        };
        std::optional<Bounds> bounds;
        int16_t firstLimit = 0;
        int16_t secondLimit = 0;
        bool flag = false;
    };
    std::optional<Area> area;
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

// What a search matches: a chain of match expressions.
using MatchExpressionPtr = std::shared_ptr<MatchExpression>;

class RoomSearchRequest : public ServerRequest
{
public:
    RoomSearchRequest(MatchExpressionPtr expression, OptionalText group = std::nullopt, int32_t limit = 0);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    MatchExpressionPtr m_Expression;
    OptionalText m_Group;
    int32_t m_Limit;
};

// The target of a user search: a room, a group text, or nothing.
using UserSearchTarget = std::variant<std::monostate, RoomPtr, std::string>;

class UserSearchRequest : public ServerRequest
{
public:
    UserSearchRequest(MatchExpressionPtr expression, UserSearchTarget target = {}, int32_t limit = 0);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    MatchExpressionPtr m_Expression;
    UserSearchTarget m_Target;
    int32_t m_Limit;
};

class BuddyListInitRequest : public ServerRequest
{
public:
    BuddyListInitRequest();
    void Validate(ServerClientFacade& facade) override;
};

class BuddyAddRequest : public ServerRequest
{
public:
    explicit BuddyAddRequest(std::string name);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::string m_Name;
};

class BuddyRemoveRequest : public ServerRequest
{
public:
    explicit BuddyRemoveRequest(std::string name);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::string m_Name;
};

class BuddyBlockRequest : public ServerRequest
{
public:
    BuddyBlockRequest(std::string name, bool blocked);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::string m_Name;
    bool m_Blocked;
};

class BuddyOnlineStateRequest : public ServerRequest
{
public:
    explicit BuddyOnlineStateRequest(bool online);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    bool m_Online;
};

class BuddyVariablesSetRequest : public ServerRequest
{
public:
    explicit BuddyVariablesSetRequest(std::vector<std::shared_ptr<BuddyVariable>> variables);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::vector<std::shared_ptr<BuddyVariable>> m_Variables;
};

// An invitee is a user or a buddy.
using Invitee = std::variant<std::shared_ptr<ServerUser>, std::shared_ptr<ServerBuddy>>;

class InvitationSendRequest : public ServerRequest
{
public:
    static constexpr int32_t kMaxInvitees = 8;
    static constexpr int32_t kMinSeconds = 5;
    static constexpr int32_t kMaxSeconds = 300;

    InvitationSendRequest(std::vector<Invitee> invitees, int32_t seconds, TypedObjectPtr parameters = nullptr);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::vector<Invitee> m_Invitees;
    int32_t m_Seconds;
    TypedObjectPtr m_Parameters;
};

class AreaPositionSetRequest : public ServerRequest
{
public:
    explicit AreaPositionSetRequest(std::shared_ptr<AreaVector> position, RoomPtr room = nullptr);
    void Validate(ServerClientFacade& facade) override;
    void Execute(ServerClientFacade& facade) override;

private:
    std::shared_ptr<AreaVector> m_Position;
    RoomPtr m_Room;
};
