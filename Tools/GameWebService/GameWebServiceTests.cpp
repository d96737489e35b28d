#include "Tools/GameWebService/GameWebService.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Tools/GameServer/Dealer/BankerRules.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/TablesFile.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gamewebservicetests_detail
{
using namespace gamewebservice;
namespace L = GameLiterals::Services;

// Sends the bytes (in the given pieces, a short pause between them) and reads until the server
// closes. Every wait is bounded by a two-second receive time-out.
std::string Exchange(uint16_t port, const std::vector<std::string>& pieces)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return "<no connection>";
    }
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        if (i > 0)
            ::usleep(20 * 1000);
        ::send(fd, pieces[i].data(), pieces[i].size(), MSG_NOSIGNAL);
    }
    std::string answer;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, size_t(got));
    }
    ::close(fd);
    return answer;
}

std::string Get(uint16_t port, const std::string& target)
{
    return Exchange(port, {"GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
}

std::string BodyOf(const std::string& answer)
{
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

std::string StatusLineOf(const std::string& answer)
{
    return answer.substr(0, answer.find("\r\n"));
}

class GameWebServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(service.Start(&error)) << error;
        ASSERT_NE(service.Port(), 0);
    }
    std::string VersionPath() const { return std::string(L::kWebRequestPath) + L::kVersionPath; }

    GameWebService service;
};

TEST_F(GameWebServiceTest, VersionAnswerCarriesItsMembersAndTheSessionHeader)
{
    service.WithState([](ServiceState& state) {
        state.options.version = "2.5.1";
        state.options.zone = "Holdem \"East\"";
        state.options.sessionValue = std::string(L::kSessionFragment1) + "abc" + L::kSessionFragment2;
    });
    const std::string answer = Get(service.Port(), VersionPath());
    EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 200 OK");
    EXPECT_NE(answer.find(std::string(L::kSessionHeaderName) + ": session=abc; Path=/\r\n"), std::string::npos) << answer;
    const std::string body = BodyOf(answer);
    EXPECT_NE(body.find("\"version\":\"2.5.1\""), std::string::npos) << body;
    // The zone is the record's second member and arrives escaped.
    EXPECT_NE(body.find("\"zoneRecord\":{\"label\":\"main\",\"zone\":\"Holdem \\\"East\\\"\"}"), std::string::npos) << body;
    EXPECT_NE(body.find("\"stopFlag\":0"), std::string::npos);
    EXPECT_NE(body.find("\"sharedValue\":{}"), std::string::npos);
    EXPECT_EQ(service.RequestCount(VersionPath()), 1u);
}

TEST_F(GameWebServiceTest, FreshSessionTokensDifferBetweenAnswers)
{
    const std::string first = Get(service.Port(), VersionPath());
    const std::string second = Get(service.Port(), VersionPath());
    auto header = [](const std::string& answer) {
        const size_t at = answer.find(L::kSessionHeaderName);
        return answer.substr(at, answer.find("\r\n", at) - at);
    };
    EXPECT_NE(header(first), header(second));
    EXPECT_NE(header(first).find(L::kSessionFragment1), std::string::npos);
}

TEST_F(GameWebServiceTest, ScriptedAnswersAreUsedOnceEachInOrderThenTheHandlerAgain)
{
    service.ScriptNextError(VersionPath(), 503);
    service.ScriptNext(VersionPath(), WebAnswer::Json("{\"scripted\":1}"));
    EXPECT_EQ(StatusLineOf(Get(service.Port(), VersionPath())), "HTTP/1.1 503 Service Unavailable");
    EXPECT_EQ(BodyOf(Get(service.Port(), VersionPath())), "{\"scripted\":1}");
    EXPECT_NE(BodyOf(Get(service.Port(), VersionPath())).find("\"version\""), std::string::npos);
    EXPECT_EQ(service.RequestCount(VersionPath()), 3u);
}

TEST_F(GameWebServiceTest, ScriptedDropClosesWithoutAnyAnswer)
{
    service.ScriptNextDrop(VersionPath());
    EXPECT_EQ(Get(service.Port(), VersionPath()), "");
    // A scripted answer on one path leaves the others alone, and the next request is served.
    EXPECT_EQ(StatusLineOf(Get(service.Port(), VersionPath())), "HTTP/1.1 200 OK");
}

TEST_F(GameWebServiceTest, UnknownPathIsNotFoundAndAScriptAloneServesAPath)
{
    EXPECT_EQ(StatusLineOf(Get(service.Port(), "/nothing/here")), "HTTP/1.1 404 Not Found");
    service.ScriptNext("/nothing/here", WebAnswer::Text("now"));
    EXPECT_EQ(BodyOf(Get(service.Port(), "/nothing/here")), "now");
    EXPECT_EQ(StatusLineOf(Get(service.Port(), "/nothing/here")), "HTTP/1.1 404 Not Found");
}

TEST_F(GameWebServiceTest, AddedPathReadsDecodedValuesAndAccounts)
{
    service.AddAccount({"ann", "p&ss #1", 0, 12.5, {}});
    service.AddPath("/api/check", [](const WebRequest& request, ServiceState& state) {
        const Account* account = state.accounts.SignIn(request.Value("name"), request.Value("password"));
        return account ? WebAnswer::Text("ok " + std::to_string(account->id)) : WebAnswer::Status(401, "no");
    });
    // The query is split before decoding, so escaped separators stay inside their value.
    EXPECT_EQ(BodyOf(Get(service.Port(), "/api/check?name=ann&password=p%26ss+%231")), "ok 1");
    EXPECT_EQ(StatusLineOf(Get(service.Port(), "/api/check?name=ann&password=p&ss #1")), "HTTP/1.1 400 Bad Request");
    const std::string form = "name=ann&password=p%26ss%20%231";
    EXPECT_EQ(BodyOf(Exchange(service.Port(), {"POST /api/check HTTP/1.1\r\nContent-Length: " + std::to_string(form.size()) +
                                                   "\r\n\r\n" + form})),
              "ok 1");
    EXPECT_EQ(StatusLineOf(Get(service.Port(), "/api/check?name=ann&password=wrong")), "HTTP/1.1 401 Unauthorized");
    const auto recorded = service.RequestsFor("/api/check");
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[1].method, "POST");
    EXPECT_EQ(recorded[1].FormValues().at("password"), "p&ss #1");
}

