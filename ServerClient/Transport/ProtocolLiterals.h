// Every fixed text and number of the binary game-server protocol that client and server must
// agree on: packet-object keys, event types and their parameter keys, command words, reason
// texts and markers. Compiled by the client library and by the local game server, so the two
// cannot drift. Header only, no dependencies; any thread.
//
// Layout: one namespace per section, each opened by a banner line. Add a new section at the end
// of the file (or new lines at the end of a section) so that appends by several people merge
// without conflicts.
#pragma once

#include <cstdint>

namespace ProtocolLiterals
{
// ==== Markers shared by several texts ===========================================================
inline constexpr const char kNullMarker[] = "null";
// The text form of a library log event: this, then the event's type.
inline constexpr const char kLogEventText[] = "ServerLogEvent: ";

// ==== Packet object (the decoded body of every binary packet) ===================================
namespace Packet
{
inline constexpr const char kControllerIdKey[] = "c";
inline constexpr const char kActionIdKey[] = "a";
inline constexpr const char kParametersKey[] = "p";
inline constexpr const char kUserIdKey[] = "u";
inline constexpr const char kPacketIdKey[] = "i";

// Controller ids named by the packet object.
inline constexpr int32_t kSystemControllerId = 0;
inline constexpr int32_t kExtensionControllerId = 1;

// Header byte bits.
inline constexpr uint8_t kBinaryBit = 0x80;
inline constexpr uint8_t kEncryptedBit = 0x40;
inline constexpr uint8_t kCompressedBit = 0x20;
inline constexpr uint8_t kTunnelledBit = 0x10;
inline constexpr uint8_t kBigSizedBit = 0x08;
} // namespace Packet

// ==== Transport events (transport client -> facade) =============================================
namespace TransportEventType
{
inline constexpr const char kConnect[] = "connect"; // same text as the tunnel's connect command
inline constexpr const char kConnectionLost[] = "connectionLost";
inline constexpr const char kReconnecting[] = "reconnectionTry";
inline constexpr const char kIoError[] = "ioError";
inline constexpr const char kOtherError[] = "otherError";
inline constexpr const char kDataError[] = "dataError";
} // namespace TransportEventType

// ==== Tunnel events (HTTP tunnel -> transport client) ===========================================
namespace TunnelEventType
{
inline constexpr const char kConnect[] = "connect";
inline constexpr const char kDisconnect[] = "disconnect";
inline constexpr const char kData[] = "data"; // same text as the data key and the data command
inline constexpr const char kIoError[] = "ioError";
inline constexpr const char kOtherError[] = "otherError";
} // namespace TunnelEventType

// ==== Event parameter keys ======================================================================
namespace EventKey
{
inline constexpr const char kSuccess[] = "success";
inline constexpr const char kReconnection[] = "isReconnection";
inline constexpr const char kReason[] = "reason";
inline constexpr const char kMessage[] = "message"; // shared by transport, tunnel and log events
inline constexpr const char kData[] = "data";       // same text as the tunnel's data command
} // namespace EventKey

// ==== Connection modes ==========================================================================
namespace ConnectionModeText
{
inline constexpr const char kSocket[] = "socket";
inline constexpr const char kHttpTunnel[] = "http";
inline constexpr const char kWebSocket[] = "websocket";
inline constexpr const char kWebSocketSecure[] = "websocket-secure";
} // namespace ConnectionModeText

// ==== Disconnection reasons =====================================================================
namespace DisconnectionReasonText
{
// Server-given reasons, by the index the server sends.
inline constexpr const char kIdle[] = "idle";
inline constexpr const char kKick[] = "kick";
inline constexpr const char kBan[] = "ban";
// Client-side reasons.
inline constexpr const char kManual[] = "manual";
inline constexpr const char kUnknown[] = "unknown";
} // namespace DisconnectionReasonText

// ==== Transport worker queue items (client-internal) ============================================
namespace ThreadItemKey
{
inline constexpr const char kCallback[] = "callback";
inline constexpr const char kData[] = "data";
inline constexpr const char kHeader[] = "header";
inline constexpr const char kDatagram[] = "datagram";
// The TCP layer's error reports.
inline constexpr const char kErrorText[] = "errorText";
inline constexpr const char kErrorCode[] = "errorCode";
} // namespace ThreadItemKey

// ==== Client defaults ===========================================================================
namespace ClientDefaults
{
inline constexpr const char kHost[] = "127.0.0.1";
inline constexpr int32_t kPort = 9933;
inline constexpr int32_t kTunnelPort = 8080;
inline constexpr int32_t kSecureTunnelPort = 8443;
inline constexpr int32_t kTunnelPollInterval = 750;
inline constexpr int32_t kConnectTimeoutMs = 10000;
// Largest body an incoming packet may announce (bodies of every reply of this protocol are
// far smaller; the room lists of a full lobby stay below a megabyte).
inline constexpr int32_t kMaxIncomingPacketSize = 4 * 1024 * 1024;
} // namespace ClientDefaults

// ==== Server error codes (the code a failed reply carries; the client shows its own text) ======
namespace ServerErrorCode
{
inline constexpr int16_t kClientVersionTooOld = 0;
inline constexpr int16_t kUnknownRealm = 1;
inline constexpr int16_t kUnknownUser = 2;
inline constexpr int16_t kWrongPassword = 3;
inline constexpr int16_t kUserBanned = 4;
inline constexpr int16_t kRealmFull = 5;
inline constexpr int16_t kAlreadySignedIn = 6;
inline constexpr int16_t kServerFull = 7;
inline constexpr int16_t kRealmInactive = 8;
inline constexpr int16_t kUserNameNotAllowed = 9;
inline constexpr int16_t kGuestsNotAllowed = 10;
inline constexpr int16_t kAddressBanned = 11;
inline constexpr int16_t kRoomNameTaken = 12;
inline constexpr int16_t kGroupNotAvailable = 13;
inline constexpr int16_t kRoomNameLength = 14;
inline constexpr int16_t kRoomNameNotAllowed = 15;
inline constexpr int16_t kRealmRoomLimit = 16;
inline constexpr int16_t kSessionRoomLimit = 17;
inline constexpr int16_t kRoomParameterInvalid = 18;
inline constexpr int16_t kAlreadyInRoom = 19;
inline constexpr int16_t kRoomFull = 20;
inline constexpr int16_t kRoomWrongPassword = 21;
inline constexpr int16_t kRoomMissing = 22;
inline constexpr int16_t kRoomLocked = 23;
inline constexpr int16_t kGroupAlreadySubscribed = 24;
inline constexpr int16_t kGroupNotSubscribed = 25;
inline constexpr int16_t kGroupMissing = 26;
inline constexpr int16_t kRequestRefused = 27;
inline constexpr int16_t kNoPlayerSlot = 28;
inline constexpr int16_t kNoSpectatorSlot = 29;
inline constexpr int16_t kNotAGameRoom = 30;
inline constexpr int16_t kRoleChangeRefused = 31;
inline constexpr int16_t kRoomRenameRefused = 32;
inline constexpr int16_t kRoomPasswordChangeRefused = 33;
inline constexpr int16_t kRoomCapacityChangeRefused = 34;
inline constexpr int16_t kBuddyListFull = 35;
inline constexpr int16_t kBuddyBlocked = 36;
inline constexpr int16_t kBuddyListNotReady = 37;
inline constexpr int16_t kTooManyRequests = 38;
inline constexpr int16_t kInvitationInvalid = 39;
inline constexpr int16_t kGeneralError = 40;
inline constexpr int16_t kExtensionError = 41;
inline constexpr int16_t kSessionExpired = 42;
inline constexpr int16_t kCount = 43;
} // namespace ServerErrorCode

// ==== Request and reply content keys (shared with the game server) ===========================
namespace ContentKey
{
// Keys every reply may carry.
inline constexpr const char kErrorCodeKey[] = "ec";
inline constexpr const char kErrorParamsKey[] = "ep";

// Session open (request kind 0).
inline constexpr const char kSessionTokenKey[] = "tk";
inline constexpr const char kSessionApiVersionKey[] = "api";
inline constexpr const char kSessionCompressionKey[] = "ct";
inline constexpr const char kSessionReconnectTokenKey[] = "rt";
inline constexpr const char kSessionClientKey[] = "cl";
inline constexpr const char kSessionMaxMessageKey[] = "ms";

// Sign-in (1) and sign-out (2).
inline constexpr const char kSignInRealmKey[] = "zn";
inline constexpr const char kSignInUserNameKey[] = "un";
inline constexpr const char kSignInPasswordKey[] = "pw";
inline constexpr const char kParametersKey[] = "p"; // also sign-in data and extension parameters
inline constexpr const char kSignInLevelKey[] = "lv";
inline constexpr const char kSignInUserIdKey[] = "id";
inline constexpr const char kSignInRoomListKey[] = "rl";
inline constexpr const char kSignInReconnectSecondsKey[] = "rs";

// Room join (4) and leave (14).
inline constexpr const char kJoinRoomKey[] = "r";
inline constexpr const char kJoinUserListKey[] = "ul";
inline constexpr const char kJoinNameKey[] = "n";
inline constexpr const char kJoinIdKey[] = "i";
inline constexpr const char kJoinPasswordKey[] = "ps";
inline constexpr const char kJoinRoomToLeaveKey[] = "lr";
inline constexpr const char kJoinAsSpectatorKey[] = "sp";
inline constexpr const char kRoomIdKey[] = "r"; // room id of leave, notices, extensions, room settings

// Generic messages (7).
inline constexpr const char kMessageRoomIdKey[] = "r";
inline constexpr const char kMessageSenderIdKey[] = "u";
inline constexpr const char kMessageTextKey[] = "m";
inline constexpr const char kMessageTypeKey[] = "t";
inline constexpr const char kMessageRecipientKey[] = "rc";
inline constexpr const char kMessageRecipientModeKey[] = "rm";
inline constexpr const char kMessageParametersKey[] = "p";
inline constexpr const char kMessageSenderDataKey[] = "sd";

// Extension commands (13, controller 1).
inline constexpr const char kExtensionCommandKey[] = "c";
inline constexpr const char kExtensionParametersKey[] = "p";
inline constexpr const char kExtensionRoomIdKey[] = "r";

// Variables (11, 12), room settings (8, 9, 19), player switches (17, 18), groups (15, 16).
inline constexpr const char kVariablesOwnerUserKey[] = "u";
inline constexpr const char kVariableListKey[] = "vl";
inline constexpr const char kRoomNewNameKey[] = "n";
inline constexpr const char kRoomNewPasswordKey[] = "pw";
inline constexpr const char kRoomMaxUsersKey[] = "mu";
inline constexpr const char kRoomMaxSpectatorsKey[] = "mv";
inline constexpr const char kSwitchUserIdKey[] = "u";
inline constexpr const char kSwitchPlayerIdKey[] = "pi";
inline constexpr const char kGroupIdKey[] = "g";
inline constexpr const char kGroupRoomListKey[] = "rl";

// Server notices.
inline constexpr const char kNoticeRoomIdKey[] = "r";
inline constexpr const char kNoticeUserKey[] = "u";
inline constexpr const char kNoticeUserCountKey[] = "uc";
inline constexpr const char kNoticeSpectatorCountKey[] = "sc";
inline constexpr const char kNoticeReasonKey[] = "dr";

// Room creation (6); the room key of the reply is kRoomIdKey, the password travels under the
// parameters key.
inline constexpr const char kCreateNameKey[] = "n";
inline constexpr const char kCreateGroupKey[] = "g";
inline constexpr const char kCreateFlagKey[] = "gm";
inline constexpr const char kCreateMaxUsersKey[] = "mu";
inline constexpr const char kCreateMaxSpectatorsKey[] = "mv";
inline constexpr const char kCreateMaxVariablesKey[] = "mr";
inline constexpr const char kCreateVariablesKey[] = "vl";
inline constexpr const char kCreateFirstFlagsKey[] = "f1";
inline constexpr const char kCreateSecondFlagsKey[] = "f2";
inline constexpr const char kCreateExtensionIdKey[] = "xn";
inline constexpr const char kCreateExtensionSecondKey[] = "xc";
inline constexpr const char kCreateExtensionThirdKey[] = "xf";
inline constexpr const char kCreateAutoJoinKey[] = "aj";
inline constexpr const char kCreateRoomToLeaveKey[] = "lr";
inline constexpr const char kCreateFurtherFlagKey[] = "hd";
// The area-room form of room creation.
inline constexpr const char kCreateAreaDefaultVectorKey[] = "dv";
inline constexpr const char kCreateAreaLowerVectorKey[] = "lb";
inline constexpr const char kCreateAreaHigherVectorKey[] = "hb";
inline constexpr const char kCreateAreaFirstLimitKey[] = "l1";
inline constexpr const char kCreateAreaSecondLimitKey[] = "l2";
inline constexpr const char kCreateAreaFlagKey[] = "af";

// Room and user search requests (27, 28).
inline constexpr const char kSearchExpressionKey[] = "e";
inline constexpr const char kSearchGroupKey[] = "g";
inline constexpr const char kRoomSearchLimitKey[] = "l";
inline constexpr const char kUserSearchRoomKey[] = "r";
inline constexpr const char kUserSearchLimitKey[] = "l";

// Buddy requests (200-205).
inline constexpr const char kBuddyNameKey[] = "bn";
inline constexpr const char kBuddyBlockedKey[] = "bs";
inline constexpr const char kBuddyOnlineKey[] = "o";
inline constexpr const char kBuddyVariablesKey[] = "bv";

// Invitations (300).
inline constexpr const char kInvitationInviteesKey[] = "ie";
inline constexpr const char kInvitationSecondsKey[] = "is";
inline constexpr const char kInvitationParametersKey[] = "ip";

// Area-room position (30).
inline constexpr const char kAreaPositionKey[] = "ap";

// Buddy replies (200-205): the lists and forms the server sends back.
inline constexpr const char kBuddyListKey[] = "bl";
inline constexpr const char kBuddyStatesKey[] = "bt";
inline constexpr const char kBuddyMyVariablesKey[] = "mv";
inline constexpr const char kBuddyFormKey[] = "bd";
inline constexpr const char kBuddyIdKey[] = "bi";

// Invitation notices and replies (300, 301).
inline constexpr const char kInvitationInviterFormKey[] = "iu";
inline constexpr const char kInvitationUserIdKey[] = "ui";
inline constexpr const char kInvitationIdKey[] = "ii";
inline constexpr const char kInvitationReplyCodeKey[] = "ir";

// Area-room notices (30, 303): users and items that came near or went away, item variables.
inline constexpr const char kAreaUsersNearKey[] = "un";
inline constexpr const char kAreaUsersGoneKey[] = "ug";
inline constexpr const char kAreaItemsNearKey[] = "in";
inline constexpr const char kAreaItemsGoneKey[] = "ig";
inline constexpr const char kAreaItemIdKey[] = "i";
inline constexpr const char kAreaItemVariablesKey[] = "vl";

// Search replies (27, 28).
inline constexpr const char kSearchResultRoomsKey[] = "rl";
inline constexpr const char kSearchResultUsersKey[] = "ul";
} // namespace ContentKey

// ==== System action ids (replies carry their request kind; notices have their own) ===========
namespace SystemAction
{
inline constexpr int32_t kSessionOpen = 0;
inline constexpr int32_t kSignIn = 1;
inline constexpr int32_t kSignOut = 2;
inline constexpr int32_t kRoomJoin = 4;
inline constexpr int32_t kRoomCreate = 6;
inline constexpr int32_t kGenericMessage = 7;
inline constexpr int32_t kRoomRename = 8;
inline constexpr int32_t kRoomPasswordState = 9;
inline constexpr int32_t kRoomVariables = 11;
inline constexpr int32_t kUserVariables = 12;
inline constexpr int32_t kExtension = 13;
inline constexpr int32_t kRoomLeave = 14;
inline constexpr int32_t kGroupSubscribe = 15;
inline constexpr int32_t kGroupUnsubscribe = 16;
inline constexpr int32_t kSpectatorToPlayer = 17;
inline constexpr int32_t kPlayerToSpectator = 18;
inline constexpr int32_t kRoomCapacity = 19;
inline constexpr int32_t kManualDisconnect = 26;
inline constexpr int32_t kRoomSearch = 27;
inline constexpr int32_t kUserSearch = 28;
inline constexpr int32_t kPingPong = 29;
inline constexpr int32_t kAreaPosition = 30;
inline constexpr int32_t kBuddyListInit = 200;
inline constexpr int32_t kBuddyAdd = 201;
inline constexpr int32_t kBuddyRemove = 202;
inline constexpr int32_t kBuddyBlock = 203;
inline constexpr int32_t kBuddyOnlineState = 204;
inline constexpr int32_t kBuddyVariables = 205;
inline constexpr int32_t kInvitation = 300;
inline constexpr int32_t kInvitationReply = 301;
inline constexpr int32_t kAreaItemVariables = 303;
inline constexpr int32_t kUserEnteredRoom = 1000;
inline constexpr int32_t kUserCountChange = 1001;
inline constexpr int32_t kUserLost = 1002;
inline constexpr int32_t kRoomRemoved = 1003;
inline constexpr int32_t kUserLeftRoom = 1004;
inline constexpr int32_t kClientDisconnection = 1005;
inline constexpr int32_t kReconnectionStop = 1006;
inline constexpr int32_t kJoinFailure = 1007;
} // namespace SystemAction

// ==== Client texts the server reads ===========================================================
namespace ClientText
{
// Sign-in digest: each MD5 byte of token + password as two lowercase hex digits.
inline constexpr const char kDigestByteFormat[] = "%02x";
inline constexpr const char kVersionSeparator[] = ".";
inline constexpr const char kClientDescription[] = "Orvex native client";
// Stands for a session token or password digest in log lines.
inline constexpr const char kMaskedValue[] = "****";
} // namespace ClientText

// ==== Errors raised to the game by either transport ===========================================
namespace TransportErrorText
{
// A transport takes its packet I/O handler once; both transports raise this same text.
inline constexpr const char kIoHandlerAlreadySet[] = "The packet I/O handler is already set";
} // namespace TransportErrorText

// ==== Event types of the client facade ========================================================
namespace ClientEventType
{
inline constexpr const char kConnection[] = "connection";
inline constexpr const char kReconnecting[] = "reconnecting";
inline constexpr const char kConnectionResumed[] = "connectionResumed";
inline constexpr const char kPingPong[] = "pingPong";
inline constexpr const char kTransportIoError[] = "transportIoError";
inline constexpr const char kConnectionLost[] = "connectionLost";
inline constexpr const char kTunnelAttempt[] = "tunnelAttempt";
inline constexpr const char kHandshakeReply[] = "handshakeReply";
inline constexpr const char kSignIn[] = "signIn";
inline constexpr const char kSignInError[] = "signInError";
inline constexpr const char kSignOut[] = "signOut";
inline constexpr const char kRoomAdded[] = "roomAdded";
inline constexpr const char kRoomRemoved[] = "roomRemoved";
inline constexpr const char kRoomCreationError[] = "roomCreationError";
inline constexpr const char kRoomJoined[] = "roomJoined";
inline constexpr const char kRoomJoinError[] = "roomJoinError";
inline constexpr const char kUserEnteredRoom[] = "userEnteredRoom";
inline constexpr const char kUserLeftRoom[] = "userLeftRoom";
inline constexpr const char kUserCountChanged[] = "userCountChanged";
inline constexpr const char kRoomMessage[] = "roomMessage";
inline constexpr const char kUserMessage[] = "userMessage";
inline constexpr const char kMessageType2[] = "messageType2";
inline constexpr const char kMessageType3[] = "messageType3";
inline constexpr const char kObjectMessage[] = "objectMessage";
inline constexpr const char kExtensionResponse[] = "extensionResponse";
inline constexpr const char kRoomVariablesUpdate[] = "roomVariablesUpdate";
inline constexpr const char kUserVariablesUpdate[] = "userVariablesUpdate";
inline constexpr const char kRoomGroupSubscribed[] = "roomGroupSubscribed";
inline constexpr const char kRoomGroupUnsubscribed[] = "roomGroupUnsubscribed";
inline constexpr const char kRoomGroupSubscribeError[] = "roomGroupSubscribeError";
inline constexpr const char kRoomGroupUnsubscribeError[] = "roomGroupUnsubscribeError";
inline constexpr const char kSpectatorToPlayer[] = "spectatorToPlayer";
inline constexpr const char kPlayerToSpectator[] = "playerToSpectator";
inline constexpr const char kSpectatorToPlayerError[] = "spectatorToPlayerError";
inline constexpr const char kPlayerToSpectatorError[] = "playerToSpectatorError";
inline constexpr const char kRoomNameChanged[] = "roomNameChanged";
inline constexpr const char kRoomNameChangeError[] = "roomNameChangeError";
inline constexpr const char kRoomPasswordStateChanged[] = "roomPasswordStateChanged";
inline constexpr const char kRoomPasswordStateChangeError[] = "roomPasswordStateChangeError";
inline constexpr const char kRoomCapacityChanged[] = "roomCapacityChanged";
inline constexpr const char kRoomCapacityChangeError[] = "roomCapacityChangeError";
inline constexpr const char kRoomFindResult[] = "roomFindResult";
inline constexpr const char kInvitationReceived[] = "invitation";
inline constexpr const char kInvitationReply[] = "invitationReply";
inline constexpr const char kInvitationReplyError[] = "invitationReplyError";
inline constexpr const char kAreaListUpdate[] = "areaListUpdate";
inline constexpr const char kAreaItemVariablesUpdate[] = "areaItemVariablesUpdate";
inline constexpr const char kUserFindResult[] = "userFindResult";
} // namespace ClientEventType

// ==== Parameter keys of the client facade's events ============================================
namespace ClientEventKey
{
inline constexpr const char kSuccess[] = "success";
inline constexpr const char kErrorMessage[] = "errorMessage";
inline constexpr const char kErrorCode[] = "errorCode";
inline constexpr const char kReason[] = "reason";
inline constexpr const char kRoom[] = "room";
inline constexpr const char kUser[] = "user";
inline constexpr const char kSignInRealm[] = "signInRealm";
inline constexpr const char kSignOutRealm[] = "signOutRealm";
inline constexpr const char kData[] = "data";
inline constexpr const char kMessage[] = "message";
inline constexpr const char kSender[] = "sender";
inline constexpr const char kOldName[] = "oldName";
inline constexpr const char kGroupId[] = "groupId";
inline constexpr const char kNewRooms[] = "newRooms";
inline constexpr const char kChangedVariables[] = "changedVariables";
inline constexpr const char kUserCount[] = "userCount";
inline constexpr const char kSpectatorCount[] = "spectatorCount";
inline constexpr const char kPlayerId[] = "playerId";
inline constexpr const char kRooms[] = "rooms";
inline constexpr const char kUsers[] = "users";
inline constexpr const char kLag[] = "lag";
inline constexpr const char kCommand[] = "command";
inline constexpr const char kParameters[] = "parameters";
inline constexpr const char kRoomId[] = "roomId";
inline constexpr const char kPacketId[] = "packetId";
inline constexpr const char kBuddy[] = "buddy";
inline constexpr const char kBuddyList[] = "buddyList";
inline constexpr const char kMyVariables[] = "myVariables";
inline constexpr const char kIsItMe[] = "isItMe";
inline constexpr const char kInvitation[] = "invitation";
inline constexpr const char kInvitee[] = "invitee";
inline constexpr const char kReply[] = "reply";
inline constexpr const char kAddedItems[] = "addedItems";
inline constexpr const char kRemovedItems[] = "removedItems";
inline constexpr const char kRemovedUsers[] = "removedUsers";
inline constexpr const char kAddedUsers[] = "addedUsers";
inline constexpr const char kItem[] = "item";
} // namespace ClientEventKey

// ==== Event types of the buddy family ============================================================
namespace BuddyEventType
{
inline constexpr const char kListInit[] = "buddyListInit";
inline constexpr const char kAdded[] = "buddyAdd";
inline constexpr const char kRemoved[] = "buddyRemove";
inline constexpr const char kBlockChanged[] = "buddyBlock";
inline constexpr const char kError[] = "buddyError";
inline constexpr const char kOnlineStateChanged[] = "buddyOnlineStateChange";
inline constexpr const char kVariablesUpdate[] = "buddyVariablesUpdate";
inline constexpr const char kMessage[] = "buddyMessage";
} // namespace BuddyEventType

// ==== WebSocket mode (client and the local server's WebSocket endpoint) ========================
namespace WebSocketText
{
inline constexpr const char kScheme[] = "ws";
inline constexpr const char kSecureSuffix[] = "s";
inline constexpr const char kPlainSuffix[] = "";
inline constexpr const char kSchemeSeparator[] = "://";
inline constexpr const char kPortSeparator[] = ":";
inline constexpr const char kPath[] = "/websocket";
} // namespace WebSocketText

// ==== HTTP tunnel (client and the local server's tunnel endpoint) ==============================
namespace HttpTunnel
{
inline constexpr const char kInitialHost[] = "127.0.0.1";
inline constexpr const char kNullMarker[] = "null";
inline constexpr const char kNotABuffer[] = "_unsupported_";
inline constexpr const char kFieldSeparator[] = "|";
inline constexpr const char kConnectCommand[] = "connect"; // the type text of the transport's connect event
inline constexpr const char kPollCommand[] = "poll";
inline constexpr const char kDataCommand[] = "data"; // the tunnel data event's data key
inline constexpr const char kDisconnectCommand[] = "disconnect";
inline constexpr const char kUrlScheme[] = "http://";
inline constexpr const char kUrlPortSeparator[] = ":";
inline constexpr const char kUrlPath[] = "/tunnel";
inline constexpr const char kFormField[] = "request";
inline constexpr const char kFormSeparator[] = "=";
inline constexpr const char kRequestLine[] = "POST /tunnel HTTP/1.0\r\n";
inline constexpr const char kHeaderLines[] = "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n";
inline constexpr const char kContentLengthFormat[] = "Content-Length: %d\r\n";
inline constexpr const char kHeaderEnd[] = "\r\n";
inline constexpr const char kAnswerSeparatorPattern[] = "\r\n\r\n";
inline constexpr const char kAnswerHead[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n";
inline constexpr const char kDisconnectMessage[] = "The server ended the HTTP tunnel session";
} // namespace HttpTunnel

} // namespace ProtocolLiterals
