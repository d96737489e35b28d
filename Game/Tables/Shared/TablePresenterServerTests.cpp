// The presenter against the local game server on 127.0.0.1: a tap on a free seat asks for the
// balance, the buy-in confirm sits the player down, the scripted hand deals the player's cards
// and turn, and the player's action leads to the showdown that pays the pot to its winner.
// Every wait is bounded in wall-clock time.
#include "Game/Tables/Shared/TablePresenter.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/FirstScreen/SeatPlayerState.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/TableHandScript.h"
#include "Tools/GameServer/TableScreenScript.h"

#include <gtest/gtest.h>

namespace tablepresenterservertests
{
namespace lit = GameLiterals::TablePresenterTexts;
namespace screenlit = GameLiterals::TableScreen;
using gameserver::TableHandScript;
using gameserver::TableScreenScript;

struct Case
{
    const char* name;
    const char* action; // the view event of the player's turn
    int32_t winnerSeat;
    double winnerChips; // after the showdown
    double playerChips;
    int32_t handRank;
};

TEST(TablePresenterServer, ASeatTapAndTheBuyInConfirmSitDownAndTheScriptedHandPaysItsWinner)
{
    constexpr int32_t kSeat = 4;
    constexpr double kBuyIn = 1000.0;
    const double pot = TableHandScript::kScriptedBet * 2.0;
    const Case cases[] = {
        { "a check wins with two pair", lit::kTableEventCheckCall, kSeat, kBuyIn + pot, kBuyIn + pot, TableHandScript::kUserHandRank },
        { "a fold gives the pot to the first scripted seat", lit::kTableEventFold, TableScreenScript::kScriptedSeats[0],
          TableHandScript::kScriptedChips[0] - TableHandScript::kScriptedBet + pot, kBuyIn, TableHandScript::kScriptedHandRank },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer();
        ASSERT_TRUE(server);
        tablescreentest::TableScreen screen(false, int32_t(server->Port()));
        ASSERT_TRUE(screen.signedIn);
        screen.Start();
        Game::TablePresenter& presenter = *screen.presenter;
        ASSERT_TRUE(screen.FramesUntil([&] { return presenter.boardCards.size() == 3; }));

        // The tap on seat 4's sit-here button asks for the balance; its reply opens the dialog.
        ScriptRef<OrvexEngine::GameObject> button = screen.scope.MakeObject("Seat4");
        ScriptRef<Game::EmptySeatButton> seat = button->AddComponent<Game::EmptySeatButton>();
        seat->seatNumber = kSeat;
        ScriptRef<ScriptArray> none = ScriptArrayNew(ScriptGetCorlibClasses().object, 0);
        screen.hub->Broadcast(ScriptStringNew(lit::kTableEventSeatClicked).Get(), seat.Get(), none.Get());
        ASSERT_TRUE(screen.FramesUntil([&] { return presenter.sitInDialogSeat == kSeat; }));
        // The dialog's confirm with the amount chosen.
        Game::SitInRequest request;
        request.seat = kSeat;
        request.amount = kBuyIn;
        presenter.ConfirmSitDown(request);
        ASSERT_TRUE(screen.FramesUntil([&] { return presenter.Seat(kSeat).playerName.value_or("") == "dana"; }));
        EXPECT_DOUBLE_EQ(presenter.Seat(kSeat).chips, kBuyIn);
        const auto sitDowns = gameserver::CommandRecords(server->GameRecords("dana"), screenlit::kCmdSitDown);
        ASSERT_EQ(sitDowns.size(), 1u);
        EXPECT_EQ(gameserver::ValueTexts(sitDowns[0].values),
                  (std::vector<std::string>{ std::string(screenlit::kKeySeat) + ":4=4", std::string(screenlit::kKeyChips) + ":4=1000" }));
        EXPECT_EQ(gameserver::CommandRecords(server->GameRecords("dana"), screenlit::kCmdGetBalance).size(), 1u);

        // The scripted hand: the player's two cards face up, the player's turn and options.
        ASSERT_TRUE(screen.FramesUntil([&] { return presenter.shownCards[kSeat].size() == 2 && presenter.actionBarStatus != 0; }));
        EXPECT_EQ(presenter.timerSeat, kSeat);
        const Game::CardList& hole = presenter.shownCards[kSeat];
        ASSERT_TRUE(hole[0] && hole[1]);
        EXPECT_EQ(hole[0]->suit, 2);
        EXPECT_EQ(hole[0]->rank, 13) << "the ace";
        EXPECT_EQ(hole[1]->rank, 12) << "the king";

        screen.hub->Broadcast(ScriptStringNew(c.action).Get(), nullptr, none.Get());
        ASSERT_TRUE(screen.FramesUntil([&] { return presenter.boardCards.size() == 5 && presenter.Seat(c.winnerSeat).chips == c.winnerChips; }))
            << presenter.boardCards.size() << " board cards, the winner's chips " << presenter.Seat(c.winnerSeat).chips;
        EXPECT_DOUBLE_EQ(presenter.Seat(kSeat).chips, c.playerChips);
        EXPECT_EQ(presenter.handRank, c.handRank);
        EXPECT_EQ(gameserver::CommandRecords(server->GameRecords("dana"), screenlit::kCmdPlayerAction).size(), 1u);
    }
}
} // namespace tablepresenterservertests