TEST_F(GameWebServiceTest, RequestInPiecesIsAnsweredOnceComplete)
{
    const std::string answer = Exchange(service.Port(), {"POST /api/version.json HTTP/1.1\r\nCont", "ent-Length: 4\r\n\r\nab", "cd"});
    EXPECT_EQ(StatusLineOf(answer), "HTTP/1.1 200 OK");
    const auto recorded = service.Requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].body, "abcd");
}

TEST_F(GameWebServiceTest, MalformedRequestsAreRefusedAndTheServiceGoesOn)
{
    const std::vector<std::string> cases = {
        "GET /api/version.json\r\n\r\n",                                       // no protocol
        "GET  HTTP/1.1\r\n\r\n",                                                // no target
        "GET /a HTTP/1.1\r\nno colon here\r\n\r\n",                             // header without a name
        "POST /a HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n",              // body over the limit
        "POST /a HTTP/1.1\r\nContent-Length: -4\r\n\r\n",                       // not a length
        "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n",
        "GET /" + std::string(GameWebService::kMaxHead + 10, 'x'),             // endless head
    };
    for (const std::string& request : cases)
        EXPECT_EQ(StatusLineOf(Exchange(service.Port(), {request})), "HTTP/1.1 400 Bad Request") << request.substr(0, 60);
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_EQ(StatusLineOf(Get(service.Port(), VersionPath())), "HTTP/1.1 200 OK");
}

TEST_F(GameWebServiceTest, PollAnswersFromTheNamedAccount)
{
    Account account{"ann", "pw", 0, 1500.25, {{L::kPollMemberEntries, R"([{"key":"k","value":"1","position":"0"}])"},
                                             {L::kPollMemberRegistryText1, "first \"one\""}}};
    service.AddAccount(account);
    const std::string path = std::string(L::kWebRequestPath) + "poll/member.json";
    const std::string body = BodyOf(Exchange(service.Port(), {"POST " + path + "?account=ann HTTP/1.1\r\nContent-Length: 1\r\n\r\nx"}));
    // The game's own currency at rate 1 unless the account names another.
    EXPECT_NE(body.find("\"accountText\":\"CHIPS\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"accountInteger\":1,"), std::string::npos) << body;
    EXPECT_NE(body.find("\"balance\":1500.25"), std::string::npos) << body;
    EXPECT_NE(body.find("\"entries\":[{\"key\":\"k\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"registryText1\":\"first \\\"one\\\"\""), std::string::npos) << body;
    EXPECT_EQ(BodyOf(Get(service.Port(), std::string(L::kWebRequestPath) + "poll/guest.json?account=nobody")), "{}");
}

