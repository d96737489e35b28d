// The bet amount view: the scene decides the limit check of Confirm and RepeatLast, a refused
// amount shows the limits in thousands and sends nothing, a missing settings record sends
// nothing, the fifth room's scene sends any confirmed amount and repeats no zero bet; the hooks
// and buttons; the bet's parameters against the game server on 127.0.0.1.
#include "Game/Rooms/Shared/BetAmountView.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "Game/UIFramework/Core/GlobalSettings.h"

#include <gtest/gtest.h>

namespace betamountviewtests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace B = Game::BetViewLiterals;
namespace L = Game::RoomLiterals;
namespace R3 = Game::Room3Literals;

// A view with its text and root, plus the shared game state it reads. The two saved values are
// taken by the member initializers, before the constructor body changes anything, and the
// destructor puts them back while `scope` is still alive, since members are destroyed after the
// destructor body.
struct BetView
{
    gametest::GameScope scope;
    Game::BetAmountView* view = nullptr;
    std::shared_ptr<Game::IndexedCollectionBase> texts = Game::Localization::CurrentTable;
    double lastBet = Game::GlobalSettings::lastBetAmount;

    BetView()
    {
        view = scope.AddScript<Game::BetAmountView>(gametest::GameClass("BetAmountView"));
        view->amountText = scope.MakeObject("Amount")->AddComponent<ui::Text>();
        view->viewRoot = scope.MakeObject("Root");
        // The root starts hidden so that OnShow has something to change.
        view->viewRoot->SetActive(false);
        auto table = std::make_shared<Game::LocalizationTable>();
        // The placeholders are reversed because the view passes the high limit first: {1} is the
        // low one, giving "from 10K to 200K".
        table->LoadText(std::string("key,a,b,c,d,e,f,g,h\n") + R3::kBetLimitMessageKey + ",from {1} to {0}\n");
        Game::Localization::CurrentTable = table;
        Game::Localization::CurrentLanguage = 0;
        // Number 4 is the seat that the served test expects on the server as 5.
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(4);
        // Messages and the overlay belong to the shared UI manager, so leftovers from an earlier
        // test would be read as results of this one.
        Game::UIManager::GetInstance()->messages.clear();
        Game::UIManager::GetInstance()->HideLoading(true);
    }
    ~BetView()
    {
        Game::Localization::CurrentTable = texts;
        Game::GlobalSettings::lastBetAmount = lastBet;
        // Without this, a later case that expects no settings would find the limits of an earlier
        // one.
        Game::NetworkEvents::GetInstance()->Settings.reset();
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
        Game::UIManager::GetInstance()->messages.clear();
        Game::UIManager::GetInstance()->HideLoading(true);
    }
    // Installs a new settings record holding only the pair of limits that the view compares with.
    static void Limits(double low, double high)
    {
        auto settings = std::make_shared<Game::RoomSettings>();
        settings->FirstLow = low;
        settings->FirstHigh = high;
        Game::NetworkEvents::GetInstance()->Settings = settings;
    }
    // Sending is judged by the loading overlay: both clients' paths show it and a stopped bet does
    // not. It therefore says nothing about what reached a server.
    static bool Sent() { return Game::UIManager::GetInstance()->IsLoadingShown(); }
    static std::vector<std::string> Messages() { return Game::UIManager::GetInstance()->messages; }
    std::string Shown() const { return scriptapitest::Utf8(view->amountText->get_text()); }
};

