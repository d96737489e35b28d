// The lobby: its scenes, commands and reply keys of the older game server, the game kinds' names,
// the room lists, the way in from home and the lobby's log lines. Compiled by the game, the local
// game server and the game's web service stand-in, so the sides cannot drift. Header only; any
// thread.
#pragma once

#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"

#include <cstddef>
#include <cstdint>

namespace GameLiterals
{
// ==== Lobby ======================================================================
namespace Lobby
{
// Categories and filter values: "all" of each filter group, the seat-count default, the custom
// rooms view's create mode.
inline constexpr const char kFilterAllA[] = "all";
inline constexpr const char kFilterAllB[] = "any";
inline constexpr const char kFilterAllC[] = "every";
inline constexpr const char kKey6[] = "6";
inline constexpr const char kCustomModeCreate[] = "create";
// The repeating jackpot count-up, run by name.
inline constexpr const char kAnimateJackpotMethod[] = "AnimateJackpot";
inline constexpr float kAnimateJackpotSeconds = 60.0f;
// The account text for which the lobby hides its name-match object.
inline constexpr const char kHideForAccount[] = "guest";
// Object names of the lobby scene and the shared header.
inline constexpr const char kHeaderBadge[] = "HeaderBadge";
inline constexpr const char kDefaultCategoryTab[] = "AllTab";
inline constexpr const char kTabLabel[] = "TabLabel";
// The filter buttons' labels: a prefix, then the localised word for players.
inline constexpr const char kPlayerNameKey[] = "lobby_players";
inline constexpr const char kFilterLabelPrefix1[] = "2 ";
inline constexpr const char kFilterLabelPrefix2[] = "6 ";
inline constexpr const char kFilterLabelPrefix3[] = "9 ";
inline constexpr const char kFilterLabelPrefix4[] = "5 ";
inline constexpr const char kSignedOutWarning[] = "LobbyController: signed out of the game server";
// Older-server requests and keys of the lobby.
inline constexpr const char kLobbyListCommand[] = "lobbyList";
inline constexpr const char kTableRefKey[] = "tr";
inline constexpr const char kLobbyScene[] = "Lobby";
// The language whose texts need smaller title and name fonts.
inline constexpr int32_t kSmallFontLanguage = 5;
inline constexpr int32_t kSmallTitleFontSize = 65;
inline constexpr int32_t kSmallNameFontSize = 30;
// The account refresh: the path (the account text follows, escaped) for ordinary and special
// accounts, its failure line, and the reply's fields.
inline constexpr const char kAccountInfoPathA[] = "account/";
inline constexpr const char kAccountInfoPathB[] = "account-special/";
inline constexpr const char kAccountInfoErrorLog[] = "LobbyController: the account information request failed";
inline constexpr char kAccountInfoSeparator = ',';
inline constexpr size_t kAccountNumberField = 4;
inline constexpr size_t kAccountAmountField = 5;
inline constexpr size_t kAccountJackpotField = 9;
// The preference holding the signed-in account text (the sign-in writes it).
inline constexpr const char kAccountPreference[] = "SavedUserName";
// The room rows: between a pair's values (and list 0's players and seats), between players and
// seats in lists 1 to 6, the name markers of lists 1 and 0, the status labels' keys, and the
// fixed seat count list 1 shows.
inline constexpr const char kPairSeparator[] = "/";
inline constexpr const char kCountSeparator[] = "/";
inline constexpr const char kNameMarkA[] = "[9]";
inline constexpr const char kNameMarkB[] = "[*]";
// Markers the refill removes: C in lists 5 and 6 (the name is then trimmed), D in list 0.
inline constexpr const char kNameMarkC[] = "[+]";
inline constexpr const char kNameMarkD[] = "[~]";
inline constexpr const char kStatusOpenKey[] = "lobby_status_open";
inline constexpr const char kStatusOpenBKey[] = "lobby_status_open_b";
inline constexpr const char kStatusFullKey[] = "lobby_status_full";
inline constexpr const char kStatusFlaggedKey[] = "lobby_status_flagged";
inline constexpr int32_t kList1Seats = 6;
// Room-list loading: the addresses (after the service base: the kind part, the game kind's
// name, the category part, the category escaped, one of the two ends; or one of the custom-rooms
// view's fixed addresses), the tab of the category alias, the messages, and the log line of a
// kind-4 room on the default port (name and host between the parts).
inline constexpr const char kListUrlKindPart[] = "rooms/";
inline constexpr const char kListUrlCategoryPart[] = "/";
inline constexpr const char kListUrlEndA[] = "/list2.txt";
inline constexpr const char kListUrlEndB[] = "/list.txt";
inline constexpr const char kListUrlFixedA[] = "rooms/custom/list2.txt";
inline constexpr const char kListUrlFixedB[] = "rooms/custom/list.txt";
inline constexpr const char kCategoryAlias[] = "hot";
inline constexpr const char kCategoryAliasTab[] = "HotTab";
inline constexpr const char kListLoadFailedKey[] = "lobby_list_failed";
inline constexpr const char kNoRoomsKey[] = "lobby_no_rooms";
inline constexpr const char kPortLogA[] = "LobbyController: room ";
inline constexpr const char kPortLogB[] = " is on the default port of ";
inline constexpr int32_t kDefaultRoomPort = 9933;
inline constexpr float kMarkValueMarked = 9.0f;
inline constexpr float kMarkValuePlain = 20.0f;
// The game kinds' member names, which the addresses carry (0 to 8); another kind is written as
// its number.
// The lobby's refresh requests to the older server and their keys.
inline constexpr const char kRoomListJsonCommand[] = "roomListJson";
inline constexpr const char kBalanceJsonCommand[] = "balanceJson";
inline constexpr const char kLobbyStatusCommand[] = "lobbyStatus";
inline constexpr const char kReplyToKey[] = "rt";
inline constexpr const char kRequestFlagKey[] = "rf";
inline constexpr const char kRequestFlagValue[] = "1";
inline constexpr const char kLobbyListLog[] = "LobbyController: asking for the lobby list";
// The older server's data-object replies in the lobby: commands, reply-to values and keys.
inline constexpr const char kNoticeCommand[] = "notice";
inline constexpr const char kJackpotCommand[] = "jackpot";
inline constexpr const char kRoomPlayersCommand[] = "roomPlayers";
inline constexpr const char kReplySessionFlag[] = "sessionFlag";
inline constexpr const char kBalanceUpdate[] = "balanceUpdate";
inline constexpr const char kReplyIgnoredA[] = "tableStart";
inline constexpr const char kReplyIgnoredB[] = "ignored";
inline constexpr const char kJoinReply[] = "joinReply";
inline constexpr const char kKey2[] = "2";
inline constexpr const char kKey3[] = "3";
inline constexpr const char kKey4[] = "4";
inline constexpr const char kBalanceAmountKey[] = "ba";
inline constexpr const char kBalanceTextKey[] = "bt";
inline constexpr const char kRoomListKey[] = "rl";
inline constexpr const char kRankAliasTarget[] = "pl";
inline constexpr const char kRoomTextStart[] = "[";
inline constexpr const char kRoomTextSeparator[] = "|";
inline constexpr const char kRoomTextEnd[] = "]";
inline constexpr int32_t kPlayerGroupSize = 23;
inline constexpr size_t kKind8RoomFields = 13;
inline constexpr const char kTable0Scene[] = "Table";
inline constexpr const char kLoadingScene[] = "Loading";
inline constexpr const char* kGameKindNames[9] = { "Banker", "Holdem", "Omaha", "Stud", "ThreeCard", "SitAndGo", "Tournament", "Private", "Headers" };
// The older server's JSON replies in the lobby: the room details of a room being joined, the
// jackpot that completes a kind 1 to 3 entry, the table scenes of the kinds 1 to 7 (index = kind)
// and kind 4's balance log line.
inline constexpr const char kResetTableCommand[] = "resetTable";
inline constexpr const char kJackpotAmountCommand[] = "jackpotAmount";
inline constexpr const char* kTableScenes[8] = { "Table", "Table1", "Table2", "Table3", "Table4", "Table5", "Table6", "Table7" };
inline constexpr const char kBalanceLog[] = "LobbyController: balance updated";
// The tab groups: group A's child-count log line of list 0.
inline constexpr const char kFilterCountLog[] = "LobbyController: filter tabs ";
// The separator the search takes out of room names before matching.
inline constexpr const char kResultSeparator[] = "-";
// The custom-rooms view's modes (also its two mode tabs' names) and the form's messages.
inline constexpr const char kCustomModeList[] = "list";
inline constexpr const char kCreateNameMissingKey[] = "lobby_create_name_missing";
inline constexpr const char kCreateNameTooShortKey[] = "lobby_create_name_short";
inline constexpr const char kCreateCodeTooShortKey[] = "lobby_create_code_short";
// The room creation request: the web service's create address and its parts around the form's
// values (name, seats, option B, code, option C, the session's account value), its refusal
// markers and their messages.
inline constexpr const auto& kCreateUrlPath = Home::kCreateAddress1;
inline constexpr const auto& kCreateUrlSeatsPart = Home::kCreateAddress2;
inline constexpr const auto& kCreateUrlOptionBPart = Home::kCreateAddress3;
inline constexpr const auto& kCreateUrlCodePart = Home::kCreateAddress4;
inline constexpr const auto& kCreateUrlOptionCPart = Home::kCreateAddress5;
inline constexpr const auto& kCreateUrlAccountPart = Home::kCreateAddress6;
inline constexpr const char kCreateReplyErrorA[] = "NAME_TAKEN";
inline constexpr const char kCreateReplyErrorB[] = "LIMIT_REACHED";
inline constexpr const char kCreateFailedAKey[] = "lobby_create_failed_name";
inline constexpr const char kCreateFailedBKey[] = "lobby_create_failed_limit";
inline constexpr const char kCreateRequestLog[] = "LobbyController: room creation at ";
// Quick join: the web service's address (after the service base: the path, the account value,
// then the parts before the game kind's name, group A's value, the language's name, group G's
// value and the seat count), its refusal marker and message, and its log line.
inline constexpr const char kQuickJoinPath[] = "rooms/quick.txt?account=";
inline constexpr const char kQuickJoinKindPart[] = "&kind=";
inline constexpr const char kQuickJoinFilterAPart[] = "&filter=";
inline constexpr const char kQuickJoinLanguagePart[] = "&language=";
inline constexpr const char kUrlFilterGPart[] = "&group=";
inline constexpr const char kQuickJoinSeatsPart[] = "&seats=";
inline constexpr const char kQuickJoinReplyError[] = "NO_TABLE";
inline constexpr const char kQuickJoinFailedKey[] = "lobby_quick_join_failed";
inline constexpr const char kQuickJoinLog[] = "LobbyController: quick join at ";
// The room-name rules of a join by name: R1 replaces From1 by To1; else R2 replaces From2 by
// group B's "all" value; kind 1's mark upper-cases the first letter.
inline constexpr const char kRoomNameFrom1[] = "_tbl";
inline constexpr const char kRoomNameTo1[] = " Table";
inline constexpr const char kRoomNameFrom2[] = "_any";
inline constexpr const char kRoomNameCapitalMark[] = "*";
inline constexpr const char kJoinLogKind1[] = "LobbyController: joining room ";
inline constexpr const char kJoinLogKind2[] = "LobbyController: joining table ";
inline constexpr const char kJoinLogKind5[] = "LobbyController: joining tournament ";
// The table entry: the game's extension, the join request's keys, and the two requests the
// table screens expect once the table room is joined.
inline constexpr const auto& kGameExtension = Network::kLegacyExtensionName;
inline constexpr const char kRoomIdKey[] = "id";
inline constexpr const char kPlayerRefKey[] = "pr";
inline constexpr const char kRoomCodeKey[] = "code";
inline constexpr const char kTableJoinSessionCommand[] = "tableJoinSession";
inline constexpr const char kSessionValueKey[] = "sv";
inline constexpr const char kTableJoinPlayerCommand[] = "tableJoinPlayer";
inline constexpr const char kJoinPlayerNameKey[] = "name";
// The server switch's log lines, and the line of an address that names no usable server.
inline constexpr const char kReconnectedLog[] = "LobbyController: connected to the room's server";
inline constexpr const char kRejoinedLog[] = "LobbyController: joined the lobby room of the room's server";
inline constexpr const char kJoinByIdLog[] = "LobbyController: joining room ";
inline constexpr const char kBadServerAddressLog[] = "LobbyController: the room's server address is not host:port ";
// The sign-in scene the lobby's ways out lead to, and the wait before leaving.
inline constexpr const char kLoginScene[] = "Start";
inline constexpr float kLeaveLobbySeconds = 0.7f;
// A seat entry of a text room row holding this mark is no player.
inline constexpr const char kSeatSkipMark[] = "empty";
// The way in from home: how long (scaled seconds) the connection to the older game server, and
// then its sign-in, may take before the lobby opens without it.
inline constexpr float kEntrySignInSeconds = 3.0f;
} // namespace Lobby
} // namespace GameLiterals