TEST_F(GameWebServiceTest, PrefixPathsServeWhatHasNoPathOfItsOwnLongestFirst)
{
    service.AddPathPrefix("/files/", [](const WebRequest& r, ServiceState&) { return WebAnswer::Text("short " + r.path); });
    service.AddPathPrefix("/files/deep/", [](const WebRequest& r, ServiceState&) { return WebAnswer::Text("long " + r.path); });
    service.AddPath("/files/deep/exact", [](const WebRequest&, ServiceState&) { return WebAnswer::Text("exact"); });
    struct Case
    {
        const char* target;
        const char* body;
    };
    const Case cases[] = {{"/files/a", "short /files/a"}, {"/files/deep/b?x=1", "long /files/deep/b"}, {"/files/deep/exact", "exact"},
                          {"/file", "not found"}};
    for (const Case& c : cases)
        EXPECT_EQ(BodyOf(Get(service.Port(), c.target)), c.body) << c.target;
    // The account profile is one of them: the name is the rest of the path, decoded.
    service.AddAccount({"ann smith", "pw", 0, 0, {{"profile", "img,EUR,1.5"}}});
    EXPECT_EQ(BodyOf(Get(service.Port(), std::string(L::kWebRequestPath) + L::kProfilePath + "ann%20smith")), "img,EUR,1.5");
    EXPECT_EQ(StatusLineOf(Get(service.Port(), std::string(L::kWebRequestPath) + L::kSpecialProfilePath + "bob")), "HTTP/1.1 404 Not Found");
}