// Runs each scene and amount through Confirm or RepeatLast and checks the overlay, the messages
// and the remembered bet.
TEST(BetAmountView, TheSceneDecidesTheLimitsAndARefusedAmountSendsNothing)
{
    struct Case
    {
        const char* name;
        const char* scene;
        bool settings; // limits 10,000 to 200,000
        double amount;
        bool repeat; // RepeatLast of the amount (else Confirm)
        bool sent;
        const char* message; // empty: none
    };
    // The two zero repeats differ on purpose. In room 5 the limit check comes first and 0 is under
    // 10000, so the message appears; in "Lobby" there is no check, and the later zero test ends
    // the repeat without one. The case of exactly 10000 shows that the minimum itself is accepted.
    const Case cases[] = {
        { "room 3 under the minimum", B::kBetSceneA, true, 5000.0, false, false, "from 10K to 200K" },
        { "room 3 over the maximum", B::kBetSceneA, true, 250000.0, false, false, "from 10K to 200K" },
        { "room 3 inside", B::kBetSceneA, true, 10000.0, false, true, "" },
        { "room 3 without its settings", B::kBetSceneA, false, 10000.0, false, false, "" },
        { "room 4 checks too", B::kBetSceneB, true, 5000.0, false, false, "from 10K to 200K" },
        { "room 2 checks too", B::kBetSceneC, true, 5000.0, true, false, "from 10K to 200K" },
        { "room 5 confirms any amount", B::kBetSceneE, true, 5000.0, false, true, "" },
        { "room 5 confirms zero", B::kBetSceneE, false, 0.0, false, true, "" },
        { "room 5 repeats within the limits only", B::kBetSceneE, true, 5000.0, true, false, "from 10K to 200K" },
        { "room 5 repeats no zero bet", B::kBetSceneE, true, 0.0, true, false, "from 10K to 200K" },
        { "room 5 repeats a bet inside", B::kBetSceneE, true, 20000.0, true, true, "" },
        { "another scene sends unchecked", "Lobby", false, 5.0, false, true, "" },
        { "another scene repeats no zero bet", "Lobby", false, 0.0, true, false, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case clears the settings, messages and overlay left by the one
        // before.
        BetView v;
        gametest::ActiveSceneNamed scene(c.scene);
        if (c.settings)
            BetView::Limits(10000.0, 200000.0);
        if (c.repeat)
        {
            // The repeat takes its amount from here, as this test gives the view no
            // `repeatSource`.
            Game::GlobalSettings::lastBetAmount = c.amount;
            v.view->RepeatLast();
            // The amount and its text are expected even where the bet is refused, because
            // RepeatLast sets and draws them before the check.
            EXPECT_EQ(v.view->amount, c.amount);
            EXPECT_EQ(v.Shown(), Game::GameUtility::FormatNumber(c.amount));
        }
        else
        {
            // 123 matches no case's amount, so an unwanted write to the last bet shows up.
            Game::GlobalSettings::lastBetAmount = 123.0;
            // Set directly, not through AddAmount, so the text is not redrawn; that is why the
            // figure is compared only for repeats.
            v.view->amount = c.amount;
            v.view->Confirm();
            EXPECT_EQ(Game::GlobalSettings::lastBetAmount, c.sent ? c.amount : 123.0) << "only a sent bet is the last bet";
        }
        EXPECT_EQ(BetView::Sent(), c.sent);
        // The whole list is compared, so a message shown twice fails as well as a missing one.
        EXPECT_EQ(BetView::Messages(), std::string(c.message).empty() ? std::vector<std::string>() : std::vector<std::string>{ c.message });
    }
}

// The scenes the lobby loads for the five rooms are the scenes the view checks: an amount under
// the room's limits is refused in each (room 5 checks its repeated bet only).
TEST(BetAmountView, EveryRoomsSceneAsTheLobbyLoadsItChecksTheLimits)
{
    namespace CR = GameLiterals::CardRooms;
    struct Case
    {
        const char* scene;
        bool confirmChecked;
    };
    // The scene names come from the lobby's and rooms' own constants rather than the view's, so a
    // name that changes on one side only is caught here.
    const Case cases[] = {
        { CR::kRooms[0].scene, true }, { CR::kRooms[2].scene, true }, { CR::kRooms[1].scene, false },
        { R3::kSceneName, true },      { Game::kRoom4SceneName, true },
    };
    for (const Case& c : cases)
        for (const bool repeat : { false, true })
        {
            SCOPED_TRACE(std::string(c.scene) + (repeat ? " repeat" : " confirm"));
            BetView v;
            gametest::ActiveSceneNamed scene(c.scene);
            BetView::Limits(10000.0, 200000.0);
            // The same 5000 is placed in both sources, since the repeat reads the last bet and the
            // confirm reads the amount.
            Game::GlobalSettings::lastBetAmount = 5000.0;
            v.view->amount = 5000.0;
            repeat ? v.view->RepeatLast() : v.view->Confirm();
            // Every repeat is checked, and every confirm but one, so nine of the ten runs are
            // refused. A refusal comes before the choice of client, so the newer client's flag has
            // no effect on them.
            const bool checked = repeat || c.confirmChecked;
            EXPECT_EQ(BetView::Sent(), !checked);
            EXPECT_EQ(BetView::Messages(), checked ? std::vector<std::string>{ "from 10K to 200K" } : std::vector<std::string>());
        }
}

// Follows one view through opening, adding, clearing, closing and opening again.
TEST(BetAmountView, TheButtonsAndHooksKeepTheAmountAndItsText)
{
    BetView v;
    v.view->OnShow(nullptr);
    EXPECT_TRUE(v.view->viewRoot->get_activeSelf());
    EXPECT_EQ(v.Shown(), R3::kZeroAmountText);
    v.view->AddAmount(1000);
    v.view->AddAmount(500);
    // 1000 and 500 add up to 1500; the text carries the thousands separator.
    EXPECT_EQ(v.view->amount, 1500.0);
    EXPECT_EQ(v.Shown(), "1,500");
    v.view->Clear();
    EXPECT_EQ(v.view->amount, 0.0);
    EXPECT_EQ(v.Shown(), R3::kZeroAmountText);
    // Leaves 700 in the view, so that the reset at the next opening can be seen.
    v.view->AddAmount(700);
    // Raises the overlay by hand, as a sent bet would, to give OnHide one to remove.
    Game::UIManager::GetInstance()->ShowLoading(false, true);
    v.view->OnHide(nullptr);
    EXPECT_FALSE(v.view->viewRoot->get_activeSelf());
    EXPECT_FALSE(BetView::Sent()) << "closing hides the overlay";
    v.view->OnShow(nullptr);
    EXPECT_EQ(v.view->amount, 0.0) << "every opening starts from nothing";
}

// Confirms the same bet in two scenes and compares the parameters that the server recorded.
TEST(BetAmountViewServed, TheBetReachesTheServerWithTheFifthRoomsSideAmountOnly)
{
    BetView v;
    gametest::ServedLobby lobby(v.scope, "ann");
    ASSERT_TRUE(lobby.server);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetName("ann");
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(4);
    // 2000 lies within these limits, so the checked scene lets it through too.
    BetView::Limits(1000.0, 50000.0);
    auto sent = [&] { return lobby.Sent("ann", L::kRoomActPlaceBet); };
    // The order matters: the records are read below by index, kBetSceneA first and kBetSceneE
    // second.
    for (const char* sceneName : { B::kBetSceneA, B::kBetSceneE })
    {
        gametest::ActiveSceneNamed scene(sceneName);
        v.view->amount = 2000.0;
        v.view->Confirm();
    }
    // The bets reach the server over later frames, so the test steps frames until both are
    // recorded.
    EXPECT_TRUE(gametest::FramesUntil(v.scope, [&] { return sent().size() == 2; }));
    const auto records = sent();
    // Ends the test here unless there are exactly two records, since both are indexed below.
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records)
    {
        EXPECT_EQ(record.params.at(L::kParamBetAmount), "2000");
        EXPECT_EQ(record.params.at(L::kParamPlayerName), "ann");
        // The local number 4 plus one.
        EXPECT_EQ(record.params.at(L::kParamSeatNumber), "5");
    }
    // A missing parameter and one holding 0 are different results, so the first scene is tested
    // for absence and the second for the value "0".
    EXPECT_EQ(records[0].params.count(L::kParamSideBetAmount), 0u) << "room 3's scene sends no side amount";
    EXPECT_EQ(records[1].params.at(L::kParamSideBetAmount), "0");
}
} // namespace betamountviewtests
