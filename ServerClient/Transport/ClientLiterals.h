// ---------------------------------------------------------------------------------------
// Requests, system replies, notices, extension messages and the facade's events.
// Content keys and action ids are shared with the game server; event types and parameter
// keys with the game's listeners.
// ---------------------------------------------------------------------------------------
#pragma once

#include <cstdint>

namespace protocol
{
// Keys every reply may carry.
inline constexpr const char* kErrorCodeKey = "ec";
inline constexpr const char* kErrorParamsKey = "ep";

// Session open (request kind 0).
inline constexpr const char* kSessionTokenKey = "tk";
inline constexpr const char* kSessionApiVersionKey = "api";
inline constexpr const char* kSessionCompressionKey = "ct";
inline constexpr const char* kSessionReconnectTokenKey = "rt";
inline constexpr const char* kSessionClientKey = "cl";
inline constexpr const char* kSessionMaxMessageKey = "ms";

// Sign-in (1) and sign-out (2).
inline constexpr const char* kSignInRealmKey = "zn";
inline constexpr const char* kSignInUserNameKey = "un";
inline constexpr const char* kSignInPasswordKey = "pw";
inline constexpr const char* kParametersKey = "p"; // also sign-in data and extension parameters
inline constexpr const char* kSignInLevelKey = "lv";
inline constexpr const char* kSignInUserIdKey = "id";
inline constexpr const char* kSignInRoomListKey = "rl";
inline constexpr const char* kSignInReconnectSecondsKey = "rs";

// Room join (4) and leave (14).
inline constexpr const char* kJoinRoomKey = "r";
inline constexpr const char* kJoinUserListKey = "ul";
inline constexpr const char* kJoinNameKey = "n";
inline constexpr const char* kJoinIdKey = "i";
inline constexpr const char* kJoinPasswordKey = "ps";
inline constexpr const char* kJoinRoomToLeaveKey = "lr";
inline constexpr const char* kJoinAsSpectatorKey = "sp";
inline constexpr const char* kRoomIdKey = "r"; // room id of leave, notices, extensions, room settings

// Generic messages (7).
inline constexpr const char* kMessageRoomIdKey = "r";
inline constexpr const char* kMessageSenderIdKey = "u";
inline constexpr const char* kMessageTextKey = "m";
inline constexpr const char* kMessageTypeKey = "t";
inline constexpr const char* kMessageRecipientKey = "rc";
inline constexpr const char* kMessageRecipientModeKey = "rm";
inline constexpr const char* kMessageParametersKey = "p";
inline constexpr const char* kMessageSenderDataKey = "sd";

// Extension commands (13, controller 1).
inline constexpr const char* kExtensionCommandKey = "c";
inline constexpr const char* kExtensionParametersKey = "p";
inline constexpr const char* kExtensionRoomIdKey = "r";

// Variables (11, 12), room settings (8, 9, 19), player switches (17, 18), groups (15, 16).
inline constexpr const char* kVariablesOwnerUserKey = "u";
inline constexpr const char* kVariableListKey = "vl";
inline constexpr const char* kRoomNewNameKey = "n";
inline constexpr const char* kRoomNewPasswordKey = "pw";
inline constexpr const char* kRoomMaxUsersKey = "mu";
inline constexpr const char* kRoomMaxSpectatorsKey = "mv";
inline constexpr const char* kSwitchUserIdKey = "u";
inline constexpr const char* kSwitchPlayerIdKey = "pi";
inline constexpr const char* kGroupIdKey = "g";
inline constexpr const char* kGroupRoomListKey = "rl";

// Server notices.
inline constexpr const char* kNoticeRoomIdKey = "r";
inline constexpr const char* kNoticeUserKey = "u";
inline constexpr const char* kNoticeUserCountKey = "uc";
inline constexpr const char* kNoticeSpectatorCountKey = "sc";
inline constexpr const char* kNoticeReasonKey = "dr";

// System action ids: replies carry their request's kind; notices have ids of their own.
enum SystemAction : int32_t
{
    kActionSessionOpen = 0,
    kActionSignIn = 1,
    kActionSignOut = 2,
    kActionRoomJoin = 4,
    kActionRoomCreate = 6,
    kActionGenericMessage = 7,
    kActionRoomRename = 8,
    kActionRoomPasswordState = 9,
    kActionRoomVariables = 11,
    kActionUserVariables = 12,
    kActionExtension = 13,
    kActionRoomLeave = 14,
    kActionGroupSubscribe = 15,
    kActionGroupUnsubscribe = 16,
    kActionSpectatorToPlayer = 17,
    kActionPlayerToSpectator = 18,
    kActionRoomCapacity = 19,
    kActionManualDisconnect = 26,
    kActionRoomSearch = 27,
    kActionUserSearch = 28,
    kActionPingPong = 29,
    kActionAreaPosition = 30,
    kActionBuddyListInit = 200,
    kActionBuddyAdd = 201,
    kActionBuddyRemove = 202,
    kActionBuddyBlock = 203,
    kActionBuddyOnlineState = 204,
    kActionBuddyVariables = 205,
    kActionInvitation = 300,
    kActionInvitationReply = 301,
    kActionInvitationReplyError = 303,
    kActionUserEnteredRoom = 1000,
    kActionUserCountChange = 1001,
    kActionUserLost = 1002,
    kActionRoomRemoved = 1003,
    kActionUserLeftRoom = 1004,
    kActionClientDisconnection = 1005,
    kActionReconnectionStop = 1006,
    kActionJoinFailure = 1007,
};

// Sign-in digest: each MD5 byte as two lowercase hex digits.
inline constexpr const char* kDigestByteFormat = "%02x";
inline constexpr const char* kVersionSeparator = ".";
inline constexpr const char* kClientDescription = "Orvex native client";

// Event types of the facade (ServerEvent family).
namespace events
{
inline constexpr const char* kConnection = "connection";
inline constexpr const char* kReconnecting = "reconnecting";
inline constexpr const char* kConnectionResumed = "connectionResumed";
inline constexpr const char* kPingPong = "pingPong";
inline constexpr const char* kTransportIoError = "transportIoError";
inline constexpr const char* kConnectionLost = "connectionLost";
inline constexpr const char* kTunnelAttempt = "tunnelAttempt";
inline constexpr const char* kHandshakeReply = "handshakeReply";
inline constexpr const char* kSignIn = "signIn";
inline constexpr const char* kSignInError = "signInError";
inline constexpr const char* kSignOut = "signOut";
inline constexpr const char* kRoomAdded = "roomAdded";
inline constexpr const char* kRoomRemoved = "roomRemoved";
inline constexpr const char* kRoomCreationError = "roomCreationError";
inline constexpr const char* kRoomJoined = "roomJoined";
inline constexpr const char* kRoomJoinError = "roomJoinError";
inline constexpr const char* kUserEnteredRoom = "userEnteredRoom";
inline constexpr const char* kUserLeftRoom = "userLeftRoom";
inline constexpr const char* kUserCountChanged = "userCountChanged";
inline constexpr const char* kRoomMessage = "roomMessage";
inline constexpr const char* kUserMessage = "userMessage";
inline constexpr const char* kMessageType2 = "messageType2";
inline constexpr const char* kMessageType3 = "messageType3";
inline constexpr const char* kObjectMessage = "objectMessage";
inline constexpr const char* kExtensionResponse = "extensionResponse";
inline constexpr const char* kRoomVariablesUpdate = "roomVariablesUpdate";
inline constexpr const char* kUserVariablesUpdate = "userVariablesUpdate";
inline constexpr const char* kRoomGroupSubscribed = "roomGroupSubscribed";
inline constexpr const char* kRoomGroupUnsubscribed = "roomGroupUnsubscribed";
inline constexpr const char* kRoomGroupSubscribeError = "roomGroupSubscribeError";
inline constexpr const char* kRoomGroupUnsubscribeError = "roomGroupUnsubscribeError";
inline constexpr const char* kSpectatorToPlayer = "spectatorToPlayer";
inline constexpr const char* kPlayerToSpectator = "playerToSpectator";
inline constexpr const char* kSpectatorToPlayerError = "spectatorToPlayerError";
inline constexpr const char* kPlayerToSpectatorError = "playerToSpectatorError";
inline constexpr const char* kRoomNameChanged = "roomNameChanged";
inline constexpr const char* kRoomNameChangeError = "roomNameChangeError";
inline constexpr const char* kRoomPasswordStateChanged = "roomPasswordStateChanged";
inline constexpr const char* kRoomPasswordStateChangeError = "roomPasswordStateChangeError";
inline constexpr const char* kRoomCapacityChanged = "roomCapacityChanged";
inline constexpr const char* kRoomCapacityChangeError = "roomCapacityChangeError";
inline constexpr const char* kRoomFindResult = "roomFindResult";
inline constexpr const char* kUserFindResult = "userFindResult";
} // namespace events

// Parameter keys of the facade's events.
namespace params
{
inline constexpr const char* kSuccess = "success";
inline constexpr const char* kErrorMessage = "errorMessage";
inline constexpr const char* kErrorCode = "errorCode";
inline constexpr const char* kReason = "reason";
inline constexpr const char* kRoom = "room";
inline constexpr const char* kUser = "user";
inline constexpr const char* kSignInRealm = "signInRealm";
inline constexpr const char* kSignOutRealm = "signOutRealm";
inline constexpr const char* kData = "data";
inline constexpr const char* kMessage = "message";
inline constexpr const char* kSender = "sender";
inline constexpr const char* kOldName = "oldName";
inline constexpr const char* kGroupId = "groupId";
inline constexpr const char* kNewRooms = "newRooms";
inline constexpr const char* kChangedVariables = "changedVariables";
inline constexpr const char* kUserCount = "userCount";
inline constexpr const char* kSpectatorCount = "spectatorCount";
inline constexpr const char* kPlayerId = "playerId";
inline constexpr const char* kRooms = "rooms";
inline constexpr const char* kUsers = "users";
inline constexpr const char* kLag = "lag";
inline constexpr const char* kCommand = "command";
inline constexpr const char* kParameters = "parameters";
inline constexpr const char* kRoomId = "roomId";
inline constexpr const char* kPacketId = "packetId";
} // namespace params
} // namespace protocol
