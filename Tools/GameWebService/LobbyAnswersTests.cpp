// The lobby's answers, asked in-process: a kind's room list of a category in the record format
// the lobby reads, the paths that name no list, and the account refresh's line.
#include "Tools/GameWebService/LobbyAnswers.h"

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Tools/GameServer/CardRoomLimits.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameWebService/GameWebService.h"
#include "Tools/GameWebService/TableListAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lobbyanswerstests
{
using gamewebservice::WebAnswer;
using gamewebservice::WebRequest;

WebAnswer Ask(gamewebservice::GameWebService& service, const std::string& path, const std::string& query = std::string())
{
    WebRequest request;
    request.method = "GET";
    request.path = std::string(GameLiterals::Services::kWebRequestPath) + path;
    request.query = query;
    return service.Answer(request);
}

// The lobby's answer on a service whose newer game server is on that port (0: none).
WebAnswer AskWithNewerPort(int32_t newerPort, const std::string& path, const std::string& query = std::string())
{
    gamewebservice::GameWebServiceOptions options;
    options.newerRoomPort = newerPort;
    gamewebservice::GameWebService service(options);
    gamewebservice::AddLobbyAnswerPaths(service);
    return Ask(service, path, query);
}

size_t CountOf(const std::string& text, char c) { return size_t(std::count(text.begin(), text.end(), c)); }

// The record of the room of that name (its second field), or the empty text.
std::string RecordNamed(const std::vector<std::string>& records, const std::string& name)
{
    for (const std::string& record : records)
    {
        const size_t comma = record.find(',');
        if (comma != std::string::npos && record.compare(comma + 1, name.size() + 1, name + ",") == 0)
            return record;
    }
    return std::string();
}
} // namespace lobbyanswerstests

