// The game network layer's fixed texts: zones, rooms and extension names, the join flows' name
// rules and log lines, and the local game server's game extension's command key. Compiled by the
// game and the local game server's game extension, so the sides cannot drift. Header only; any
// thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
// ==== Game network layer =======================================================
namespace Network
{
// ---- Connection manager defaults ----
inline constexpr const char kDefaultHost[] = "127.0.0.1";
inline constexpr int32_t kDefaultPort = 9339;
inline constexpr const char kDefaultZone[] = "Poker";
inline constexpr const char kNoClientVersion[] = "no client";
// Seconds of fixed-step time for each wait of the connect-and-login sequence.
inline constexpr float kConnectWaitSeconds = 15.0f;

// ---- Connection kinds ----
inline constexpr int32_t kConnectionKindLegacy = 0;
inline constexpr int32_t kConnectionKindServerClient = 1;

// ---- Log texts ----
// ReadNumber's warning: the failure's message follows.
inline constexpr const char kReadNumberWarning[] = "RequestParameters.ReadNumber: ";
// Debug lines start with the manager's type name.
inline constexpr const char kConnectionManagerName[] = "ConnectionManager";

// ---- The older client's session ----
// The lobby room's server extension (the default of SessionManager.ExtensionName).
inline constexpr const char kLegacyExtensionName[] = "pokerZone";
// The lobby room, entered after every reconnection; joined room names are compared with it.
inline constexpr const char kLobbyRoomName[] = "Lobby";
// The scenes in which a joined room counts as the lobby's join (NetworkEvents).
inline constexpr const char kLobbySceneName[] = "Lobby";
inline constexpr const char kLobbyTablesSceneName[] = "LobbyTables";

// ---- NetworkEvents log texts ----
inline constexpr const char kRoomNumberLine[] = "NetworkEvents: room left: ";
inline constexpr const char kRoomJoinErrorLine[] = "NetworkEvents: room join error: ";
inline constexpr const char kRoomJoinErrorKey[] = "room_join_error";
inline constexpr const char kRoomListFailure[] = "NetworkEvents: room list failed: ";
inline constexpr const char kRoomListSeparator[] = " | ";
inline constexpr const char kSelectionMissing[] = "NetworkEvents: no table for the selection ";
inline constexpr const char kSelectByNameTrace[] = "NetworkEvents: selecting by name ";
inline constexpr const char kJoinedKindLines[][48] = {
    "NetworkEvents: joined a kind-1 room",  "NetworkEvents: joined a kind-2/3 room", "NetworkEvents: joined a kind-4 room",
    "NetworkEvents: joined a kind-5 room",  "NetworkEvents: joined a kind-6 room",   "NetworkEvents: joined a kind-7 room",
};

// The typed data helpers' warning: the failure's message follows.
inline constexpr const char kTypedDataWarning[] = "TypedDataHelpers: ";

// ---- The older client's adapter ----
// The key under which the session token travels in every extension message.
inline constexpr const char kLegacyTokenKey[] = "tk";
// The room-join error of a refusal without a text.
inline constexpr const char kLegacyJoinErrorText[] = "The room could not be joined";

// ---- Room-join flows: name normalisation (rules A to E and the kind-1 suffix rule) ----
inline constexpr const char kRuleAFind[] = "hold'em";
inline constexpr const char kRuleAReplace[] = "holdem";
inline constexpr const char kRuleBFind[] = "-";
inline constexpr const char kRuleBReplace[] = " ";
inline constexpr const char kRuleCFind[] = "sit & go";
inline constexpr const char kRuleCReplace[] = "sitgo";
inline constexpr const char kRuleDWhen[] = "table";
inline constexpr const char kRuleDFind[] = "  ";
inline constexpr const char kRuleDReplace[] = " ";
inline constexpr const char kRuleEWhen[] = "poker";
// The kind text of the suffix rule: what a kind-1 row's mark shows for a room whose name held the
// lobby's marker (its mark value, GameLiterals::Lobby::kMarkValueMarked, as plain text), the
// room the row shows with its badge.
inline constexpr const char kKind1SuffixKind[] = "9";
inline constexpr const char kKind1DisplaySuffix[] = " VIP";
inline constexpr const char kKind1NameSuffix[] = "_vip";

// ---- Room-join flows: announce commands and their keys ----
inline constexpr const char kAnnounceCommandA[] = "enterRoom";
inline constexpr const char kAnnounceCommandB[] = "playerInfo";
inline constexpr const char kAnnounceKeyVersion[] = "ver";  // K1: the tenth session property
inline constexpr const char kAnnounceKeyPlayer[] = "name";  // K2: the local player's name

// ---- Room-join flows: log texts ----
inline constexpr const char kJoinWarnPrefix[] = "RoomJoinFlow: ";
inline constexpr const char kJoinReconnectWarnPrefix[] = "RoomJoinFlow reconnected: ";
// Kind 4: the stakes label's thousands marker ("1K/2K") and the table scene a row on the newer
// client loads: the first table screen's. Its own name: "Table4", kind 4's table scene over the
// older client, is table C's (docs/game-tables.md).
inline constexpr const char kThousandsMarker[] = "K";
inline constexpr const char kKind4TableScene[] = "TableScreen";
inline constexpr const char kJoinLogPrefix[] = "RoomJoinFlow join: ";
inline constexpr const char kReconnectedLine[] = "RoomJoinFlow: connected again, signing in";
inline constexpr const char kHostPortSeparator[] = ":";

// ---- Kind-0 table join: commands, keys and texts ----
inline constexpr const char kJoinTableCommand[] = "joinTable";
inline constexpr const char kSessionStartCommand[] = "startSession";
inline constexpr const char kTableListCommand[] = "tableList";
inline constexpr const char kKeyTable[] = "t";       // KT
inline constexpr const char kKeyPassword[] = "pw";   // KP
inline constexpr const char kKeySessionKey[] = "sk"; // KU
inline constexpr const char kKeyPlatform[] = "pf";   // KS
inline constexpr const char kKeyCommand[] = "c";     // KC
inline constexpr const char kKeyClient[] = "x";      // KX
inline constexpr const char kClientValue[] = "orvex";
inline constexpr const char kTableWarnPrefix[] = "RoomJoinFlow0 table: ";
inline constexpr const char kTableLabelNotANumber[] = "RoomJoinFlow0: the table label is not a number: ";
inline constexpr const char kEmptyPasswordKey[] = "password_empty";

// ---- Pending calls of the newer client ----
inline constexpr const char kPendingCallRequestParam[] = "request";
inline constexpr const char kPendingCallFailedFormat[] = "PendingCall: the callback of the failed request {0} raised an error";
inline constexpr const char kPendingCallFailedNoRequest[] = "PendingCall: the callback of a failed call without a request raised an error";
inline constexpr const char kReplyHandlerFailed[] = "ReplyHandler: the reply could not be handed to its callback";
inline constexpr const char kRequestParametersFormat[] = "Request {0}: {1}";
inline constexpr const char kSendNoFacade[] = "The newer game-server client is not set up.";
inline constexpr const char kSendNotConnected[] = "The newer game-server client is not connected.";
inline constexpr const char kCreateInitializedFormat[] = "CreateInitialized<{0}>: {1}";

// ---- Connection monitors: settings and log formats ----
// The monitors' sign-in name and password come from the environment, never from the repository;
// without the name variable the default name is used, without the password variable none.
inline constexpr const char kMonitorUserVariable[] = "ORVEX_MONITOR_USER";
inline constexpr const char kMonitorPasswordVariable[] = "ORVEX_MONITOR_PASSWORD";
inline constexpr const char kMonitorUserName[] = "monitor";
inline constexpr const char kMonitorRoomName[] = "Lobby";
inline constexpr const char kMonitorExtensionName[] = "pokerZone";
inline constexpr const char kMonitorLegacyCommand[] = "hello";
inline constexpr const char kMonitorCommandKey[] = "cmd";
inline constexpr const char kMonitorValuesKey[] = "values";
inline constexpr const char kMonitorErrorKey[] = "err";
inline constexpr const char kMonitorSuccessWord[] = "logOK";
inline constexpr const char kMonitorFailureWord[] = "logKO";
inline constexpr const char kMonitorServerCommand[] = "hello";
inline constexpr const char kMonitorServerKey[] = "n";
inline constexpr int32_t kMonitorServerValue = 290;
inline constexpr const char kMonitorConnectionLine[] = "Monitor connection: ";
inline constexpr const char kMonitorConnectionLostLine[] = "Monitor connection lost: ";
inline constexpr const char kMonitorLoginLine[] = "Monitor sign-in: ";
inline constexpr const char kMonitorTokenLine[] = "Monitor session token: ";
inline constexpr const char kMonitorRoomJoinLine[] = "Monitor room join: ";
inline constexpr const char kMonitorJsonLine[] = "Monitor JSON reply: ";
inline constexpr const char kMonitorObjectLine[] = "Monitor data-object reply: ";
inline constexpr const char kMonitorTextLine[] = "Monitor text reply: ";
inline constexpr const char kMonitorExtensionLine[] = "Monitor extension reply: ";
inline constexpr const char kMonitorValueSeparator[] = ", ";
} // namespace Network

// ==== The local game server's game extension ===================================================
namespace Server
{
inline constexpr const char kReplyCommandKey[] = "_cmd";
inline constexpr const char kReplyUserKey[] = "name";
inline constexpr const char kReplyErrorKey[] = "err";
inline constexpr const char kSignInSuccessCommand[] = "logOK";
inline constexpr const char kSignInFailureWord[] = "logKO";
// The type errors of an extension response whose data is not of its format's type.
inline constexpr const char kReplyNotObjectError[] = "The extension response is not a data object.";
inline constexpr const char kReplyNotJsonError[] = "The extension response is not a JSON value.";
inline constexpr const char kReplyEntryNotTextError[] = "An entry of the extension response is not a text.";
} // namespace Server
} // namespace GameLiterals
