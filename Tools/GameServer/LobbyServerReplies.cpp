/*
 * Builds the lobby's answers from one fixed table of rooms, in two forms: data objects and JSON
 * texts. LobbyObjectReplies and LobbyJsonReplies pick the answer by the command word and give an
 * empty list for a word they don't know, so the two can answer the same word differently. The
 * helpers in the inner namespace format amounts, look a room up by the id in the request and write
 * the JSON. Nothing here sends or keeps state between calls: balances, names, limits and seated
 * players come in as arguments, and where several replies are returned, their order in the vector
 * is part of the answer.
 */
#include "Tools/GameServer/LobbyServerReplies.h"

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Tools/GameServer/Ledger.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <iterator>

namespace gameserver
{
namespace lobbyserverreplies
{
namespace LL = GameLiterals::Lobby;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The server's own rooms, as its lists describe them: name, blinds, buy-in range, seats, players.
struct ServerRoom
{
    const char* name;
    int32_t id;
    double smallBlind, bigBlind, minBuyIn, maxBuyIn;
    int32_t seats;
    int32_t players;
};
// RoomById returns the first row with a matching id, so ids must stay unique. RoomDetails reads
// the first row by position, so reordering the rows changes the stakes it reports.
constexpr ServerRoom kRooms[] = {
    { "Royal Flush", 101, 50, 100, 2000, 10000, 6, 5 },
    { "Lucky Seven", 102, 10, 20, 400, 2000, 6, 3 },
    { "Golden River", 104, 25, 50, 1000, 5000, 6, 1 },
};

// Writes a whole amount without decimals, 50.0 as "50", while any other keeps the six decimals of
// std::to_string, 0.5 as "0.500000". The value must fit an int64_t for the cast to be defined.
std::string Number(double value)
{
    const int64_t whole = int64_t(value);
    return double(whole) == value ? std::to_string(whole) : std::to_string(value);
}

// The game's amount text: thousands grouped with ",".
std::string Grouped(int64_t value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Commas go in from the right, so an insertion doesn't move the places still to come:
    // "1234567" becomes "1234,567" at 4, then "1,234,567" at 1. The counter is signed because a
    // text of three digits or fewer starts it at zero or below, and the loop is then skipped.
    for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    // The sign is added after the grouping so that it isn't counted as a digit: -100 gives "-100",
    // not "-,100".
    return value < 0 ? "-" + digits : digits;
}

// A room of the kind that reads its list from the server: 13 comma-separated fields, of which the
// name (0), id (1), third amount (5), first amount (6), second amount (10), seats (11) and players
// (12) are read.
std::string RoomText(const ServerRoom& room)
{
    // Royal Flush gives "Royal Flush,101,0,0,0,2000,50,0,0,0,100,6,5". The zeros hold the places
    // of the unread fields, and a comma in a room's name would shift all the fields after it.
    return std::string(room.name) + "," + std::to_string(room.id) + ",0,0,0," + Number(room.minBuyIn) + "," + Number(room.smallBlind) +
           ",0,0,0," + Number(room.bigBlind) + "," + std::to_string(room.seats) + "," + std::to_string(room.players);
}

// Gives a pointer into the constant table, so it stays valid and nobody frees it. It is null when
// the request has no room id or one that isn't listed.
const ServerRoom* RoomById(const std::map<std::string, std::string>& params)
{
    auto id = params.find(LL::kRoomIdKey);
    if (id == params.end())
        return nullptr;
    // Ids are compared as texts, so malformed input needs no parsing and simply doesn't match:
    // "101" finds a room, "0101" and "101abc" don't.
    for (const ServerRoom& room : kRooms)
        if (std::to_string(room.id) == id->second)
            return &room;
    return nullptr;
}

// Opens the object, writes the command first and lets fill add its members before closing it. The
// fill must write key and value in pairs and close the arrays it opens. It runs before this
// returns, so callers may capture their locals by reference.
std::string JsonReply(const char* command, const std::function<void(Writer&)>& fill)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key(GameLiterals::Viewer::kJsonCommandKey);
    writer.String(command);
    fill(writer);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void Texts(Writer& w, const char* key, const std::vector<std::string>& values)
{
    w.Key(key);
    w.StartArray();
    for (const std::string& value : values)
        w.String(value.c_str());
    w.EndArray();
}

// These go out as JSON doubles, so a whole number keeps a decimal point: 2000 is written as
// 2000.0.
void Numbers(Writer& w, const char* key, const std::vector<double>& values)
{
    w.Key(key);
    w.StartArray();
    for (double value : values)
        w.Double(value);
    w.EndArray();
}

void Field(Writer& w, const char* key, double value)
{
    w.Key(key);
    w.Double(value);
}

// The room details every kind's entry reads (each kind reads its part by name): the stakes, the
// values the table keeps, the settings, and the joining player alone at the table.
std::string RoomDetails(const std::string& user, int64_t balance, const std::optional<BetLimits>& limits = std::nullopt)
{
    // No room is passed in, so the stakes, base value and names are the first row's whichever room
    // the user enters.
    const ServerRoom& room = kRooms[0];
    return JsonReply(LL::kResetTableCommand, [&](Writer& w) {
        Field(w, "amountA", room.smallBlind);
        Field(w, "amountB", room.bigBlind);
        Field(w, "amountC", room.minBuyIn);
        const char* values[] = { "valueA", "valueB", "valueC", "valueD", "valueE", "valueF", "valueG", "valueH", "valueI" };
        // Running numbers: valueA is 1 and valueI is 9.
        for (size_t i = 0; i < std::size(values); ++i)
            Field(w, values[i], double(i + 1));
        w.Key("markValue");
        w.Int(20);
        w.Key("seatNumber");
        w.Int(1);
        Field(w, "baseValue", room.bigBlind);
        w.Key("optionFlag");
        w.Bool(false);
        const char* settings[] = { "settingA", "settingB", "settingC", "settingD", "settingE", "settingF", "settingG", "settingH" };
        for (size_t i = 0; i < std::size(settings); ++i)
        {
            // Without limits the settings run from 0 to 7. With a minimum of 10, a maximum of 500
            // and a side bet of 5, settingA is 10, settingB 500, settingC 5 and settingD still 3;
            // with a side bet of 0, settingC stays 2.
            double value = double(i);
            if (limits && i < 2)
                value = i == 0 ? limits->minimum : limits->maximum;
            else if (limits && i == 2 && limits->sideBet > 0.0)
                value = limits->sideBet;
            Field(w, settings[i], value);
        }
        w.Key("settingText");
        w.String(room.name);
        Field(w, "extraAmount", 0.0);
        Texts(w, "settingList", { room.name });
        // The player lists run in parallel with one entry each, so the texts without content are
        // still sent as empty entries. A balance of 12500 appears as the number 12500.0 and as the
        // text "12,500".
        Texts(w, "playerNames", { user });
        Texts(w, "playerTextsA", { "" });
        Texts(w, "playerTextsB", { "" });
        Numbers(w, "playerAmounts", { double(balance) });
        Texts(w, "playerAmountTexts", { Grouped(balance) });
    });
}

std::string RoomList()
{
    return JsonReply(LL::kRoomListJsonCommand, [](Writer& w) {
        w.Key("count");
        w.Int(int(std::size(kRooms)));
        // Parallel lists: entry i of each describes the same room, which holds because one loop
        // fills them all from the table.
        std::vector<std::string> names, seats, players, amountsA, amountsB, amountsC;
        for (const ServerRoom& room : kRooms)
        {
            names.push_back(room.name);
            seats.push_back(std::to_string(room.seats));
            players.push_back(std::to_string(room.players));
            // The cast drops any fraction, so these amounts show correctly as long as the table's
            // stakes are whole numbers.
            amountsA.push_back(Grouped(int64_t(room.smallBlind)));
            amountsB.push_back(Grouped(int64_t(room.bigBlind)));
            amountsC.push_back(Grouped(int64_t(room.minBuyIn)));
        }
        Texts(w, "names", names);
        Texts(w, "maxPlayers", seats);
        Texts(w, "playersTexts", players);
        // The player counts go out a second time as integers, in the same room order as the texts.
        w.Key("players");
        w.StartArray();
        for (const ServerRoom& room : kRooms)
            w.Int(room.players);
        w.EndArray();
        Texts(w, "amountsA", amountsA);
        Texts(w, "amountsB", amountsB);
        Texts(w, "amountsC", amountsC);
    });
}
} // namespace lobbyserverreplies

LegacyDataObject LobbySessionFlagReply()
{
    LegacyDataObject reply;
    reply.Put(std::string(GameLiterals::Lobby::kReplyToKey), std::string(GameLiterals::Lobby::kReplySessionFlag));
    return reply;
}

LegacyDataObject LobbyListReply()
{
    namespace lsr = lobbyserverreplies;
    namespace LL = GameLiterals::Lobby;
    LegacyDataObject reply;
    // The same word goes under both the command key and the reply key, unlike the session flag,
    // which has the reply key alone.
    reply.Put(std::string(GameLiterals::Server::kReplyCommandKey), std::string(LL::kLobbyListCommand));
    reply.Put(std::string(LL::kReplyToKey), std::string(LL::kLobbyListCommand));
    LegacyList rooms;
    for (const lsr::ServerRoom& room : lsr::kRooms)
        rooms.emplace_back(lsr::RoomText(room));
    reply.PutList(std::string(LL::kRoomListKey), rooms);
    return reply;
}

std::string LobbyPlayerReference(const std::string& user) { return "ref-" + user; }

std::vector<LegacyDataObject> LobbyObjectReplies(const std::string& user, int64_t balance, const std::string& command,
                                                 const std::map<std::string, std::string>& params, const std::vector<LobbySeatedPlayer>& seated)
{
    namespace lsr = lobbyserverreplies;
    namespace LL = GameLiterals::Lobby;
    const std::string commandKey = GameLiterals::Server::kReplyCommandKey;
    const std::string replyTo = LL::kReplyToKey;
    if (command == LL::kLobbyListCommand)
        return { LobbyListReply() };
    if (command == LL::kBalanceJsonCommand)
    {
        // No command of its own: the home screen reads a balance command of another form.
        LegacyDataObject update;
        update.Put(replyTo, std::string(LL::kBalanceUpdate));
        // The amount travels as a number, and the text key beside it carries the player's
        // reference, "ref-ann" for ann, not a formatted balance.
        update.Put(std::string(LL::kBalanceAmountKey), double(balance));
        update.Put(std::string(LL::kBalanceTextKey), LobbyPlayerReference(user));
        return { update };
    }
    if (command == LL::kLobbyStatusCommand)
    {
        LegacyDataObject status;
        status.Put(replyTo, std::string(LL::kReplyIgnoredB));
        return { status };
    }
    // From here on the command is the join by id; any other word has no data-object answer.
    if (command != LL::kJoinReply)
        return {};
    const lsr::ServerRoom* room = lsr::RoomById(params);
    if (room == nullptr)
    {
        // Without the players' command the lobby goes back to its lobby room.
        LegacyDataObject refusal;
        refusal.Put(replyTo, std::string(LL::kJoinReply));
        return { refusal };
    }
    // One player group each (keys 2 to 24 of group g, counted from 23 g): the joining player in
    // seat 1 with the balance, then each seated one at his seat with his chips and balance.
    constexpr size_t kGroup = size_t(LL::kPlayerGroupSize);
    // The two extra places are there because a group's keys start at 2. With one seated player and
    // groups of 23 that makes 48 texts, keys 0 to 47, the last being key 24 of group 1. Places
    // that put doesn't fill stay empty but are still sent.
    std::vector<std::string> values(kGroup * (seated.size() + 1) + 2);
    auto put = [&values](size_t g, const std::string& seat, const std::string& name, int64_t chips, int64_t total) {
        const size_t base = kGroup * g;
        values[base + 2] = seat;
        values[base + 3] = name;
        values[base + 4] = std::to_string(chips);
        values[base + 7] = std::to_string(total);
    };
    put(0, "1", user, balance, balance);
    // Group 0 is the joining user's, so seated player i goes into group i + 1.
    for (size_t i = 0; i < seated.size(); ++i)
        put(i + 1, std::to_string(seated[i].seat), seated[i].name, seated[i].chips, seated[i].balance);
    LegacyTable players;
    // Keys are sent as the number's text, and in_place_index<1> names the key's alternative
    // outright instead of leaving it to conversion.
    for (size_t key = 0; key < values.size(); ++key)
        players.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::in_place_index<1>, std::to_string(key)), std::forward_as_tuple(values[key]));
    // For room 101 the texts are "50", "100", "2000", "10000" and "6". Some key words serve twice:
    // the command key here holds the seats, and two of the others also name the whole tables in
    // the entry below, which doesn't clash because the tables are nested.
    LegacyTable settings = {
        { LegacyKey(std::string(LL::kKey4)), LegacyValue(lsr::Number(room->smallBlind)) },
        { LegacyKey(std::string(LL::kKey3)), LegacyValue(lsr::Number(room->bigBlind)) },
        { LegacyKey(std::string(LL::kKey2)), LegacyValue(lsr::Number(room->minBuyIn)) },
        { LegacyKey(std::string(LL::kRankAliasTarget)), LegacyValue(lsr::Number(room->maxBuyIn)) },
        { LegacyKey(commandKey), LegacyValue(std::to_string(room->seats)) },
    };
    LegacyDataObject entry;
    entry.Put(commandKey, std::string(LL::kRoomPlayersCommand));
    entry.Put(replyTo, std::string(LL::kJoinReply));
    entry.PutTable(std::string(LL::kRankAliasTarget), players);
    entry.PutTable(std::string(LL::kKey4), settings);
    LegacyDataObject start;
    start.Put(replyTo, std::string(LL::kReplyIgnoredA));
    // The players and settings come before the table start, and the caller has to keep that order.
    return { entry, start };
}