TEST(GameWebServiceLobbyAnswers, RoomListsAnswerTheKindsRecordsOfTheCategory)
{
    namespace t = lobbyanswerstests;
    gamewebservice::GameWebService service;
    gamewebservice::AddLobbyAnswerPaths(service);
    struct Case
    {
        const char* path;
        int status;
        size_t records;
        const char* first; // the first record's start
    };
    const Case cases[] = {
        { "rooms/Banker/all/list.txt", 200, 5, "101,Royal Flush,50,100,2000/10000,5/6,127.0.0.1:9339" },
        { "rooms/Banker/all/list2.txt", 200, 5, "101,Royal Flush" },
        { "rooms/Holdem/all/list.txt", 200, 5, "101,Royal Flush,50,100,2000,5/6," },
        { "rooms/Banker/Hot/list.txt", 200, 4, "101," },
        { "rooms/Nothing/all/list.txt", 200, 0, "" },
        { "rooms/Banker/all/other.txt", 404, 0, "" },
        // The private rooms' list: the game server's private table.
        { "rooms/custom/list.txt", 200, 1, "401,Private Ace,50,100,2000/10000,1/6,127.0.0.1:9339" },
        { "rooms/custom/list2.txt", 200, 1, "401,Private Ace" },
        { "rooms/custom/other.txt", 404, 0, "" },
        // A room's details: the same records.
        { "rooms/Banker/all&group=-1", 200, 5, "101,Royal Flush" },
        { "rooms/Banker/all/list.txt&group=-1", 404, 0, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const gamewebservice::WebAnswer answer = t::Ask(service, c.path);
        EXPECT_EQ(answer.status, c.status);
        if (c.status != 200)
            continue;
        EXPECT_EQ(t::CountOf(answer.body, '#'), c.records);
        EXPECT_EQ(answer.body.rfind(c.first, 0), 0u) << answer.body;
    }
}

// With the newer server's port set, the kind-4 lists begin with its table room (the row the
// lobby joins over the newer client); the other kinds' lists and a service without the port
// keep their rooms on the older server. The kind-4 lists but "Hot" hold the three-card rooms and
// the fourth room's table, found by name.
TEST(GameWebServiceLobbyAnswers, TheKind4ListsBeginWithTheNewerServersTableRoomWhenItsPortIsSet)
{
    namespace t = lobbyanswerstests;
    // Other rows are appended to the kind-4 lists: they are found by name, not by count or place.
    struct Case
    {
        int32_t newerPort;
        const char* path;
        const char* first;
        std::vector<const char*> holds;
        std::vector<const char*> lacks;
    };
    // The kind-4 lists that other rooms join at their end are checked by their records' names
    // (records 0 for them); the others by their count.
    const Case cases[] = {
        { 9933, "rooms/ThreeCard/all/list.txt", "201,Table 1,10,20,40,7/9,127.0.0.1:9933#101,Royal Flush,50,100,200,5/6,127.0.0.1:9339#",
          { "Lucky Seven", "Golden River", "Three card 1", "Three card 2", "Dealer room 1", "Room 4 tiles", "Dealer 1" }, {} },
        { 9933, "rooms/ThreeCard/Hot/list.txt", "201,Table 1,", { "Royal Flush" }, { "Golden River", "Three card 1", "Three card 2", "Dealer room 1", "Room 4 tiles", "Dealer 1" } },
        { 9933, "rooms/ThreeCard/all&group=-1", "201,Table 1,", { "Three card 2", "Dealer room 1", "Room 4 tiles", "Dealer 1" }, {} },
        { 9933, "rooms/Holdem/all/list.txt", "101,Royal Flush,", { "Ace Lounge" }, { "Table 1", "Three card 1", "Dealer room 1", "Room 4 tiles", "Dealer 1" } },
        { 0, "rooms/ThreeCard/all/list.txt", "101,Royal Flush,", { "Three card 1", "Dealer room 1", "Room 4 tiles" }, { "Table 1", "Three card 2", "Dealer 1" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + " newer port " + std::to_string(c.newerPort));
        const gamewebservice::WebAnswer answer = t::AskWithNewerPort(c.newerPort, c.path);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.rfind(c.first, 0), 0u) << answer.body;
        for (const char* name : c.holds)
            EXPECT_NE(answer.body.find("," + std::string(name) + ","), std::string::npos) << name << " is missing: " << answer.body;
        for (const char* name : c.lacks)
            EXPECT_EQ(answer.body.find("," + std::string(name) + ","), std::string::npos) << name << " is listed: " << answer.body;
    }
    // Every kind-4 list but "Hot" offers the three-card room, the dealer room and the fourth
    // room's table on the older server; with the newer server's port, the newer server's three-card and dealer rooms, on that port.
    const std::vector<std::string> kind4 = gamewebservice::LobbyRoomRecords("ThreeCard", "all", "127.0.0.1", 9339);
    EXPECT_EQ(t::RecordNamed(kind4, gamewebservice::kThreeCardRoom), std::string("202,") + gamewebservice::kThreeCardRoom + ",100,200,200,2/6,127.0.0.1:9339");
    EXPECT_EQ(t::RecordNamed(kind4, gamewebservice::kDealerRoom), std::string("301,") + gamewebservice::kDealerRoom + ",100,1000,1000,0/8,127.0.0.1:9339");
    EXPECT_EQ(t::RecordNamed(kind4, gamewebservice::kFourthRoom), std::string("204,") + gamewebservice::kFourthRoom + ",100,500,1000,2/8,127.0.0.1:9339");
    const std::vector<std::string> newer = gamewebservice::LobbyRoomRecords("ThreeCard", "all", "127.0.0.1", 9339, 9933);
    EXPECT_EQ(t::RecordNamed(newer, gamewebservice::kThreeCardRoom), t::RecordNamed(kind4, gamewebservice::kThreeCardRoom));
    EXPECT_EQ(t::RecordNamed(newer, gamewebservice::kNewerThreeCardRoom), std::string("203,") + gamewebservice::kNewerThreeCardRoom + ",10,20,20,2/6,127.0.0.1:9933");
    EXPECT_EQ(t::RecordNamed(newer, gamewebservice::kNewerDealerRoom), std::string("211,") + gamewebservice::kNewerDealerRoom + ",5,10,20,2/6,127.0.0.1:9933");
    EXPECT_EQ(t::RecordNamed(newer, gamewebservice::kNewerFirstCardRoom), std::string("321,") + gamewebservice::kNewerFirstCardRoom + ",10,20,40,0/6,127.0.0.1:9933");
    EXPECT_EQ(t::RecordNamed(kind4, gamewebservice::kNewerFirstCardRoom), "") << "only with the newer server's port";
    EXPECT_EQ(t::RecordNamed(gamewebservice::LobbyRoomRecords("ThreeCard", "Hot", "127.0.0.1", 9339, 9933), gamewebservice::kNewerThreeCardRoom), "")
        << "not among the hot rooms";
}

// The kind-4 lists but "Hot" list the card rooms 1, 5 and 2 on the older server, empty, after
// every room that has players; the other kinds' lists do not.
TEST(GameWebServiceLobbyAnswers, TheKind4ListsEndWithTheEmptyCardRoomsOnTheOlderServer)
{
    struct Case
    {
        const char* kind;
        const char* category;
        bool listed;
    };
    const Case cases[] = { { "ThreeCard", "all", true }, { "ThreeCard", "Quick", true }, { "ThreeCard", "Hot", false }, { "Banker", "all", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.category);
        const std::vector<std::string> records = gamewebservice::LobbyRoomRecords(c.kind, c.category, "127.0.0.1", 9339, 9933);
        for (const auto& room : GameLiterals::CardRooms::kRooms)
        {
            SCOPED_TRACE(room.name);
            const auto found = std::find_if(records.begin(), records.end(), [&room](const std::string& record) {
                return record.find(std::string(",") + room.name + ",") != std::string::npos;
            });
            ASSERT_EQ(found != records.end(), c.listed);
            if (!c.listed)
                continue;
            EXPECT_NE(found->find(",0/" + std::to_string(room.seats) + ",127.0.0.1:9339"), std::string::npos) << *found;
        }
    }
}

// Each card room's row carries the figures its table plays by: the first and second rooms the bet
// limits the server's tables take (the minimum, the maximum, and the maximum as the limit), the
// fifth its ante and least bet and the limit its buy-in range is read from.
TEST(GameWebServiceLobbyAnswers, TheCardRoomsRowsCarryTheFiguresTheirTablesPlayBy)
{
    const std::string limits = std::to_string(gameserver::kCardRoomLimits.minimum) + "," + std::to_string(gameserver::kCardRoomLimits.maximum) + "," +
                               std::to_string(gameserver::kCardRoomLimits.maximum);
    struct Case
    {
        const char* room;
        std::string stakes;
    };
    const Case cases[] = { { GameLiterals::CardRooms::kRooms[0].name, limits },
                           { GameLiterals::CardRooms::kRooms[1].name, "10,20,40" },
                           { GameLiterals::CardRooms::kRooms[2].name, limits } };
    const std::vector<std::string> records = gamewebservice::LobbyRoomRecords("ThreeCard", "all", "127.0.0.1", 9339);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.room);
        const auto found = std::find_if(records.begin(), records.end(), [&c](const std::string& record) {
            return record.find(std::string(",") + c.room + ",") != std::string::npos;
        });
        ASSERT_NE(found, records.end());
        EXPECT_NE(found->find(std::string(",") + c.room + "," + c.stakes + ",0/"), std::string::npos) << *found;
    }
}

