// Room 3 against the game server on 127.0.0.1: the bet the seated player sends reaches the
// server with its amounts, his name and his seat number; in a room of the third room's table the
// seat, the bet, the turn action and the leave each go to the server and its replies seat the
// player, deal his cards and free the seat again.
#include "Game/Rooms/Testing/Room3Table.h"

#include "Game/Services/SessionManager.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "Tools/GameServer/ThirdRoomScript.h"

#include "Game/Table/Effects/DealSteps.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace roomcontroller3servedtests
{
namespace L = Game::RoomLiterals;
using room3testing::Room3Table;

// Plays only the sending half: the player is seated directly in the table fixture, places chips,
// and the test then reads what the server recorded. The two chips of 1000 add up to the bet of
// 2000, while the chip of 5000, placed after a side area is selected, is reported apart from it.
TEST(RoomController3Served, TheBetReachesTheServerWithTheSeatAndTheAmounts)
{
    Room3Table t;
    gametest::ServedLobby lobby(t.scope, "ann");
    ASSERT_TRUE(lobby.server);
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
    auto sent = [&] { return lobby.Sent("ann", L::kRoomActPlaceBet); };
    // The bet travels over the network, so frames are run until the server has a record; the
    // lambda asks the server afresh each time.
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return !sent().empty(); }));
    const auto records = sent();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].params.at(L::kParamBetAmount), "2000");
    EXPECT_EQ(records[0].params.at(L::kParamSideBetAmount), "5000");
    EXPECT_EQ(records[0].params.at(L::kParamPlayerName), "ann");
    // Seats count from 0 in the room and from 1 in the message, so seat 5 is sent as 6.
    EXPECT_EQ(records[0].params.at(L::kParamSeatNumber), "6");
    EXPECT_EQ(t.panel->lastBet, 2000.0);
}

// Follows one player through a whole visit, where each step waits for the server's reply to show
// in the room before the next request goes out. The order matters: the bet needs the seat, the
// second card needs the turn action, and the leave is checked against the seat taken at the start.
TEST(RoomController3Served, TheSeatTheBetTheTurnAndTheLeavePlayAtTheServersTable)
{
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    Room3Table t;
    // Each face gets a sprite object of its own, so the pointer comparisons further down can tell
    // which face a dealt card shows.
    for (const std::string& face : { Game::dealsteps::DealtFaceName(gameserver::ThirdRoomScript::kOwnCards[0]),
                                     Game::dealsteps::DealtFaceName(gameserver::ThirdRoomScript::kOwnCards[1]),
                                     std::string(GameLiterals::DealEffects::ChildHiddenCardFace) })
        t.Child(face, t.room->cardFaces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
    gametest::ServedLobby lobby(t.scope, "ann", { { "Dealer room 1", "tables", 9, "" } });
    ASSERT_TRUE(lobby.server);
    gametest::JoinTableRoom(t.scope, lobby.session, "Dealer room 1");
    // The room opens on the connected client (the connection made its client anew).
    t.room->OnDestroy();
    t.room->Start();
    Room3Table::Reset();
    auto settings = std::make_shared<Game::RoomSettings>();
    settings->FirstLow = 100.0;
    settings->FirstHigh = 1000.0;
    Game::NetworkEvents::GetInstance()->Settings = settings;
    Game::LocalPlayerInfo* local = Game::PlayerRegistry::GetInstance()->GetLocalPlayer();
    local->SetAmount(5000.0);
    auto records = [&](const char* command) { return lobby.Sent("ann", command); };

    t.room->RequestInfoText();
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return Room3Table::Shown(t.room->infoBubble->label) != ""; }));

    t.room->SitDown(5);
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->ownSeat == 5 && t.panel->IsShown(); }));
    ASSERT_EQ(records(L::kRoomActSitDown).size(), 1u);
    EXPECT_EQ(records(L::kRoomActSitDown)[0].params.at(L::kParamSeatNumber), "6");
    EXPECT_EQ(records(L::kRoomActSitDown)[0].params.at(L::kParamPlayerName), "ann");
    EXPECT_EQ(Room3Table::Shown(t.seats[5]->amountLabel), "1,000");
    // Sitting down moves 1000 from the player's 5000 to the seat, which leaves 4000.
    EXPECT_EQ(local->GetAmount(), 4000.0);

    t.panel->AddChip(1000);
    t.panel->SendBet();
    api::Transform* row = t.seats[5]->cardRowA->get_transform().Get();
    // Waits for both rows, as the sprite checks below take child 0 of each; seat 3 is the dealer's
    // by default and shows the hidden face.
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return row->get_childCount() == 1 && t.seats[3]->cardRowA->get_transform()->get_childCount() == 1; }));
    EXPECT_FALSE(t.panel->IsShown()) << "the confirmed bet closes the panel";
    EXPECT_EQ(Room3Table::StackText(t.seats[5]->betLabel), "1,000");
    const auto sprite = [&](api::Transform* cards, int32_t i) { return cards->GetChild(i)->GetComponent<ui::Image>()->get_sprite().Get(); };
    const auto face = [&](const std::string& name) {
        return t.room->cardFaces->get_transform()->Find(scriptapitest::Text(name.c_str()).Get())->GetComponent<ui::Image>()->get_sprite().Get();
    };
    EXPECT_EQ(sprite(row, 0), face(Game::dealsteps::DealtFaceName(gameserver::ThirdRoomScript::kOwnCards[0])));
    EXPECT_EQ(sprite(t.seats[3]->cardRowA->get_transform().Get(), 0), face(GameLiterals::DealEffects::ChildHiddenCardFace));

    t.room->SendTurnAction();
    // The second card is the visible sign that the server answered the action, and child 1 exists
    // only from then on.
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return row->get_childCount() == 2; }));
    EXPECT_EQ(sprite(row, 1), face(Game::dealsteps::DealtFaceName(gameserver::ThirdRoomScript::kOwnCards[1])));
    EXPECT_EQ(records(L::kRoomActTurnAction)[0].params.at(L::kParamActingSeat), "6");

    t.room->LeaveSeat();
    // An own seat of -1 means that the player has none.
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->ownSeat == -1; }));
    EXPECT_FALSE(local->seated);
    EXPECT_TRUE(t.seats[5]->sitButton->get_activeSelf());
}
} // namespace roomcontroller3servedtests