// Uses the same lookup as the join, so the name is empty exactly when LobbyObjectReplies would
// answer that join with the refusal. Id "102" gives "Lucky Seven".
std::string LobbyRoomNameOfJoin(const std::map<std::string, std::string>& params)
{
    const lobbyserverreplies::ServerRoom* room = lobbyserverreplies::RoomById(params);
    return room == nullptr ? std::string() : std::string(room->name);
}

std::string LobbyRoomDetailsReply(const std::string& user, int64_t balance, const std::optional<BetLimits>& limits)
{
    return lobbyserverreplies::RoomDetails(user, balance, limits);
}

// The parameters are unnamed because no JSON answer depends on them; the command, user and balance
// decide the texts.
std::vector<std::string> LobbyJsonReplies(const std::string& user, int64_t balance, const std::string& command,
                                          const std::map<std::string, std::string>&)
{
    namespace lsr = lobbyserverreplies;
    namespace LL = GameLiterals::Lobby;
    if (command == LL::kTableJoinPlayerCommand)
    {
        // The details, then the jackpot: kinds 1 to 3 enter with the second, the others with the first.
        return { lsr::RoomDetails(user, balance), lsr::JsonReply(LL::kJackpotAmountCommand, [](lsr::Writer& w) {
                     w.Key("jackpot");
                     w.String(lsr::Grouped(kHouseJackpot).c_str());
                 }) };
    }
    if (command == LL::kRoomListJsonCommand)
        return { lsr::RoomList() };
    // The data-object side answers this same word with its own balance update. Here the amount is
    // a grouped text, 12500 as "12,500", and infoPairs is sent as an empty array rather than left
    // out.
    if (command == LL::kBalanceJsonCommand)
        return { lsr::JsonReply(LL::kBalanceJsonCommand, [&](lsr::Writer& w) {
            w.Key("amount");
            w.String(lsr::Grouped(balance).c_str());
            lsr::Field(w, "accountValueA", 0.0);
            lsr::Field(w, "accountValueB", 0.0);
            lsr::Field(w, "accountValueC", 0.0);
            lsr::Texts(w, "infoPairs", {});
        }) };
    return {};
}
} // namespace gameserver
