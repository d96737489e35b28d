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
} // namespace ClientDefaults

} // namespace ProtocolLiterals
