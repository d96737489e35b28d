// Room 3's bet panel against the game server on 127.0.0.1: the bet the seated player sends
// reaches the server with its amounts, his name and his seat number.
#include "Game/Rooms/Testing/Room3Table.h"

#include "Game/Services/SessionManager.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

namespace roomcontroller3servedtests
{
namespace L = Game::RoomLiterals;
using room3testing::Room3Table;

TEST(RoomController3Served, TheBetReachesTheServerWithTheSeatAndTheAmounts)
{
    Room3Table t;
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer(options);
    ASSERT_TRUE(server);
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    const std::string zone = session->Zone;
    gametest::SignInToLobbyRoom(t.scope, session, server->LegacyPort(), "ann");
    Room3Table::Reset();
    auto settings = std::make_shared<Game::RoomSettings>();
    settings->FirstLow = 1000.0;
    settings->FirstHigh = 50000.0;
    Game::NetworkEvents::GetInstance()->Settings = settings;
    t.Seat(5, "ann", 100.0);
    t.panel->Open();
    t.panel->AddChip(1000);
    t.panel->AddChip(1000);
    t.panel->SelectSideArea(5);
    t.panel->AddChip(5000);
    t.panel->SendBet();
    auto sent = [&] { return gameserver::CommandRecords(server->GameRecords("ann"), L::kRoomActPlaceBet); };
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return !sent().empty(); }));
    const auto records = sent();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].params.at(L::kParamBetAmount), "2000");
    EXPECT_EQ(records[0].params.at(L::kParamSideBetAmount), "5000");
    EXPECT_EQ(records[0].params.at(L::kParamPlayerName), "ann");
    EXPECT_EQ(records[0].params.at(L::kParamSeatNumber), "6");
    EXPECT_EQ(t.panel->lastBet, 2000.0);
    session->GetClient().Disconnect();
    session->Zone = zone;
}
} // namespace roomcontroller3servedtests
