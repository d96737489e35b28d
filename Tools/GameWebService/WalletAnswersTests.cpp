// The wallet's answers, asked in-process: the records the wallet reads, an account's balance
// line, a transfer by its recipient and an option request by its values.
#include "Tools/GameWebService/WalletAnswers.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Wallet/WalletLiterals.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/LobbyLiterals.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameWebService/GameWebService.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace walletanswerstests
{
namespace W = Game::WalletLiterals;
using gamewebservice::WebRequest;

// The answer to an address under the request path ("path?query").
std::string Ask(gamewebservice::GameWebService& service, const std::string& address)
{
    WebRequest request;
    request.method = "POST";
    const size_t mark = address.find('?');
    request.path = std::string(GameLiterals::Services::kWebRequestPath) + address.substr(0, mark);
    request.query = mark == std::string::npos ? std::string() : address.substr(mark + 1);
    return service.Answer(request).body;
}

TEST(GameWebServiceWalletAnswers, EachPathAnswersWhatTheWalletReads)
{
    gamewebservice::GameWebService service;
    service.AddAccount({ "BOB", "pw", 3, 2500.5, {} });
    struct Case
    {
        std::string address;
        std::string answer; // its start
    };
    const Case cases[] = {
        { W::kSummaryPath, "Wallet#Summary#Pending 0#Player#Level 1#" },
        { W::kHistoryPath, "2026-12-01 10:00,1,5000,2#" },
        { W::kOptionsPath, "-,none,none#Notes," },
        { std::string(W::kBalancePath) + "BOB", "BOB,3,0,0,2500,2500.5" },
        { std::string(W::kBalancePath) + "NOBODY", "0" },
        { std::string(W::kTransferPath) + "10" + W::kTransferAmountKey + "BOB", W::kReplyOkTransfer },
        { std::string(W::kTransferPath) + "10" + W::kTransferAmountKey + "B%26OB", W::kReplyFailA },
        { std::string(W::kTransferPath) + "10", W::kReplyFailA },
        { std::string(W::kRequestPathA) + "300" + W::kRequestPathB + "Bank" + W::kRequestFieldSep + "a%26b" + W::kRequestFieldSep + "c" +
              W::kRequestFieldSep + "1",
          W::kReplyOkRequest },
        { std::string(W::kRequestPathA) + "300" + W::kRequestPathB + "Bank" + W::kRequestFieldSep + "a", W::kReplyFailRequest },
        { std::string(W::kRequestPathA) + "300" + W::kRequestPathB + W::kRequestFieldSep + "a" + W::kRequestFieldSep + "b" + W::kRequestFieldSep + "1",
          W::kReplyFailRequest },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Ask(service, c.address).rfind(c.answer, 0), 0u) << Ask(service, c.address);
    }
}

// One account, one balance: given the file the game server keeps its ledger in, the home
// screen's, the wallet's and the lobby's balance answers give the ledger's figure for an account
// the ledger holds (here after the server took a buy-in's worth off it), and an account's own
// figure for one it does not.
TEST(GameWebServiceWalletAnswers, BalancesAreTheGameServersLedgersWhenItKeepsItsFile)
{
    namespace H = GameLiterals::Home;
    namespace L = GameLiterals::Lobby;
    const std::string file = (std::filesystem::temp_directory_path() / ("orvex-ledger-" + std::to_string(::getpid()) + ".txt")).string();
    gameserver::GameServerOptions serverOptions;
    serverOptions.port = 0;
    serverOptions.legacyPort = -1;
    serverOptions.ledgerFile = file;
    gameserver::GameServer server(serverOptions);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    server.SetBalance("ANN", 7500);
    server.Stop();

    gamewebservice::GameWebServiceOptions options;
    options.ledgerFile = file;
    gamewebservice::GameWebService service(options);
    gamewebservice::AddLobbyAnswerPaths(service);
    service.AddAccount({ "ANN", "pw", 2, 10000.0, {} });
    service.AddAccount({ "BOB", "pw", 3, 2500.5, {} });
    struct Case
    {
        std::string address;
        std::string answer; // its start
    };
    const Case cases[] = {
        { std::string(H::kBalancePath) + "ANN", "ANN,2,0,0,7500,7500" },
        { std::string(W::kBalancePath) + "ANN", "ANN,2,0,0,7500,7500" },
        { std::string(L::kAccountInfoPathA) + "ANN", "ANN,2,0,0,2,7500," },
        { std::string(H::kBalancePath) + "BOB", "BOB,3,0,0,2500,2500.5" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(Ask(service, c.address).rfind(c.answer, 0), 0u) << Ask(service, c.address);
    }
    std::filesystem::remove(file);
}

// A balance the game server starts an account with is the ledger's from the start: the server
// answers it and the web service, reading the server's ledger file, answers it too, before
// anything was played; an account not given one starts at the ledger's default.
TEST(GameWebServiceWalletAnswers, AStartBalanceGivenToTheGameServerIsTheAccountsFromTheStart)
{
    namespace H = GameLiterals::Home;
    const std::string file = (std::filesystem::temp_directory_path() / ("orvex-start-ledger-" + std::to_string(::getpid()) + ".txt")).string();
    gameserver::GameServerOptions serverOptions;
    serverOptions.port = 0;
    serverOptions.legacyPort = -1;
    serverOptions.ledgerFile = file;
    serverOptions.startBalances["ANN"] = 30000;
    gameserver::GameServer server(serverOptions);
    std::string why;
    ASSERT_TRUE(server.Start(&why)) << why;
    EXPECT_EQ(server.Balance("ANN"), 30000);
    EXPECT_EQ(server.Balance("BOB"), gameserver::Ledger::kDefaultBalance);

    gamewebservice::GameWebServiceOptions options;
    options.ledgerFile = file;
    gamewebservice::GameWebService service(options);
    gamewebservice::AddLobbyAnswerPaths(service);
    service.AddAccount({ "ANN", "pw", 2, 10000.0, {} });
    const std::string answer = Ask(service, std::string(H::kBalancePath) + "ANN");
    EXPECT_EQ(answer.rfind("ANN,2,0,0,30000,30000", 0), 0u) << answer;
    server.Stop();
    std::filesystem::remove(file);
}
} // namespace walletanswerstests
