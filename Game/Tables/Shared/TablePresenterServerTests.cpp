// The presenter against the local game server on 127.0.0.1: a tap on a free seat asks for the
// balance, the buy-in confirm sits the player down, the scripted hand deals the player's cards
// and turn, and the player's action leads to the showdown that pays the pot to its winner.
// Every wait is bounded in wall-clock time.
#include "Game/Tables/Shared/TablePresenter.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/FirstScreen/SeatPlayerState.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Tables/Shared/Testing/HeaderBalanceProbe.h"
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

// A tap on the seat's sit-here button: its balance reply opens the buy-in dialog (true once it did).
bool TapSeat(tablescreentest::TableScreen& screen, int32_t seatNumber)
{
    ScriptRef<OrvexEngine::GameObject> button = screen.scope.MakeObject(("Seat" + std::to_string(seatNumber)).c_str());
    ScriptRef<Game::EmptySeatButton> seat = button->AddComponent<Game::EmptySeatButton>();
    seat->seatNumber = seatNumber;
    ScriptRef<ScriptArray> none = ScriptArrayNew(ScriptGetCorlibClasses().object, 0);
    screen.hub->Broadcast(ScriptStringNew(lit::kTableEventSeatClicked).Get(), seat.Get(), none.Get());
    return screen.FramesUntil([&] { return screen.presenter->sitInDialogSeat == seatNumber; });
}
// The buy-in dialog's confirm with the amount chosen (true once the seat shows the player).
bool ConfirmBuyIn(tablescreentest::TableScreen& screen, int32_t seatNumber, double amount)
{
    Game::SitInRequest request;
    request.seat = seatNumber;
    request.amount = amount;
    screen.presenter->ConfirmSitDown(request);
    return screen.FramesUntil([&] { return screen.presenter->Seat(seatNumber).playerName.value_or("") == "dana"; });
}

TEST(TablePresenterServer, ASeatTapAndTheBuyInConfirmSitDownAndTheScriptedHandPaysItsWinner)
{
    constexpr int32_t kSeat = 4;
    constexpr double kBuyIn = 1000.0;
    // The scripted players' chips in and the player's big blind.
    constexpr double kBlind = TableScreenScript::kBigBlind;
    const double pot = TableHandScript::kScriptedBet * 2.0 + kBlind;
    const Case cases[] = {
        { "a check wins with two pair", lit::kTableEventCheckCall, kSeat, kBuyIn - kBlind + pot, kBuyIn - kBlind + pot, TableHandScript::kUserHandRank },
        { "a fold gives the pot to the first scripted seat", lit::kTableEventFold, TableScreenScript::kScriptedSeats[0],
          TableHandScript::kScriptedChips[0] - TableHandScript::kScriptedBet + pot, kBuyIn - kBlind, TableHandScript::kScriptedHandRank },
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
        ASSERT_TRUE(TapSeat(screen, kSeat));
        // The dialog's confirm with the amount chosen.
        ASSERT_TRUE(ConfirmBuyIn(screen, kSeat, kBuyIn));
        // The buy-in, less the big blind the hand that follows the seat posts from it.
        ASSERT_TRUE(screen.FramesUntil([&] { return presenter.Seat(kSeat).chips == kBuyIn - kBlind; })) << presenter.Seat(kSeat).chips;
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

        ScriptRef<ScriptArray> none = ScriptArrayNew(ScriptGetCorlibClasses().object, 0);
        screen.hub->Broadcast(ScriptStringNew(c.action).Get(), nullptr, none.Get());
        ASSERT_TRUE(screen.FramesUntil([&] { return presenter.boardCards.size() == 5 && presenter.Seat(c.winnerSeat).chips == c.winnerChips; }))
            << presenter.boardCards.size() << " board cards, the winner's chips " << presenter.Seat(c.winnerSeat).chips;
        EXPECT_DOUBLE_EQ(presenter.Seat(kSeat).chips, c.playerChips);
        EXPECT_EQ(presenter.handRank, c.handRank);
        EXPECT_EQ(gameserver::CommandRecords(server->GameRecords("dana"), screenlit::kCmdPlayerAction).size(), 1u);
    }
}

// One account, one balance: the header shows the game server's ledger. The ledger holds another
// figure than the sign-in gave; the seat's balance request brings it to the header, and once the
// buy-in is taken the header shows what the ledger kept, and again once the seat stands up and
// its chips went back.
TEST(TablePresenterServer, TheHeaderShowsTheLedgersBalanceBeforeAndAfterTheBuyInAndTheStandUp)
{
    constexpr int32_t kSeat = 6;
    constexpr double kBuyIn = 1500.0;
    constexpr int64_t kLedger = 7500;
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer();
    ASSERT_TRUE(server);
    server->SetBalance("dana", kLedger);
    tablescreentest::TableScreen screen(false, int32_t(server->Port()));
    ASSERT_TRUE(screen.signedIn);
    tabletest::HeaderBalanceProbe header(screen.scope);
    ASSERT_NE(double(kLedger), tabletest::HeaderBalanceProbe::kSignInFigure);
    screen.Start();
    ASSERT_TRUE(screen.FramesUntil([&] { return screen.presenter->boardCards.size() == 3; }));
    const auto ledgerShown = [&] { return header.Shown() == tabletest::HeaderBalanceProbe::LineFor(double(server->Balance("dana"))); };

    ASSERT_TRUE(TapSeat(screen, kSeat));
    EXPECT_EQ(header.Shown(), tabletest::HeaderBalanceProbe::LineFor(double(kLedger)));
    ASSERT_TRUE(ConfirmBuyIn(screen, kSeat, kBuyIn));
    EXPECT_EQ(server->Balance("dana"), kLedger - int64_t(kBuyIn));
    EXPECT_TRUE(screen.FramesUntil(ledgerShown)) << header.Shown() << " against the ledger's " << server->Balance("dana");

    screen.hub->Broadcast(ScriptStringNew(lit::kTableEventStandUp).Get(), nullptr, ScriptArrayNew(ScriptGetCorlibClasses().object, 0).Get());
    EXPECT_TRUE(screen.FramesUntil([&] { return server->Balance("dana") == kLedger && ledgerShown(); }))
        << header.Shown() << " against the ledger's " << server->Balance("dana");
}
} // namespace tablepresenterservertests
