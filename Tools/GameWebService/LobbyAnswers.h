// The lobby's answers of the game's web service: a game kind's room list of a category
// ("rooms/<kind>/<category>/list.txt" and "list2.txt" after the request path), records separated
// by '#' and fields by ','. The rooms are a fixed demo set (five rooms) served from the options' room host and
// port; kind 0's records carry its buy-in pair, the other kinds' a third amount. And the account
// refresh ("account/<user>", "account-special/<user>"): the account's number, balance and the
// jackpot. The room details (the list's address without its file, "&group=" and a value after the
// category) answer the same records; quick join ("rooms/quick.txt", the kind in its query) the
// first room that is not full. The private rooms' list ("rooms/custom/list.txt" and
// "list2.txt") answers the game server's private table (gameserver::kPrivateTableId). Given the
// game server's tables file (GameWebServiceOptions::tablesFile), the lists and quick join hold
// only the rooms the server runs, each dealer table's players as the server has them seated and
// each row's figures as the server's table plays them, where the file gives them.
#pragma once

#include "Game/Literals/RoomsLiterals.h"
#include "Tools/GameServer/TableScreenScript.h"
#include "Tools/GameServer/ThreeCardScreenScript.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gamewebservice
{
class GameWebService;

// The records one list answer holds, in order (without the '#' separators): the rooms of the
// kind's member name in the category ("Hot" only rooms with three players or more, any other
// category every room). An unknown kind name has none. With a newer server's port (not 0) the
// kind-4 lists ("ThreeCard") begin with one room on that port: kNewerTableRoom, a table room of
// the local game server's newer protocol, with small amounts (its third amount shows as a plain
// number, which the kind-4 row's join reads as its limit).
inline constexpr const char* kNewerTableRoom = gameserver::TableScreenScript::kTableName;
// The kind-4 lists end with a three-card room on the older server (its name as the lobby's join
// writes it: the first letter capital, the rest lower case), which the local game server plays
// as table C's.
inline constexpr const char kThreeCardRoom[] = "Three card 1";
// With a newer server's port, the kind-4 lists (but "Hot") end with the newer server's three-card
// table room, which the lobby's join takes to the three-card table screen.
inline constexpr const char* kNewerThreeCardRoom = gameserver::ThreeCardScreenScript::kTableName;
// The kind-4 lists (but "Hot") end with a dealer room on the older server, which the lobby's join
// takes to room 3's scene and the local game server plays as room 3's table. It has nobody
// seated (so it sorts below the other rows), and its two stakes are the room's bet limits.
inline constexpr const char kDealerRoom[] = "Dealer room 1";
inline constexpr double kDealerRoomMinBet = 100.0;
inline constexpr double kDealerRoomMaxBet = 1000.0;
// The kind-4 lists (but "Hot") end with the fourth room's table on the older server: its name
// begins with the room's label, which the lobby's join takes to the fourth room's scene and the
// local game server plays as the fourth room's.
inline constexpr const char kFourthRoom[] = "Room 4 tiles";
// With a newer server's port, the kind-4 lists (but "Hot") end with the newer server's dealer
// room (real hold'em hands against the server's bots: GameServer --dealer-room "Dealer 1:holdem"),
// which the lobby's join takes to the first table screen. Its stakes and buy-in are the dealer
// room's (blinds 5/10, buy-in from 200), its two players the room's bots.
inline constexpr const char kNewerDealerRoom[] = "Dealer 1";
// Every kind-4 list but "Hot" ends with the card rooms 1, 5 and 2 on the older server
// (GameLiterals::CardRooms), no one seated.
// With a newer server's port, the kind-4 lists (but "Hot") end with the newer server's first card
// room (the local game server plays it in the rooms of this name: GameServer --room), which the
// lobby's join takes to room 1's scene over the newer client.
inline constexpr const char* kNewerFirstCardRoom = GameLiterals::FirstRoomNewer::kRoomName;
// The demo set's first room that is not full: every kind's quick join answers it.
inline constexpr const char kQuickJoinRoom[] = "Royal Flush";
std::vector<std::string> LobbyRoomRecords(const std::string& kindName, const std::string& category, const std::string& host, int32_t port,
                                          int32_t newerPort = 0);

struct GameWebServiceOptions;
// The records a list answer of the service holds with these options, in order: the demo rooms
// (LobbyRoomRecords), or with the game server's tables file only the rooms the server runs, each
// counted table's players as the server has them seated and the stakes the file gives its table. What a road computes its row taps from.
std::vector<std::string> LobbyAnsweredRecords(const std::string& kindName, const std::string& category, const GameWebServiceOptions& options);

// The quick join's answer for a kind's member name: "id#name#host:port" of the first room that
// is not full, or the refusal marker when there is none (an unknown kind has none).
std::string LobbyQuickJoinAnswer(const std::string& kindName, const std::string& host, int32_t port);

// Not among the service's built-in answers: a test of the lobby's own handling of a list answers
// it as it needs (a failure, an empty list, scripted rooms); the demo program and the road's
// tests add these.
void AddLobbyAnswerPaths(GameWebService& service);
} // namespace gamewebservice
