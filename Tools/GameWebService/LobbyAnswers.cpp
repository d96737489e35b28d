#include "Tools/GameWebService/LobbyAnswers.h"
#include "Tools/GameWebService/TableListAnswers.h"

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Tools/GameServer/CardRoomLimits.h"
#include "Tools/GameServer/LobbyServerReplies.h"
#include "Tools/GameServer/TablesFile.h"
#include "Tools/GameWebService/GameWebService.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace gamewebservice
{
namespace lobbyanswers
{
struct DemoRoom
{
    const char* name;
    const char* blinds; // small and big blind
    const char* buyIn;  // kind 0: the buy-in pair; the "Limit" lists its limit, the others its first part
    int32_t players;
    int32_t seats;
};

constexpr DemoRoom kRooms[] = {
    { kQuickJoinRoom, "50,100", "2000/10000", 5, 6 },  { "Lucky Seven", "10,20", "400/2000", 3, 6 },
    { "High Roller", "500,1000", "20000/100000", 6, 6 }, { "Golden River", "25,50", "1000/5000", 1, 6 },
    { "Ace Lounge", "100,200", "4000/20000", 4, 9 },
};

// "name,id,0,0,<id>,<balance>,0,0,0,<jackpot>" (the house's jackpot): field 4 the account number, 5 the balance and 9
// the jackpot are what the lobby reads. An unknown account answers one field, which changes
// nothing there.
WebAnswer AccountLine(const std::string& userName, ServiceState& state)
{
    const Account* account = state.accounts.Find(userName);
    if (account == nullptr)
        return WebAnswer::Text("0");
    char amounts[96];
    std::snprintf(amounts, sizeof amounts, "%.17g,0,0,0,%.17g", AccountBalance(state.options, *account), double(gameserver::kHouseJackpot));
    const std::string id = std::to_string(account->id);
    return WebAnswer::Text(account->name + "," + id + ",0,0," + id + "," + amounts);
}

bool IsKindName(const std::string& name)
{
    for (const char* kind : GameLiterals::Lobby::kGameKindNames)
        if (name == kind)
            return true;
    return false;
}
std::vector<std::string> Fields(const std::string& record)
{
    std::vector<std::string> fields;
    for (size_t at = 0;;)
    {
        const size_t comma = record.find(',', at);
        fields.push_back(record.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            return fields;
        at = comma + 1;
    }
}

} // namespace lobbyanswers

std::vector<std::string> LobbyAnsweredRecords(const std::string& kindName, const std::string& category, const GameWebServiceOptions& options)
{
    using namespace lobbyanswers;
    const auto records = [&](const std::string& of) {
        return LobbyRoomRecords(kindName, of, options.roomHost, options.roomPort, options.newerRoomPort);
    };
    if (options.tablesFile.empty())
        return records(category);
    // "Hot" holds the rooms of three players or more: counted from the tables as they are seated,
    // among the rooms that list may hold.
    const bool hot = category == "Hot";
    std::vector<std::string> hotNames;
    for (const std::string& record : hot ? records(category) : std::vector<std::string>())
        if (const std::vector<std::string> fields = Fields(record); fields.size() > 1)
            hotNames.push_back(fields[1]);
    for (const DemoRoom& room : kRooms)
        hotNames.push_back(room.name);
    const gameserver::TablesRecord tables = gameserver::ReadTablesFile(options.tablesFile).value_or(gameserver::TablesRecord());
    std::vector<std::string> run;
    for (const std::string& record : records(hot ? std::string() : category))
    {
        std::vector<std::string> fields = Fields(record);
        const auto table = fields.size() == 7 ? tables.find(fields[1]) : tables.end();
        if (table == tables.end())
            continue;
        // The figures the server's table plays by, where it gives them: the demo record's were set
        // apart from the table ("Three card 2" listed blinds 10/20 for a table of an ante of 10).
        if (const auto& stakes = table->second.stakes)
        {
            // Each kind's list the figures its headings name: a banker room named like a demo
            // room shows in every list, and its most bet read as kind 0's least buy-in.
            const auto kind = std::find(std::begin(GameLiterals::Lobby::kGameKindNames), std::end(GameLiterals::Lobby::kGameKindNames), kindName);
            const std::vector<int64_t> figures = gameserver::RowFiguresOfKind(*stakes, int32_t(kind - std::begin(GameLiterals::Lobby::kGameKindNames)));
            fields[2] = std::to_string(figures[0]);
            fields[3] = std::to_string(figures[1]);
            fields[4] = std::to_string(figures[2]);
            if (figures.size() > 3)
                fields[4] += "/" + std::to_string(figures[3]);
        }
        if (table->second.seated >= 0)
        {
            const std::string rowSeats = fields[5].substr(fields[5].find('/') + 1);
            fields[5] = std::to_string(table->second.seated) + "/" + (table->second.seats >= 0 ? std::to_string(table->second.seats) : rowSeats);
        }
        if (hot && (std::find(hotNames.begin(), hotNames.end(), fields[1]) == hotNames.end() || std::atoi(fields[5].c_str()) < 3))
            continue;
        std::string joined;
        for (const std::string& field : fields)
            joined += (joined.empty() ? "" : ",") + field;
        run.push_back(joined);
    }
    return run;
}

namespace lobbyanswers
{

// The quick join's answer from the answered records: the first room that is not full.
std::string QuickJoinOfRecords(const std::vector<std::string>& records)
{
    for (const std::string& record : records)
    {
        const std::vector<std::string> fields = Fields(record);
        const size_t slash = fields.size() == 7 ? fields[5].find('/') : std::string::npos;
        if (slash != std::string::npos && std::atoi(fields[5].c_str()) < std::atoi(fields[5].c_str() + slash + 1))
            return fields[0] + "#" + fields[1] + "#" + fields[6];
    }
    return GameLiterals::Lobby::kQuickJoinReplyError;
}
} // namespace lobbyanswers

std::vector<std::string> LobbyRoomRecords(const std::string& kindName, const std::string& category, const std::string& host, int32_t port,
                                          int32_t newerPort)
{
    namespace la = lobbyanswers;
    std::vector<std::string> records;
    if (!la::IsKindName(kindName))
        return records;
    const bool kind4 = kindName == GameLiterals::Lobby::kGameKindNames[4];
    if (newerPort != 0 && kind4)
        records.push_back(std::string("201,") + kNewerTableRoom + ",10,20,40,7/9," + host + ":" + std::to_string(newerPort));
    const bool banker = kindName == GameLiterals::Lobby::kGameKindNames[0];
    // The lists headed "Limit" (kinds 2 to 4) show the limit, a tenth of the least buy-in
    // (gameserver::LimitOfBuyIns); the others their least buy-in.
    const bool limits = kindName == GameLiterals::Lobby::kGameKindNames[2] || kindName == GameLiterals::Lobby::kGameKindNames[3] || kind4;
    for (size_t i = 0; i < std::size(la::kRooms); ++i)
    {
        const la::DemoRoom& room = la::kRooms[i];
        if (category == "Hot" && room.players < 3)
            continue;
        std::string third = room.buyIn;
        if (!banker)
            third = third.substr(0, third.find('/'));
        if (limits)
            third = std::to_string(gameserver::LimitOfBuyIns(std::atoll(third.c_str())));
        records.push_back(std::to_string(101 + i) + "," + room.name + "," + room.blinds + "," + third + "," + std::to_string(room.players) + "/" +
                          std::to_string(room.seats) + "," + host + ":" + std::to_string(port));
    }
    if (kind4 && category != "Hot")
        records.push_back(std::string("202,") + kThreeCardRoom + ",100,200,200,2/6," + host + ":" + std::to_string(port));
    if (newerPort != 0 && kind4 && category != "Hot")
        records.push_back(std::string("203,") + kNewerThreeCardRoom + ",10,20,20,2/6," + host + ":" + std::to_string(newerPort));
    if (kind4 && category != "Hot")
        records.push_back(std::string("301,") + kDealerRoom + "," + std::to_string(int64_t(kDealerRoomMinBet)) + "," +
                          std::to_string(int64_t(kDealerRoomMaxBet)) + ",1000,0/8," + host + ":" + std::to_string(port));
    if (kind4 && category != "Hot")
        records.push_back(std::string("204,") + kFourthRoom + ",100,500,1000,2/8," + host + ":" + std::to_string(port));
    if (newerPort != 0 && kind4 && category != "Hot")
        records.push_back(std::string("211,") + kNewerDealerRoom + ",5,10,20,2/6," + host + ":" + std::to_string(newerPort));
    // The card rooms 1, 5 and 2 on the older server, empty (so they list after the others). The
    // fifth room's row gives its ante and least bet and a limit of 40 (its buy-in limits are ten
    // and a hundred times it); the first and second rooms' rows the bet limits their tables take
    // (the minimum and the maximum, which is also their limit), as the rooms' own lines show them:
    // the fifth room's figures there were nothing either room plays by.
    if (kind4 && category != "Hot")
        for (size_t i = 0; i < std::size(GameLiterals::CardRooms::kRooms); ++i)
        {
            const auto& room = GameLiterals::CardRooms::kRooms[i];
            const std::string maximum = std::to_string(gameserver::kCardRoomLimits.maximum);
            const std::string stakes = std::string_view(room.scene) == "Room5"
                                           ? std::string("10,20,40")
                                           : std::to_string(gameserver::kCardRoomLimits.minimum) + "," + maximum + "," + maximum;
            records.push_back(std::to_string(311 + i) + "," + room.name + "," + stakes + ",0/" + std::to_string(room.seats) + "," + host + ":" + std::to_string(port));
        }
    // The first card room on the newer server (six server seats), listed last.
    if (newerPort != 0 && kind4 && category != "Hot")
        records.push_back(std::string("321,") + kNewerFirstCardRoom + ",10,20,40,0/6," + host + ":" + std::to_string(newerPort));
    return records;
}

std::string LobbyQuickJoinAnswer(const std::string& kindName, const std::string& host, int32_t port)
{
    namespace la = lobbyanswers;
    if (!la::IsKindName(kindName))
        return GameLiterals::Lobby::kQuickJoinReplyError;
    for (size_t i = 0; i < std::size(la::kRooms); ++i)
        if (la::kRooms[i].players < la::kRooms[i].seats)
            return std::to_string(101 + i) + "#" + la::kRooms[i].name + "#" + host + ":" + std::to_string(port);
    return GameLiterals::Lobby::kQuickJoinReplyError;
}

void AddLobbyAnswerPaths(GameWebService& service)
{
    AddNewerTableListPath(service);
    namespace L = GameLiterals::Lobby;
    const std::string api = GameLiterals::Services::kWebRequestPath;
    const std::string quick = api + std::string(L::kQuickJoinPath).substr(0, std::string(L::kQuickJoinPath).find('?'));
    service.AddPath(quick, [](const WebRequest& request, ServiceState& state) {
        const std::string kind = request.Value(std::string(L::kQuickJoinKindPart).substr(1, std::string(L::kQuickJoinKindPart).size() - 2));
        if (!state.options.tablesFile.empty())
            return WebAnswer::Text(lobbyanswers::QuickJoinOfRecords(LobbyAnsweredRecords(kind, std::string(), state.options)));
        return WebAnswer::Text(LobbyQuickJoinAnswer(kind, state.options.roomHost, state.options.roomPort));
    });
    const std::string prefix = api + L::kListUrlKindPart;
    service.AddPathPrefix(prefix, [skip = prefix.size()](const WebRequest& request, ServiceState& state) {
        // <kind>/<category>/list.txt (or list2.txt), or a room's details, <kind>/<category>&group=<value>
        // (the same records: the lobby picks the room's); the path arrives percent-decoded.
        const std::string rest = request.path.substr(skip);
        // The private rooms' list: the game server's private table.
        const size_t folder = std::string(L::kListUrlKindPart).size();
        if (rest == std::string(L::kListUrlFixedA).substr(folder) || rest == std::string(L::kListUrlFixedB).substr(folder))
            return WebAnswer::Text(std::to_string(gameserver::kPrivateTableId) + "," + gameserver::kPrivateTableName + ",50,100,2000/10000,1/6," +
                                   state.options.roomHost + ":" + std::to_string(state.options.roomPort) + "#");
        const size_t kindEnd = rest.find('/');
        if (kindEnd == std::string::npos)
            return WebAnswer::Status(404, "no such list");
        const size_t categoryEnd = rest.find('/', kindEnd + 1);
        const size_t details = rest.find(L::kUrlFilterGPart, kindEnd + 1);
        std::string category;
        if (categoryEnd != std::string::npos && details == std::string::npos)
        {
            const std::string file = rest.substr(categoryEnd);
            if (file != L::kListUrlEndA && file != L::kListUrlEndB)
                return WebAnswer::Status(404, "no such list");
            category = rest.substr(kindEnd + 1, categoryEnd - kindEnd - 1);
        }
        else if (categoryEnd == std::string::npos && details != std::string::npos)
            category = rest.substr(kindEnd + 1, details - kindEnd - 1);
        else
            return WebAnswer::Status(404, "no such list");
        std::string body;
        for (const std::string& record : LobbyAnsweredRecords(rest.substr(0, kindEnd), category, state.options))
            body += record + "#";
        return WebAnswer::Text(body);
    });
    // The account refresh: the user name is the path's last segment (arriving percent-decoded).
    for (const char* path : { L::kAccountInfoPathA, L::kAccountInfoPathB })
    {
        const std::string accountPrefix = std::string(GameLiterals::Services::kWebRequestPath) + path;
        service.AddPathPrefix(accountPrefix, [skip = accountPrefix.size()](const WebRequest& request, ServiceState& state) {
            return lobbyanswers::AccountLine(request.path.substr(skip), state);
        });
    }
}
} // namespace gamewebservice
