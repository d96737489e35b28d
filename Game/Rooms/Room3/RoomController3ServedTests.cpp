// Room 3 against the game server on 127.0.0.1: the bet the seated player sends reaches the
// server with its amounts, his name and his seat number; in a room of the third room's table the
// seat, the bet, the turn action, the end of the turn and the leave each go to the server and its
// replies seat the player with the table's bots, deal his cards, play the round to its payouts and
// free the seat again.
#include "Game/Rooms/Room3/Testing/Room3Table.h"

#include "Game/Services/SessionManager.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "Game/Helpers/GameUtility.h"
#include "Tools/GameServer/ThirdRoomTable.h"

#include "Game/Tables/Effects/DealSteps.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace roomcontroller3servedtests
{
namespace L = Game::RoomLiterals;
using room3testing::Room3Table;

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
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return !sent().empty(); }));
    const auto records = sent();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].params.at(L::kParamBetAmount), "2000");
    EXPECT_EQ(records[0].params.at(L::kParamSideBetAmount), "5000");
    EXPECT_EQ(records[0].params.at(L::kParamPlayerName), "ann");
    EXPECT_EQ(records[0].params.at(L::kParamSeatNumber), "6");
    EXPECT_EQ(t.panel->lastBet, 2000.0);
}

TEST(RoomController3Served, TheSeatTheBetTheTurnAndTheLeavePlayAtTheServersTable)
{
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    using gameserver::ThirdRoomTable;
    Room3Table t;
    for (int32_t code = 0; code < 52; ++code)
        t.Child(Game::dealsteps::DealtFaceName(code), t.room->cardFaces.Get())->AddComponent<ui::Image>()->set_sprite(api::NewScriptObject<api::Sprite>().Get());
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
    local->SetAmount(25000.0);
    auto records = [&](const char* command) { return lobby.Sent("ann", command); };

    // The room's text comes with the bots and the house at their seats: the server's replies after
    // the text's, which a loaded machine may hand the client in later frames than the text.
    t.room->RequestInfoText();
    Game::SeatView& housePlate = *t.seats[size_t(ThirdRoomTable::kHouseSeat - 1)];
    const auto botsSeated = [&] {
        for (int32_t seat : ThirdRoomTable::kBotSeats)
            if (!t.seats[size_t(seat - 1)]->occupiedMarker->get_activeSelf())
                return false;
        return Room3Table::Shown(housePlate.amountLabel) != "";
    };
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return Room3Table::Shown(t.room->infoBubble->label) != "" && botsSeated(); }));
    // The house holds the dealer's seat as a registered player, its bank on its plate.
    EXPECT_EQ(Room3Table::Shown(housePlate.nameLabel), "Dealer");
    EXPECT_EQ(Room3Table::Shown(housePlate.amountLabel), "1,000,000");
    EXPECT_NE(Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(Game::RoomController3::DealerSeat), nullptr) << "the house is nobody's";
    for (int32_t seat : ThirdRoomTable::kBotSeats)
    {
        EXPECT_TRUE(t.seats[size_t(seat - 1)]->occupiedMarker->get_activeSelf()) << "bot seat " << seat;
        EXPECT_EQ(Room3Table::Shown(t.seats[size_t(seat - 1)]->amountLabel), "10,000");
    }

    t.room->SitDown(5);
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->ownSeat == 5 && t.panel->IsShown(); }));
    ASSERT_EQ(records(L::kRoomActSitDown).size(), 1u);
    EXPECT_EQ(records(L::kRoomActSitDown)[0].params.at(L::kParamSeatNumber), "6");
    EXPECT_EQ(records(L::kRoomActSitDown)[0].params.at(L::kParamPlayerName), "ann");
    EXPECT_EQ(Room3Table::Shown(t.seats[5]->amountLabel), "10,000") << "the table's buy-in";
    EXPECT_EQ(local->GetAmount(), 15000.0);

    t.panel->AddChip(1000);
    t.panel->SendBet();
    api::Transform* row = t.seats[5]->cardRowA->get_transform().Get();
    api::Transform* house = t.seats[3]->cardRowA->get_transform().Get();
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return row->get_childCount() == 1 && house->get_childCount() == 1; }));
    EXPECT_FALSE(t.panel->IsShown()) << "the confirmed bet closes the panel";
    EXPECT_EQ(Room3Table::StackText(t.seats[5]->betLabel), "1,000");

    // The first draw is the second card; the end of the turn plays the bots and the house out.
    t.room->SendTurnAction();
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return row->get_childCount() >= 2; }));
    EXPECT_EQ(records(L::kRoomActTurnAction)[0].params.at(L::kParamActingSeat), "6");
    if (lobby.server->ThirdRoomRounds("Dealer room 1").empty())
        t.room->SendEndTurn();
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return !lobby.server->ThirdRoomRounds("Dealer room 1").empty(); }));
    const ThirdRoomTable::RoundRecord round = lobby.server->ThirdRoomRounds("Dealer room 1")[0];
    const auto own = std::find_if(round.seats.begin(), round.seats.end(), [](const auto& seat) { return seat.account == "ann"; });
    ASSERT_NE(own, round.seats.end());
    // The house's cards as dealt, and the player's chips after the payout on the room's balance.
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return house->get_childCount() == int32_t(round.houseCards.size()); }));
    EXPECT_TRUE(gametest::FramesUntil(t.scope, [&] { return Room3Table::Shown(t.room->balanceText) == Game::GameUtility::FormatNumber(double(own->chipsAfter)); }))
        << Room3Table::Shown(t.room->balanceText);
    const auto face = [&](int32_t code) {
        return t.room->cardFaces->get_transform()->Find(scriptapitest::Text(Game::dealsteps::DealtFaceName(code).c_str()).Get())->GetComponent<ui::Image>()->get_sprite().Get();
    };
    EXPECT_EQ(row->GetChild(0)->GetComponent<ui::Image>()->get_sprite().Get(), face(own->cards[0]));

    t.room->LeaveSeat();
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->ownSeat == -1; }));
    EXPECT_FALSE(local->seated);
    EXPECT_TRUE(t.seats[5]->sitButton->get_activeSelf());
    EXPECT_EQ(lobby.server->Balance("ann"), own->chipsAfter) << "the chips went back to the ledger";
}
// A player signed in under the house's own name plays beside the house: the house keeps its seat
// and its own registry entry, the player stands until he sits and then holds the seat he took
// (the house, seated under his name, was taken for his own seat and the registry kept one of the
// two).
TEST(RoomController3Served, APlayerNamedLikeTheHouseHoldsHisOwnSeatBesideTheHouse)
{
    using gameserver::ThirdRoomTable;
    for (const char* user : { "ann", ThirdRoomTable::kHouseName })
    {
        SCOPED_TRACE(user);
        Room3Table t;
        gametest::ServedLobby lobby(t.scope, user, { { "Dealer room 1", "tables", 9, "" } });
        ASSERT_TRUE(lobby.server);
        gametest::JoinTableRoom(t.scope, lobby.session, "Dealer room 1");
        t.room->OnDestroy();
        t.room->Start();
        Room3Table::Reset();
        Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
        Game::LocalPlayerInfo* local = registry->GetLocalPlayer();
        registry->GetPlayers().clear();
        local->SetName(user);
        registry->GetPlayers()[user] = registry->localPlayer;
        local->SetAmount(25000.0);

        t.room->RequestInfoText();
        Game::SeatView& housePlate = *t.seats[size_t(ThirdRoomTable::kHouseSeat - 1)];
        ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return Room3Table::Shown(housePlate.amountLabel) != ""; }));
        EXPECT_EQ(t.room->ownSeat, -1) << "the player has not sat down";
        EXPECT_FALSE(local->seated);
        const Game::PlayerInfo* house = registry->FindPlayerByNumber(Game::RoomController3::DealerSeat);
        ASSERT_NE(house, nullptr) << "the house is registered at its seat";
        EXPECT_FALSE(house->GetFlag()) << "the house's entry is not the player's";
        EXPECT_NE(house->GetName(), std::string(user));
        EXPECT_EQ(Room3Table::Shown(housePlate.nameLabel), house->GetName());

        t.room->SitDown(5);
        ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return t.room->ownSeat == 5; }));
        EXPECT_TRUE(local->seated);
        EXPECT_EQ(local->GetNumber(), 5);
        EXPECT_EQ(Room3Table::Shown(t.seats[5]->nameLabel), user);
        EXPECT_EQ(registry->FindPlayerByNumber(Game::RoomController3::DealerSeat), house) << "the house keeps its seat";
    }
}
} // namespace roomcontroller3servedtests
