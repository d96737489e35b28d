// The game extension's answers to the lobby on the older protocol: the session flag after a
// sign-in, the lobby-list reply on joining the lobby room (and to its request), the balance
// update (data-object form, the player's reference text with it), a kind-0 room's players and
// settings then the table start (the join by id), and in JSON form the room list, the balance
// and, once a player joins a table room's session, the room details and the jackpot that take the
// lobby to its table. Runs on the server's event-loop thread only.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver
{
// The private table the lobby's private rooms list (the web service's custom list): its number,
// name and the code it was made with. A table join of that number with another code is refused
// with the lobby's notice of kPrivateTableRefusal (the word the lobby shows, through its
// localisation table).
inline constexpr int32_t kPrivateTableId = 401;
inline constexpr const char kPrivateTableName[] = "Private Ace";
inline constexpr const char kPrivateTableCode[] = "4321";
inline constexpr const char kPrivateTableRefusal[] = "table_code_wrong";

// The reply after a successful sign-in that tells the lobby the session is ready.
LegacyDataObject LobbySessionFlagReply();
// The lobby-list reply (also the room list of the game kind that reads it from the server).
LegacyDataObject LobbyListReply();
// The reference text the balance update gives a user (sent back with table requests).
std::string LobbyPlayerReference(const std::string& user);

// The data-object replies a lobby command of that format gets after its echo (none for others).
// The name of the lobby's room the kind-0 join by id names (its room id parameter); empty for an
// id the lobby does not list.
std::string LobbyRoomNameOfJoin(const std::map<std::string, std::string>& params);

// A player seated at the joined room's table before the join (a dealer room's bots): his seat
// (0-based, as the dealer counts), the chips before him and his balance.
struct LobbySeatedPlayer
{
    std::string name;
    int seat = 0;
    int64_t chips = 0;
    int64_t balance = 0;
};
// The kind-0 join's players list the joining user first, then those seated (the table shows them
// from the list: it asks the table's state only when it knows of more than two players).
std::vector<LegacyDataObject> LobbyObjectReplies(const std::string& user, int64_t balance, const std::string& command,
                                                 const std::map<std::string, std::string>& params,
                                                 const std::vector<LobbySeatedPlayer>& seated = {});
// The room details in JSON form (the table-details reply every kind's entry reads), with the
// joining user alone at the table. A room with bet limits sends them as settingA (the minimum
// bet) and settingB (the maximum), and a room with a side bet its amount as settingC; the other
// settings keep their running numbers.
struct BetLimits
{
    double minimum = 0.0;
    double maximum = 0.0;
    double sideBet = 0.0; // 0: none
};
std::string LobbyRoomDetailsReply(const std::string& user, int64_t balance, const std::optional<BetLimits>& limits = std::nullopt);
// The JSON replies (object texts) a lobby command of the JSON format gets after its echo.
std::vector<std::string> LobbyJsonReplies(const std::string& user, int64_t balance, const std::string& command,
                                          const std::map<std::string, std::string>& params);
} // namespace gameserver
