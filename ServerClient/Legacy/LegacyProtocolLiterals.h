// Every fixed text of the older game-server protocol that the client and the local server must
// agree on: markers, the XML envelope and data-object element and attribute names, action names,
// command words, JSON keys, the tunnel's HTTP texts, and the client-side event texts and keys.
// Compiled by the client library and by the local game server. Header only; any thread.
#pragma once

#include <cstdint>

namespace LegacyLiterals
{
// ==== Message markers: the first character tells the format =====================================
inline constexpr char kXmlMarker = '<';
inline constexpr char kJsonMarker = '{';
inline constexpr char kStringMarker = '~';

// ==== Message types and format names =============================================================
inline constexpr const char kSystemType[] = "sys";
inline constexpr const char kExtensionType[] = "xt";
inline constexpr const char kXmlFormat[] = "xml";
inline constexpr const char kJsonFormat[] = "json";
inline constexpr const char kStringFormat[] = "str";

// ==== XML envelope: <packet type='sys'><body action='x' room='0'>...</body></packet> =============
inline constexpr const char kEnvelopeOpen[] = "<packet";
inline constexpr const char kHeaderSeparator[] = " ";
inline constexpr const char kAttributeOpen[] = "='";
inline constexpr const char kAttributeClose[] = "'";
inline constexpr const char kTypeAttribute[] = "type";
inline constexpr const char kBodyOpen[] = "<body action='";
inline constexpr const char kBodyRoom[] = "' room='";
inline constexpr const char kBodyOpenEnd[] = "'>";
inline constexpr const char kBodyClose[] = "</body>";
inline constexpr const char kEnvelopeClose[] = "</packet>";
inline constexpr const char kTypePath[] = "/packet/@type";
inline constexpr const char kBodyPath[] = "/packet/body";
inline constexpr const char kActionPath[] = "@action";
inline constexpr const char kRoomPath[] = "@room";

// ==== Literals of the data-object XML form ======================================================
inline constexpr const char kTrue[] = "1";
inline constexpr const char kFalse[] = "0";
inline constexpr const char kTrueWord[] = "true";
inline constexpr const char kRootElement[] = "object";
inline constexpr const char kObjectElement[] = "obj";
inline constexpr const char kVariableElement[] = "var";
inline constexpr const char kObjectNameAttribute[] = "o";
inline constexpr const char kNameAttribute[] = "n";
inline constexpr const char kTypeTagAttribute[] = "t";
inline constexpr const char kTypeBool[] = "b";
inline constexpr const char kTypeNumber[] = "n";
inline constexpr const char kTypeString[] = "s";
inline constexpr const char kTypeNull[] = "x";

// ==== Entity references ==========================================================================
inline constexpr char kEntityStart = '&';
inline constexpr char kEntityEnd = ';';
inline constexpr const char kEntityGt[] = "&gt;";
inline constexpr const char kEntityLt[] = "&lt;";
inline constexpr const char kEntityAmp[] = "&amp;";
inline constexpr const char kEntityApos[] = "&apos;";
inline constexpr const char kEntityQuot[] = "&quot;";

// ==== Variables of rooms and users: <vars><var n='name' t='n'>2.5</var></vars> ==================
inline constexpr const char kVariablesElementPath[] = "vars";
inline constexpr const char kVariablePath[] = "vars/var";
inline constexpr const char kVariableNamePath[] = "@n";
inline constexpr const char kVariableTypePath[] = "@t";
inline constexpr const char kVariableValuePath[] = "text()";

// ==== Actions the client sends ===================================================================
namespace Request
{
inline constexpr const char kVersionCheck[] = "version";
inline constexpr const char kLogin[] = "login";
inline constexpr const char kLogout[] = "logout";      // also the answer's action
inline constexpr const char kToken[] = "token";        // also the answer's action
inline constexpr const char kRoomList[] = "getRooms";
inline constexpr const char kJoin[] = "join";
inline constexpr const char kLeave[] = "leaveRoom";    // also the answer's action
inline constexpr const char kRoomMessage[] = "roomMsg"; // also the answer's action
inline constexpr const char kPrivateMessage[] = "privMsg"; // also the answer's action
inline constexpr const char kRoundTrip[] = "roundTrip";
inline constexpr const char kExtension[] = "ext";
} // namespace Request

// Fixed body texts of the requests. kBodyEnd closes the version check, the join and the leave.
namespace Body
{
inline constexpr const char kEnd[] = "' />";
inline constexpr const char kVersionOpen[] = "<version v='";
inline constexpr const char kVersionSeparator[] = ".";
inline constexpr const char kLoginRealm[] = "<login realm='";
inline constexpr const char kLoginName[] = "' name='";
inline constexpr const char kLoginPassword[] = "' pass='";
inline constexpr const char kLoginEnd[] = "' />";
inline constexpr const char kJoinRoom[] = "<room id='";
inline constexpr const char kJoinPassword[] = "' pass='";
inline constexpr const char kJoinSpectator[] = "' spectator='";
inline constexpr const char kJoinLeave[] = "' leave='";
inline constexpr const char kJoinOld[] = "' old='";
inline constexpr const char kLeaveRoom[] = "<room id='";
inline constexpr const char kTextOpen[] = "<text>";
inline constexpr const char kPrivateOpen[] = "<text to='";
inline constexpr const char kPrivateText[] = "'>";
inline constexpr const char kTextClose[] = "</text>";
inline constexpr const char kExtensionOpen[] = "<![CDATA[";
inline constexpr const char kExtensionClose[] = "]]>";
// Keys of the data object that carries an XML extension request.
inline constexpr const char kExtensionNameKey[] = "name";
inline constexpr const char kExtensionCommandKey[] = "cmd";
inline constexpr const char kExtensionParamsKey[] = "params";
} // namespace Body

// ==== Actions of the server's system messages, in handler order (index = position) ===========
namespace Action
{
inline constexpr const char* const kNames[32] = {
    "accepted",    // 0 connection accepted
    "refused",     // 1 connection refused
    "loginOk",     // 2
    "loginKo",     // 3
    "logout",      // 4 (same text as the sign-out request)
    "roomList",    // 5
    "userCount",   // 6
    "joinOk",      // 7
    "joinKo",      // 8
    "userEnter",   // 9
    "userLeave",   // 10
    "roomMsg",     // 11 (same text as the room-message request)
    "privMsg",     // 12 (same text as the private-message request)
    "notice",      // 13
    "senderNotice", // 14
    "data",        // 15 (same text as the extension event's data key)
    "roomVars",    // 16
    "roomAdd",     // 17
    "roomDel",     // 18
    "token",       // 19 (same text as the token request)
    "roundTrip",   // 20
    "userVars",    // 21
    "error",       // 22
    "buddyList",   // 23
    "buddyUpdate", // 24
    "buddyAdd",    // 25
    "idList",      // 26
    "leaveRoom",   // 27 (same text as the leave request)
    "toPlayer",    // 28
    "namedNotice", // 29
    "buddyRemove", // 30
    "toSpectator", // 31
};
inline constexpr int kCount = 32;
inline constexpr const char kExtensionResponse[] = "extResponse";
} // namespace Action

// ==== Paths below the body element of system messages ===========================================
namespace Path
{
inline constexpr const char kSignInUserId[] = "user/@id";
inline constexpr const char kSignInUserName[] = "user/@name";
inline constexpr const char kUserStatus[] = "user/@status";
inline constexpr const char kErrorText[] = "error/@text";
inline constexpr const char kRoomEntry[] = "rooms/room";
inline constexpr const char kRoomEntryId[] = "@id"; // on a room element
inline constexpr const char kRoomName[] = "@name";
inline constexpr const char kRoomMaxUsers[] = "@max";
inline constexpr const char kRoomMaxSpectators[] = "@maxSpec";
inline constexpr const char kRoomFirstFlag[] = "@temp";
inline constexpr const char kRoomGameFlag[] = "@game";
inline constexpr const char kRoomThirdFlag[] = "@priv";
inline constexpr const char kRoomFourthFlag[] = "@limbo";
inline constexpr const char kRoomUserCount[] = "@users";
inline constexpr const char kRoomSpectatorCount[] = "@specs";
inline constexpr const char kRoomElement[] = "room";
inline constexpr const char kBodyRoomId[] = "@room";  // the room a message concerns
inline constexpr const char kCountUsers[] = "@users";
inline constexpr const char kCountSpectators[] = "@specs";
inline constexpr const char kUserList[] = "users";
inline constexpr const char kUserEntry[] = "user";      // below the user list
inline constexpr const char kEntryId[] = "@id";
inline constexpr const char kEntryName[] = "@name";
inline constexpr const char kEntryExtra[] = "@mod";
inline constexpr const char kEntrySpectator[] = "@spectator";
inline constexpr const char kEntryPlayerId[] = "@pid";
inline constexpr const char kBodyPlayerId[] = "@pid";
inline constexpr const char kRoomVariables[] = "room/vars";   // element holding room variables
inline constexpr const char kSenderId[] = "@user";
inline constexpr const char kText[] = "text/text()";
inline constexpr const char kObjectText[] = "text()";
inline constexpr const char kTokenText[] = "token/text()";
inline constexpr const char kIdListText[] = "ids/text()";
inline constexpr const char kNoticeName[] = "@name";
inline constexpr const char kOwnVariables[] = "mine";
inline constexpr const char kOwnVariableEntry[] = "mine/var";
inline constexpr const char kBuddyEntry[] = "buddy";
inline constexpr const char kBuddyElement[] = "buddy";
inline constexpr const char kBuddyId[] = "@id";
inline constexpr const char kBuddyName[] = "@name";
inline constexpr const char kBuddyStatus[] = "@online";
inline constexpr const char kBuddyLocal[] = "@blocked";
inline constexpr const char kBuddyVariableEntry[] = "vars/var";
inline constexpr const char kBuddyVariables[] = "vars";
inline constexpr const char kPairName[] = "@n";
inline constexpr const char kPairValue[] = "text()";
inline constexpr const char kIdSeparators[] = ",";
} // namespace Path

// ==== JSON messages ==============================================================================
namespace Json
{
inline constexpr const char kTypeKey[] = "type"; // same text as the XML type attribute
inline constexpr const char kBodyKey[] = "body";
inline constexpr const char kNameKey[] = "name";
inline constexpr const char kCommandKey[] = "cmd";
inline constexpr const char kRoomKey[] = "room";
inline constexpr const char kParamsKey[] = "params";
inline constexpr const char kResultKey[] = "result";
} // namespace Json

// ==== HTTP tunnel ================================================================================
namespace Tunnel
{
inline constexpr const char kRequestHead[] = "POST /tunnel HTTP/1.1\r\nHost: 127.0.0.1\r\n";
inline constexpr const char kFixedHeaders[] = "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n";
inline constexpr const char kLengthHeader[] = "Content-Length: %d\r\n";
inline constexpr const char kLengthHeaderName[] = "content-length:"; // as the server matches it, lower case
inline constexpr const char kAnswerHead[] = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n";
inline constexpr const char kLineBreak[] = "\r\n"; // header terminator and answer line separator
inline constexpr const char kHeaderSeparator[] = "\r\n\r\n";
inline constexpr const char kBodyPrefix[] = "data=";
inline constexpr char kConnectionMarker = '#';
inline constexpr const char kCloseMarker[] = "!close";
inline constexpr const char kConnectCommand[] = "#connect";
inline constexpr const char kPollCommand[] = "#poll";
inline constexpr const char kDisconnectCommand[] = "#disconnect";
inline constexpr int kSessionIdLength = 32;
// Event types and parameter keys between the tunnel and the client.
inline constexpr const char kConnectEvent[] = "connect";
inline constexpr const char kCloseEvent[] = "close";
inline constexpr const char kErrorEvent[] = "error";
inline constexpr const char kDataEvent[] = "data";
inline constexpr const char kSessionIdKey[] = "sessionId";
inline constexpr const char kSuccessKey[] = "success";
inline constexpr const char kErrorKey[] = "error";
inline constexpr const char kDataKey[] = "data";
} // namespace Tunnel

// A received text that is not worth a debug notice (the server's keep-alive).
inline constexpr const char kQuietMessage[] = "~xt~keepAlive~";

// ==== Where the server reads the requests' bodies (they pair with the Body texts above) ========
namespace RequestPath
{
inline constexpr const char kVersion[] = "version/@v";
inline constexpr const char kExpectedVersion[] = "160"; // major, minor and sub-version digits
inline constexpr const char kLoginRealm[] = "login/@realm";
inline constexpr const char kLoginName[] = "login/@name";
inline constexpr const char kLoginPassword[] = "login/@pass";
inline constexpr const char kJoinRoom[] = "room/@id";
inline constexpr const char kJoinPassword[] = "room/@pass";
inline constexpr const char kJoinSpectator[] = "room/@spectator";
inline constexpr const char kJoinLeave[] = "room/@leave";
inline constexpr const char kJoinOld[] = "room/@old";
inline constexpr const char kText[] = "text/text()";
inline constexpr const char kPrivateTo[] = "text/@to";
inline constexpr const char kExtensionText[] = "text()";
} // namespace RequestPath

// ==== Keys of the local server's extension answers (its echo of a command) =====================
namespace EchoKey
{
inline constexpr const char kCommand[] = "cmd";
inline constexpr const char kParams[] = "params";
inline constexpr const char kFrom[] = "from";
} // namespace EchoKey

// The start of the token the local server hands out (followed by the user id).
inline constexpr const char kTokenPrefix[] = "token-";

// ==== Client-side event keys (never leave the process) ===========================================
namespace Key
{
inline constexpr const char kMessage[] = "message";
inline constexpr const char kError[] = "error";
inline constexpr const char kSuccess[] = "success";
inline constexpr const char kName[] = "name";
inline constexpr const char kSender[] = "sender";
inline constexpr const char kBuddyList[] = "buddyList";
inline constexpr const char kBuddy[] = "buddy";
inline constexpr const char kIdList[] = "idList";
inline constexpr const char kData[] = "data"; // same text as system action 15
inline constexpr const char kFormat[] = "format";
inline constexpr const char kRoom[] = "room";
inline constexpr const char kDataObject[] = "dataObject";
inline constexpr const char kRoomId[] = "roomId";
inline constexpr const char kUserId[] = "userId";
inline constexpr const char kUserName[] = "userName";
inline constexpr const char kAnswer[] = "answer";
inline constexpr const char kRoomList[] = "roomList";
inline constexpr const char kChangedVariables[] = "changedVars";
inline constexpr const char kElapsed[] = "elapsed";
inline constexpr const char kPlayerId[] = "playerId";
inline constexpr const char kUser[] = "user";
} // namespace Key
} // namespace LegacyLiterals