TEST(GameWebServiceDecoding, PercentAndFormDecoding)
{
    struct Case
    {
        const char* text;
        bool plus;
        const char* decoded;
    };
    const Case cases[] = {
        {"a%20b", false, "a b"}, {"a+b", true, "a b"},   {"a+b", false, "a+b"},   {"%26%23", true, "&#"},
        {"100%", true, "100%"},  {"%zz1", true, "%zz1"}, {"%4", true, "%4"},      {"%C3%A9", true, "\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PercentDecode(c.text, c.plus), c.decoded) << c.text;
    const auto values = ParseUrlEncoded("a=1&&b=&c&a=2&d=x%3Dy");
    EXPECT_EQ(values.at("a"), "2");
    EXPECT_EQ(values.at("b"), "");
    EXPECT_EQ(values.at("c"), "");
    EXPECT_EQ(values.at("d"), "x=y");
    EXPECT_EQ(values.size(), 4u);
}

TEST(GameWebServiceAccounts, IdsAndSignIn)
{
    AccountStore store;
    EXPECT_EQ(store.Add({"ann", "a", 0, 0, {}}).id, 1);
    EXPECT_EQ(store.Add({"bob", "b", 7, 0, {}}).id, 7);
    EXPECT_EQ(store.Add({"cid", "c", 0, 0, {}}).id, 8);
    EXPECT_NE(store.SignIn("bob", "b"), nullptr);
    EXPECT_EQ(store.SignIn("bob", "a"), nullptr);
    EXPECT_EQ(store.SignIn("nobody", ""), nullptr);
}

// The program refuses an account option it cannot read whole (with its usage and 2) rather than
// start the account with a balance of 0; one without a balance starts at the demo start balance.
TEST(GameWebServiceAccounts, TheAccountOption)
{
    struct Case
    {
        const char* text;
        bool read;
        const char* name;
        const char* password;
        double balance;
    } cases[] = {
        { "ann:secret", true, "ann", "secret", kStartBalance },
        { "ann:secret:250", true, "ann", "secret", 250 },
        { "ann:secret:-1.5", true, "ann", "secret", -1.5 },
        { "ann::7", true, "ann", "", 7 },
        { "ann", false, "", "", 0 },
        { "ann:secret:lots", false, "", "", 0 },
        { "ann:secret:250x", false, "", "", 0 },
        { "ann:secret:", false, "", "", 0 },
        { "ann:secret: 5", false, "", "", 0 },
        { "ann:secret:nan", false, "", "", 0 },
        { "ann:secret:inf", false, "", "", 0 },
        { "ann:secret:1e999", false, "", "", 0 },
        { "ann:secret:5:6", false, "", "", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Account account;
        ASSERT_EQ(ParseAccountOption(c.text, &account), c.read);
        if (!c.read)
            continue;
        EXPECT_EQ(account.name, c.name);
        EXPECT_EQ(account.password, c.password);
        EXPECT_EQ(account.balance, c.balance);
    }
}
} // namespace gamewebservicetests_detail

TEST(GameWebServiceRecordLists, BoardListsByGetAndHistoryQueriesOnlyWithTheSessionHeader)
{
    namespace ui = GameLiterals::UIFramework;
    gamewebservice::GameWebServiceOptions options;
    const std::string board = std::string(ui::kBoardPathPrefix) + ui::kBoardPaths[1];
    options.recordLists[board] = "a,b,1,S1#";
    options.recordLists["history/table.txt"] = "row#";
    gamewebservice::GameWebService service(options);
    const std::string api = GameLiterals::Services::kWebRequestPath;
    const auto ask = [&](const std::string& path, bool withHeader) {
        gamewebservice::WebRequest request;
        request.method = withHeader ? "POST" : "GET";
        request.path = path;
        if (withHeader)
            request.headers.emplace_back(GameLiterals::Services::kSessionHeaderName, "session=abc; Path=/");
        return service.Answer(request);
    };
    const struct
    {
        std::string path;
        bool header;
        int status;
        const char* body;
    } cases[] = {
        { api + board, false, 200, "a,b,1,S1#" },
        { api + ui::kBoardPathPrefix + ui::kBoardPaths[0], false, 404, nullptr }, // not set
        { api + "history/table.txt", true, 200, "row#" },
        { api + "history/table.txt", false, 401, nullptr },
        { api + "history/games.txt", true, 404, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path + (c.header ? " with the header" : ""));
        const gamewebservice::WebAnswer answer = ask(c.path, c.header);
        EXPECT_EQ(answer.status, c.status);
        if (c.body != nullptr)
        {
            EXPECT_EQ(answer.body, c.body);
        }
    }
}

TEST(GameWebServiceNewerSignIn, AnswersTheAccountsNewerCredentialsOrRefuses)
{
    namespace L = GameLiterals::HttpSignIn;
    gamewebservice::GameWebService service{ gamewebservice::GameWebServiceOptions{} };
    service.AddAccount({ "ann", "a&b", 0, 0.0, { { "newerPassword", "n p" }, { "roomKey", "k1" } } });
    service.AddAccount({ "bob", "pw", 0, 0.0, {} });
    const auto ask = [&](const std::string& query) {
        gamewebservice::WebRequest request;
        request.method = "POST";
        request.path = std::string(GameLiterals::Services::kWebRequestPath) + L::kAddressPath;
        request.query = query;
        return service.Answer(request);
    };
    const struct
    {
        const char* query;
        int status;
        const char* body;
    } cases[] = {
        { "name=ann&key=a%26b", 200, "user=ann&password=n%20p&roomKey=k1" },
        { "name=bob&key=pw", 200, "user=bob&password=pw&roomKey=room-2" }, // the account's own password and id
        { "name=ann&key=wrong", 403, nullptr },
        { "name=&key=", 403, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.query);
        const gamewebservice::WebAnswer answer = ask(c.query);
        EXPECT_EQ(answer.status, c.status);
        if (c.body != nullptr)
        {
            EXPECT_EQ(answer.body, c.body);
        }
    }
}

namespace gamewebservicetablestests
{
using gamewebservicetests_detail::BodyOf;
using gamewebservicetests_detail::Get;
namespace L = GameLiterals::Lobby;

// The lobby's lists over 127.0.0.1 of a service given the game server's tables file: only the
// rooms the server runs are listed, a dealer room's table with the players the server has seated
// at it (here its two bots, then a third player), and quick join answers the first of them not
// full. The demo rooms the server does not run ("Lucky Seven", "High Roller", ...) are not
// listed: nobody can join them. Each row's figures are those its table plays by (the demo
// record's 50/100 were another table's): the hold'em room's blinds and buy-ins, the banker room's
// bets from the least to the most and its limit, a tenth of its least buy-in (200 by default).
TEST(GameWebServiceTables, TheLobbyListsTheGameServersTablesWithThePlayersSeatedThere)
{
    const std::string file = (std::filesystem::temp_directory_path() / ("orvex-tables-" + std::to_string(::getpid()) + ".txt")).string();
    gameserver::GameServerOptions serverOptions;
    serverOptions.port = 0;
    serverOptions.legacyPort = -1;
    serverOptions.tablesFile = file;
    gameserver::RoomConfig dealerRoom{ gamewebservice::kQuickJoinRoom, "tables", 9, "" };
    dealerRoom.dealer = true;
    dealerRoom.table.bots = 2;
    dealerRoom.table.smallBlind = 25;
    dealerRoom.table.bigBlind = 50;
    dealerRoom.table.minBuyIn = 1000;
    dealerRoom.table.maxBuyIn = 5000;
    serverOptions.rooms.push_back(dealerRoom);
    serverOptions.rooms.push_back({ gamewebservice::kFourthRoom, "tables", 9, "" });
    // A banker room (table C's): the bank and its three bots hold four of its seats.
    gameserver::RoomConfig bankerRoom{ gamewebservice::kThreeCardRoom, "tables", 9, "" };
    bankerRoom.dealer = true;
    bankerRoom.table.kind = gameserver::TableKind::BankerThree;
    bankerRoom.table.bots = 3;
    bankerRoom.table.minBet = 100;
    bankerRoom.table.maxBet = 5000;
    serverOptions.rooms.push_back(bankerRoom);
    gameserver::GameServer server(serverOptions);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;

    gamewebservice::GameWebServiceOptions options;
    options.tablesFile = file;
    gamewebservice::GameWebService service(options);
    gamewebservice::AddLobbyAnswerPaths(service);
    ASSERT_TRUE(service.Start(&why)) << why;
    const std::string api = GameLiterals::Services::kWebRequestPath;
    const std::string list = api + L::kListUrlKindPart + L::kGameKindNames[0] + "/all" + L::kListUrlEndA;
    const std::string quick = api + std::string(L::kQuickJoinPath) + "ANN" + L::kQuickJoinKindPart + L::kGameKindNames[0];
    const std::string at = "127.0.0.1:9339";
    EXPECT_EQ(BodyOf(Get(service.Port(), list)), std::string("101,") + gamewebservice::kQuickJoinRoom + ",25,50,1000/5000,2/6," + at + "#");
    EXPECT_EQ(BodyOf(Get(service.Port(), quick)), std::string("101#") + gamewebservice::kQuickJoinRoom + "#" + at);
    // The fourth room's row of the kind-4 list keeps its own figure: the server counts no seats
    // at a scripted table.
    const std::string kind4 = BodyOf(Get(service.Port(), api + L::kListUrlKindPart + L::kGameKindNames[4] + "/all" + L::kListUrlEndA));
    EXPECT_NE(kind4.find(std::string(gamewebservice::kFourthRoom) + ",100,500,1000,2/8,"), std::string::npos) << kind4;
    EXPECT_EQ(kind4.find("Lucky Seven"), std::string::npos) << kind4;
    EXPECT_NE(kind4.find(std::string(gamewebservice::kThreeCardRoom) + ",100,5000,20,4/" + std::to_string(gameserver::BankerRules::kThreeSeats) + ","),
              std::string::npos)
        << kind4;
    // Two players are not a "Hot" table, whatever the demo row said.
    const std::string hot = api + L::kListUrlKindPart + L::kGameKindNames[0] + "/Hot" + L::kListUrlEndA;
    EXPECT_EQ(BodyOf(Get(service.Port(), hot)), "");

    // A player sits down: the row counts three.
    server.Stop();
    gameserver::TablesRecord seated = gameserver::ReadTablesFile(file).value_or(gameserver::TablesRecord());
    ASSERT_EQ(seated[gamewebservice::kQuickJoinRoom].seated, 2);
    seated[gamewebservice::kQuickJoinRoom].seated = 6;
    ASSERT_TRUE(gameserver::WriteTablesFile(file, gameserver::TablesFileText(seated)));
    EXPECT_EQ(BodyOf(Get(service.Port(), list)), std::string("101,") + gamewebservice::kQuickJoinRoom + ",25,50,1000/5000,6/6," + at + "#");
    EXPECT_EQ(BodyOf(Get(service.Port(), quick)), L::kQuickJoinReplyError) << "a full table is no quick join";
    EXPECT_EQ(BodyOf(Get(service.Port(), hot)), std::string("101,") + gamewebservice::kQuickJoinRoom + ",25,50,1000/5000,6/6," + at + "#");
    service.Stop();
    std::filesystem::remove(file);
}

// Every kind's list answers each served room's figures under its headings' meaning, whatever the
// game: kind 0's "Buy-in" pair is the table's least and most buy-in, the "Limit" lists' (kinds 2
// to 4) third amount the limit whose tenfold the kind-4 join takes for the least buy-in (a
// hold'em or three-card row showed its least buy-in there, a banker row its most bet: joined,
// ten times either was no buy-in of the table), the "Stake" lists' the least buy-in. The tables file is keyed
// by room name alone and the demo rooms are listed for every kind, so a banker room named like
// one shows in every list: its kind-0 row read 5K/10K under "Buy-in" for buy-ins of 2,000 to
// 10,000 (its most bet taken for the least buy-in).
TEST(GameWebServiceTables, EveryKindsRowOfAServedRoomShowsWhatItsListsHeadingsName)
{
    const std::string file = (std::filesystem::temp_directory_path() / ("orvex-kind-rows-" + std::to_string(::getpid()) + ".txt")).string();
    gameserver::TableRules banker;
    banker.kind = gameserver::TableKind::Banker;
    banker.minBet = 100;
    banker.maxBet = 5000;
    banker.minBuyIn = 2000;
    banker.maxBuyIn = 10000;
    gameserver::TableRules holdem;
    holdem.smallBlind = 10;
    holdem.bigBlind = 20;
    holdem.minBuyIn = 400;
    holdem.maxBuyIn = 2000;
    gameserver::TableRules threeCard;
    threeCard.kind = gameserver::TableKind::ThreeCard;
    threeCard.ante = 10;
    threeCard.minBuyIn = 400;
    threeCard.maxBuyIn = 4000;
    gameserver::TablesRecord tables;
    tables[gamewebservice::kQuickJoinRoom] = { 2, 6, gameserver::RowStakesOf(banker) };
    tables["Lucky Seven"] = { 2, 6, gameserver::RowStakesOf(holdem) };
    tables["Golden River"] = { 2, 6, gameserver::RowStakesOf(threeCard) };
    ASSERT_TRUE(gameserver::WriteTablesFile(file, gameserver::TablesFileText(tables)));
    gamewebservice::GameWebServiceOptions options;
    options.tablesFile = file;

    // The figures of each room's row (the fields after its name, before its players), by kind.
    const struct
    {
        int kind;
        const char* banker;
        const char* holdem;
        const char* threeCard;
    } cases[] = {
        { 0, "100,5000,2000/10000", "10,20,400/2000", "10,10,400/4000" },
        { 1, "100,5000,2000", "10,20,400", "10,10,400" },
        { 2, "100,5000,200", "10,20,40", "10,10,40" },
        { 3, "100,5000,200", "10,20,40", "10,10,40" },
        { 4, "100,5000,200", "10,20,40", "10,10,40" },
        { 5, "100,5000,2000", "10,20,400", "10,10,400" },
        { 6, "100,5000,2000", "10,20,400", "10,10,400" },
        { 7, "100,5000,2000", "10,20,400", "10,10,400" },
        { 8, "100,5000,2000", "10,20,400", "10,10,400" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(L::kGameKindNames[c.kind]);
        std::map<std::string, std::string> figures;
        for (const std::string& record : gamewebservice::LobbyAnsweredRecords(L::kGameKindNames[c.kind], L::kFilterAllA, options))
        {
            std::vector<std::string> fields;
            std::stringstream in(record);
            for (std::string field; std::getline(in, field, ',');)
                fields.push_back(field);
            ASSERT_EQ(fields.size(), 7u) << record;
            figures[fields[1]] = fields[2] + "," + fields[3] + "," + fields[4];
            // Under "Limit", ten times the figure is the table's least buy-in, as the join reads it.
            const auto table = tables.find(fields[1]);
            if (c.kind >= 2 && c.kind <= 4 && table != tables.end())
            {
                EXPECT_EQ(std::atoll(fields[4].c_str()) * 10, table->second.stakes->leastBuyIn) << record;
            }
        }
        EXPECT_EQ(figures[gamewebservice::kQuickJoinRoom], c.banker);
        EXPECT_EQ(figures["Lucky Seven"], c.holdem);
        EXPECT_EQ(figures["Golden River"], c.threeCard);
    }
    std::filesystem::remove(file);
}
} // namespace gamewebservicetablestests
