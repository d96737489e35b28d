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

} // namespace ProtocolLiterals