TEST(GameWebServiceLobbyAnswers, TheAccountRefreshGivesTheNumberTheBalanceAndTheJackpot)
{
    namespace t = lobbyanswerstests;
    gamewebservice::GameWebService service;
    gamewebservice::AddLobbyAnswerPaths(service);
    service.AddAccount({ "ANN", "pw", 7, 25000, {} });
    EXPECT_EQ(t::Ask(service, "account/ANN").body, "ANN,7,0,0,7,25000,0,0,0,1250000");
    EXPECT_EQ(t::Ask(service, "account-special/ANN").body, "ANN,7,0,0,7,25000,0,0,0,1250000");
    EXPECT_EQ(t::Ask(service, "account/BOB").body, "0");
}

// The account answer's balance (field 6) of a demo account is what the game server's ledger holds
// for a user it has never seen: the header's figure and the tables' ledger start as one.
TEST(GameWebServiceLobbyAnswers, ADemoAccountStartsAtTheBalanceTheGameServersLedgerGivesANewUser)
{
    namespace t = lobbyanswerstests;
    gamewebservice::GameWebService service;
    gamewebservice::AddLobbyAnswerPaths(service);
    gamewebservice::Account option;
    ASSERT_TRUE(gamewebservice::ParseAccountOption("BOB:pw", &option));
    service.AddAccount(gamewebservice::DemoAccount("ANN", "pw"));
    service.AddAccount(option);
    const gameserver::Ledger ledger;
    for (const char* user : { "ANN", "BOB" })
    {
        SCOPED_TRACE(user);
        const std::string body = t::Ask(service, std::string("account/") + user).body;
        std::vector<std::string> fields;
        for (size_t start = 0, comma = 0; comma != std::string::npos; start = comma + 1)
            fields.push_back(body.substr(start, (comma = body.find(',', start)) == std::string::npos ? std::string::npos : comma - start));
        ASSERT_GT(fields.size(), 5u) << body;
        EXPECT_EQ(fields[5], std::to_string(ledger.Balance(user))) << body;
    }
    EXPECT_EQ(ledger.Balance("ANN"), 10000) << "the demo run's figure the reference pictures show";
}

