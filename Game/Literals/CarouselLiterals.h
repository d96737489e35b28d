// The start menu's game carousel: the games' names, zones, extensions and rooms, and the carousel
// item's direct connect to the older server (its replies' keys and commands are the lobby's).
// Compiled by the game only. Header only; any thread.
#pragma once

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/OlderTablesLiterals.h"

#include <cstdint>

namespace GameLiterals
{
// The start menu's game carousel: the games' names, zones, extensions and rooms.
namespace Carousel
{
// Two games are named as the tables' chip pools are (one text for both).
inline constexpr const char* LitChipPool = TableA2::LitChipPool;
inline constexpr const char* LitTablePool = TableA::LitTablePool;
inline constexpr const char LitGameKind0B[] = "HoldemB";
inline constexpr const char LitGameKind1[] = "Omaha";
inline constexpr const char LitGameKind3[] = "Stud";
inline constexpr const char LitGameKind4[] = "ThreeCard";
inline constexpr const char LitGameKind5[] = "SitAndGo";
inline constexpr const char LitGameKind6[] = "Tournament";
inline constexpr const char LitGameKind7[] = "Private";
inline constexpr const char LitGameKind11[] = "Kind11";
inline constexpr const char LitGameKind12[] = "Kind12";
inline constexpr const char LitGameNone[] = "None";
inline constexpr const char* LitZoneMain = Network::kDefaultZone;
inline constexpr const char LitZoneKind1[] = "Omaha";
inline constexpr const char LitZoneKind3[] = "Stud";
inline constexpr const char LitZoneKind4[] = "ThreeCard";
inline constexpr const char LitZoneKind5[] = "SitAndGo";
inline constexpr const char LitZoneKind6[] = "Tournament";
inline constexpr const char LitZoneKind7[] = "Private";
inline constexpr const char* ExtGame = Network::kLegacyExtensionName;
inline constexpr const char ExtKind1[] = "omahaExt";
inline constexpr const char ExtKind2[] = "bankerExt";
inline constexpr const char* LitRoomKind0 = Network::kLobbyRoomName;
inline constexpr const char LitRoomKind1[] = "LobbyOmaha";
inline constexpr const char LitRoomKind2[] = "LobbyBanker";
inline constexpr const char LitRoomKind3[] = "LobbyStud";
inline constexpr const char LitRoomKind4[] = "LobbyThreeCard";
inline constexpr const char LitRoomKind6[] = "LobbyTournament";
inline constexpr const char LitRoomKind7[] = "LobbyPrivate";
inline constexpr const char* SceneLobby = Lobby::kLobbyScene;
inline constexpr const char* SceneLoading = Lobby::kLoadingScene;
inline constexpr const char LitLaunchMethod[] = "Launch";
inline constexpr float kDefaultSpacingDivisor = 2.0f;
inline constexpr float kKind10SpacingDivisor = 1.2f;
inline constexpr float kExtremeAspectScaleFactor = 0.03f;
} // namespace Carousel

// The carousel item's direct connect (Game/Carousel/GameCarouselConnect.cpp): its log lines, the
// second room, its JSON replies, the notice marks and the default room record; the replies'
// keys and commands are the lobby's texts of the same older server.
namespace CarouselConnect
{
inline constexpr const char LitHostLog[] = "GameCarouselItem: connecting to ";
inline constexpr const char LitSessionHostLog[] = "GameCarouselItem: session host ";
inline constexpr const char LitPortLog[] = "GameCarouselItem: session port ";
inline constexpr const char LitSettingsLog[] = "GameCarouselItem: settings value ";
inline constexpr const char LitReconnectedLog[] = "GameCarouselItem: connected";
inline constexpr const char LitSignedInLog[] = "GameCarouselItem: signed in";
inline constexpr const char LitJoinReplyLog[] = "GameCarouselItem: join reply";
inline constexpr const char LitReplyLogPrefix[] = "GameCarouselItem: reply ";
inline constexpr const char LitReplyToLogPrefix[] = "GameCarouselItem: reply to ";
inline constexpr const char LitRoomSecond[] = "Tables";
inline constexpr const char* LitFormatJson = TableA::LitFormatJson;
inline constexpr const char CmdJsonLobbyList[] = "lobbyList";
inline constexpr const char CmdJsonLogged[] = "logged";
// A notice holding the first mark shows the fixed text; one holding the second shows itself.
inline constexpr const char LitErrorMarkA[] = "account_blocked";
inline constexpr const char LitErrorMarkB[] = "error_";
inline constexpr const char TextErrorA[] = "carousel_account_blocked";
inline constexpr const char* LitEmptyAmount = Server::kReplyCommandKey;
inline constexpr const char* KeyReplyTo = Lobby::kReplyToKey;
inline constexpr const char* CmdNotice = Lobby::kNoticeCommand;
inline constexpr const char* CmdReplySessionFlag = Lobby::kReplySessionFlag;
inline constexpr const char* CmdLobbyList = Lobby::kLobbyListCommand;
inline constexpr const char* CmdJoinReply = Lobby::kJoinReply;
inline constexpr const char* CmdRoomPlayers = Lobby::kRoomPlayersCommand;
inline constexpr const char* CmdReplyIgnoredA = Lobby::kReplyIgnoredA;
inline constexpr const char* LitRankAliasTarget = Lobby::kRankAliasTarget;
inline constexpr int32_t kPlayerFields = Lobby::kPlayerGroupSize;
inline constexpr const char* Key2 = Lobby::kKey2;
inline constexpr const char Key5[] = "5";
inline constexpr const char KeyExtraText1[] = "x1";
inline constexpr const char KeyExtraText2[] = "x2";
inline constexpr const char* CmdTableJoinSession = Lobby::kTableJoinSessionCommand;
inline constexpr const char* KeySessionValue = Lobby::kSessionValueKey;
inline constexpr const char* CmdTableJoinPlayer = Lobby::kTableJoinPlayerCommand;
inline constexpr const char* KeyJoinPlayerName = Lobby::kJoinPlayerNameKey;
// The table start of a direct join opens the hold'em table.
inline constexpr const char* SceneJoinTarget = Lobby::kTable0Scene;
inline constexpr const char LitDefaultRoomName[] = "Quick table";
inline constexpr const char LitDefaultRoomHost[] = "127.0.0.1";
} // namespace CarouselConnect
} // namespace GameLiterals
