// Room 4 against the game server's table on 127.0.0.1, in a room of its own: the seat the player
// taps, the bet option and the shown hand reach the table with their values, and its answers seat
// the player, show his bet and turn his cards face up with their points.
#include "Game/Rooms/Room4/Testing/Room4Table.h"

#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/FourthRoomTable.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace roomcontroller4servedtests
{
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;
using room4testing::Room4Table;

struct ServedRoom4
{
    Room4Table t{ 2 };
    std::unique_ptr<gameserver::GameServer> server;
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    std::string zone = session->Zone;
    const std::string room = std::string(R4::kRoomLabelText) + " Tiles";

    const std::string user;

    explicit ServedRoom4(std::string signedIn = "ann") : user(std::move(signedIn))
    {
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        options.rooms.push_back(gameserver::RoomConfig{ room, "tables", 9, "" });
        server = clienttest::StartServer(options);
        EXPECT_TRUE(server);
        gametest::SignInToLobbyRoom(t.scope, session, server->LegacyPort(), user);
        gametest::JoinTableRoom(t.scope, session, room);
        room3testing::Room3Table::Reset();
        Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
        registry->GetPlayers().clear();
        registry->GetLocalPlayer()->SetName(user);
        registry->GetPlayers()[user] = registry->localPlayer;
        t.room->Start(); // the room listens to the session's client
    }
    ~ServedRoom4()
    {
        session->GetClient().Disconnect();
        session->Zone = zone;
    }
    std::vector<gameserver::GameCommandRecord> Sent(const char* command) const { return gameserver::CommandRecords(server->GameRecords(user), command); }
};

TEST(RoomController4Served, TheSeatTheOptionAndTheShownHandPlayARoundAtTheTable)
{
    ServedRoom4 s;
    Room4Table& t = s.t;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(20000.0);
    t.room->SeatClicked(5);
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->ownSeat == 5; })) << "the server's seat taken reached the room";
    ASSERT_EQ(s.Sent(R4::kRoomActSitDown).size(), 1u);
    EXPECT_EQ(s.Sent(R4::kRoomActSitDown)[0].params.at(L::kParamSeatNumber), "6");
    EXPECT_EQ(s.Sent(R4::kRoomActSitDown)[0].params.at(L::kParamPlayerName), "ann");
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return Room4Table::Shown(t.room->countdownText) == std::to_string(gameserver::FourthRoomTable::kCountdownSeconds); }))
        << "the bets opened";

    // Option 2's label is 500 but the seat shows 300: every toggle goes off and choice 0 is sent,
    // which bets nothing (the table's notice).
    t.seats[5]->amountLabel->set_text(scriptapitest::Text("300").Get());
    t.toggles[1]->set_isOn(true);
    const std::string optionLine = R4::kOptionLogPrefix;
    {
        LogCapture log;
        t.room->SendBetOption();
        EXPECT_TRUE(log.Contains(optionLine + "0" + R4::kOptionLogMiddle + "500")) << "the choice and the value's plain text";
    }
    EXPECT_EQ(t.room->optionChosen, 1);
    for (auto& toggle : t.toggles)
        EXPECT_FALSE(toggle->get_isOn());
    // Covered, option 3 goes as choice 3: the table bets 1,000 for the seat and deals, and the
    // deal makes the room send its options again (option 3 still on: the next round's bet).
    t.seats[5]->amountLabel->set_text(scriptapitest::Text("10,000").Get());
    t.toggles[2]->set_isOn(true);
    {
        LogCapture log;
        t.room->ConfirmBetOption();
        EXPECT_TRUE(log.Contains(optionLine + "3" + R4::kOptionLogMiddle + "1000")) << "not grouped";
    }
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return Room4Table::FirstChildText(t.seats[5]->betLabel) == "1,000"; }));
    EXPECT_TRUE(t.seats[5]->betLabel->get_activeSelf());
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return s.Sent(R4::kRoomActBetOption).size() == 3; })) << "the deal reached the room";
    const auto options = s.Sent(R4::kRoomActBetOption);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].params.at(R4::kParamOptionChoice), "0");
    EXPECT_EQ(options[1].params.at(R4::kParamOptionChoice), "3");
    EXPECT_EQ(options[2].params.at(R4::kParamOptionChoice), "3");
    EXPECT_EQ(options[2].params.at(R4::kParamActingSeat), "6");

    // The shown hand settles the round: the seat's badge shows its points' last digit.
    t.room->ShowHand();
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.seats[5]->labelledMarkers[0]->get_activeSelf(); }));
    ASSERT_EQ(s.Sent(R4::kRoomCmdRevealSeatCards).size(), 1u);
    EXPECT_EQ(s.Sent(R4::kRoomCmdRevealSeatCards)[0].params.at(R4::kParamShowName), "ann");
    const auto rounds = s.server->FourthRoomRounds(s.room);
    ASSERT_EQ(rounds.size(), 1u);
    const auto own = std::find_if(rounds[0].seats.begin(), rounds[0].seats.end(), [](const auto& seat) { return seat.seat == 6; });
    ASSERT_NE(own, rounds[0].seats.end());
    EXPECT_EQ(own->bet, 1000);
    EXPECT_EQ(Room4Table::FirstChildText(t.seats[5]->labelledMarkers[0]), std::to_string(own->points % 10));
    EXPECT_TRUE(t.seats[5]->cards[0]->get_activeSelf());
}
// A player signed in under the house's own name plays beside the house: the house keeps its seat
// and its own registry entry, the player stands until he sits and then holds the seat he took
// (the house, seated under his name, was taken for his own seat and the registry kept one of the
// two).
TEST(RoomController4Served, APlayerNamedLikeTheHouseHoldsHisOwnSeatBesideTheHouse)
{
    using gameserver::FourthRoomTable;
    for (const char* user : { "ann", FourthRoomTable::kHouseName })
    {
        SCOPED_TRACE(user);
        ServedRoom4 s(user);
        Room4Table& t = s.t;
        Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
        Game::LocalPlayerInfo* local = registry->GetLocalPlayer();
        local->SetAmount(20000.0);
        t.room->RequestInfoText();
        const int32_t houseSeat = FourthRoomTable::kHouseSeat - 1;
        ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return registry->FindPlayerByNumber(houseSeat) != nullptr; })) << "the house is seated";
        const Game::PlayerInfo* house = registry->FindPlayerByNumber(houseSeat);
        EXPECT_FALSE(house->GetFlag()) << "the house's entry is not the player's";
        EXPECT_NE(house->GetName(), std::string(user));
        EXPECT_EQ(t.room->ownSeat, -1) << "the player has not sat down";
        EXPECT_FALSE(local->seated);

        t.room->SeatClicked(5);
        ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->ownSeat == 5; }));
        EXPECT_TRUE(local->seated);
        EXPECT_EQ(s.Sent(R4::kRoomActSitDown)[0].params.at(L::kParamPlayerName), user);
        EXPECT_EQ(registry->FindPlayerByNumber(houseSeat), house) << "the house keeps its seat";
    }
}
} // namespace roomcontroller4servedtests