// Quick join: the first room that is not full, on the service's room server; none for a kind
// the lobby does not name.
TEST(GameWebServiceLobbyAnswers, QuickJoinAnswersTheFirstRoomThatIsNotFull)
{
    gamewebservice::GameWebService service;
    gamewebservice::AddLobbyAnswerPaths(service);
    gamewebservice::WebRequest request;
    request.method = "POST";
    request.path = std::string(GameLiterals::Services::kWebRequestPath) + "rooms/quick.txt";
    request.query = "account=a%261&kind=Omaha&filter=all&language=English&group=every&seats=6";
    EXPECT_EQ(service.Answer(request).body, "101#Royal Flush#127.0.0.1:9339");
    request.query = "account=a&kind=Nothing";
    EXPECT_EQ(service.Answer(request).body, GameLiterals::Lobby::kQuickJoinReplyError);
}

// The table browser's lists in the lobby's answers: one table of each table kind on the newer
// server's port (the record the browser joins), none while the service has no newer port, and no
// list for another kind.
TEST(GameWebServiceLobbyAnswers, TheTableListsNameOneTableOfEachKindOnTheNewerServersPort)
{
    using gamewebservice::WebAnswer;
    struct Case
    {
        int32_t newerPort;
        const char* kind;
        std::string body;
    };
    const Case cases[] = {
        { 9933, "TablesA", gamewebservice::NewerTableRecord("127.0.0.1", 9933) + "#" },
        { 9933, "TablesB", gamewebservice::NewerKind12TableRecord("127.0.0.1", 9933) + "#" },
        { 0, "TablesA", "" },
        { 0, "TablesB", "" },
        { 9933, "Tables", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " newer port " + std::to_string(c.newerPort));
        const WebAnswer answer = lobbyanswerstests::AskWithNewerPort(c.newerPort, "lists", std::string("kind=") + c.kind);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, c.body);
    }
}
