// The three-card table screen against the local game server on 127.0.0.1 (newer protocol): the
// table's state, a sit-down that deals the local player three cards, a check and the leave, as
// the screen shows them and the server records them. Every wait is bounded in wall-clock time.
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"

#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/ThreeCardScreen/Testing/AltTableScreenTestSupport.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameExtension.h"

#include <gtest/gtest.h>

namespace alttableservertests
{
using altscreentest::AltScreen;
namespace lit = GameLiterals::ThreeCardTable;

TEST(AltTableServer, ASitDownDealsThreeCardsAndTheServerRecordsTheSitDownTheActionAndTheLeaveInOrder)
{
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer();
    ASSERT_TRUE(server);
    AltScreen s(6, int32_t(server->Port()));
    ASSERT_TRUE(s.signedIn);
    ASSERT_TRUE(s.FramesUntil([&] { return s.model->seats.size() == 6 && !s.model->seats[1]->IsEmpty(); }));
    EXPECT_EQ(s.model->seats[1]->name.value_or(""), "cleo");
    EXPECT_EQ(s.model->maxBuyIn, 2000.0);
    s.Notify(lit::kEvtSeatChosen, nullptr, s.view->emptySeatButtons[0].Get());
    ASSERT_TRUE(s.FramesUntil([&] { return s.model->balance > 0.0; }));
    Game::SitInRequest request;
    request.seat = s.controller->chosenSeat;
    request.amount = 500.0;
    s.controller->ConfirmSitDown(request);
    ASSERT_TRUE(s.FramesUntil([&] { return s.model->HasMySeat() && !s.Seat(1)->cardSlots[1]->IsFaceDown(); }));
    EXPECT_TRUE(s.model->MyTimerRunning());
    EXPECT_TRUE(s.Seat(2)->cardSlots[1]->get_gameObject()->get_activeSelf()) << "the other players' backs";
    s.Notify(lit::kEvtCheckCall);
    ASSERT_TRUE(s.FramesUntil([&] { return s.model->MyState() == 7 && !s.Seat(1)->cardSlots[2]->IsFaceDown(); }));
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(s.Seat(1)->cardSlots[size_t(i)]->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(s.Seat(1)->cardSlots[size_t(i)]->IsFaceDown());
    }
    EXPECT_EQ(gametest::Utf8(s.view->handStrength->nameLabel->get_text().Get()), Game::Localization::Get(GameLiterals::ThreeCardTable::kLocHandThreeFaces));
    s.Notify(lit::kEvtLeaveTable);
    ASSERT_TRUE(s.FramesUntil([&] {
        return gameserver::CommandRecords(server->GameRecords("dana"), lit::kCmdStandUp).size() == 1;
    }));
    std::vector<std::string> played;
    for (const std::string& name : gameserver::CommandNames(server->GameRecords("dana")))
        if (name == lit::kCmdSitDown || name == lit::kCmdPlayerAction || name == lit::kCmdStandUp)
            played.push_back(name);
    EXPECT_EQ(played, (std::vector<std::string>{ lit::kCmdSitDown, lit::kCmdPlayerAction, lit::kCmdStandUp }));
    // The leave goes to the lobby at once; the test host loads no scene, so the screen lives on
    // and the server's confirmation of the leave, when it comes this soon, asks for the lobby
    // again: every load is the lobby's.
    const std::vector<std::string> loaded = tablescreentest::LoadedScenes();
    ASSERT_FALSE(loaded.empty());
    for (const std::string& scene : loaded)
        EXPECT_EQ(scene, lit::kSceneLobby);
}
} // namespace alttableservertests
