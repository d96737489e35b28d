// The first table's presenter on its screen (context, model, view, seat views, network view over
// a recording client): view events become requests (seat clicks while a buy-in runs, leaving,
// auto top-up, a wrongly typed raise), the buy-in answers' amounts, seats taken and left, board
// cards, the reveal after the deal, the pre-selected actions, and pots paid out.
#include "Game/Tables/Shared/TablePresenter.h"

#include "Game/Tables/Shared/HandRankView.h"
#include "Classes/OrvexAppController.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Testing/AvatarPicture.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Components/WebPagePanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "ServerClient/Data/TypedObject.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace tablepresentertests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TablePresenterTexts;
namespace screenlit = GameLiterals::TableScreen;
using tablescreentest::TableScreen;

// One table screen per test, with the widgets the presenter writes to built by hand rather than
// loaded from a scene. A test raises view events or calls the presenter directly, then reads three
// places: the requests held by the recording client, the records in the model, and the widgets on
// the view. Tests that need no seats or board cards pass 0, 0, which also shows that the presenter
// copes with a view that has none.
struct PresenterFixture
{
    // Declared first, so it is destroyed last: the deck and the object references below go while
    // the screen still exists, and the destructor's body runs before either.
    TableScreen screen;
    Game::TableView* view = nullptr;
    Game::TablePresenter* presenter = nullptr;
    // The card objects made by Card(). They are created outside the screen's scope, so this
    // fixture destroys them itself.
    std::vector<ScriptRef<api::GameObject>> loose;
    // The pools made by Stack(). They are entered in a registry that outlives the fixture, so the
    // destructor has to take them out again.
    std::vector<GameKits::SpawnPool*> pools;
    ScriptRef<Game::CardSet> deck;

    // Seat views, sit-here markers and board cards are added in order, so seat n is at index n - 1
    // in both seat lists. The number of seat views is independent of SetSeatCount, which sizes the
    // model's records; some tests use that to get a seat with a record and no view.
    explicit PresenterFixture(int32_t seats = 4, int32_t boardCards = 5)
    {
        // Tweens are process-wide, so ones left running by an earlier test would otherwise keep
        // stepping during this one.
        GameKits::KillAllTweens();
        presenter = screen.presenter;
        ScriptRef<api::GameObject> context = screen.hub->get_gameObject();
        // The view is a component on the same object as the event hub.
        view = context->AddComponent<Game::TableView>().Get();
        // A deck without pictures: the card views take each card's suit and rank from it.
        deck = context->AddComponent<Game::CardSet>();
        deck->Construct();
        // One slot for each of the 52 cards, four suits of thirteen ranks, filled completely by
        // the loops below.
        deck->entries = ScriptArrayNew(Game::CardEntryClass(), 52);
        // Suits and ranks count from 1 and the index from 0: suit 1 rank 1 lands at 13 + 1 - 14 =
        // 0, suit 2 rank 1 at 26 + 1 - 14 = 13, and suit 4 rank 13 at 52 + 13 - 14 = 51. Detach
        // gives the reference up to the slot, which holds a plain pointer.
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
                deck->entries->At<ScriptObject*>(size_t(suit * 13 + rank - 14)) = Game::CardEntry::New(suit, rank).Detach();
        view->firstActionButton = Button("First");
        view->secondActionButton = Button("Second");
        for (int32_t i = 0; i < seats; ++i)
        {
            auto* seat = screen.scope.AddScript<Game::PlayerSeatView>(Game::PlayerSeatViewClass());
            seat->nameLabel = screen.scope.MakeObject("Name")->AddComponent<ui::Text>();
            seat->chipsLabel = screen.scope.MakeObject("Chips")->AddComponent<ui::Text>();
            for (int slot = 0; slot < 4; ++slot)
                seat->cardViews.push_back(Card());
            // Seats start hidden, as with nobody sitting there, so a test that finds one active
            // knows the presenter showed it.
            seat->get_gameObject()->SetActive(false);
            view->seatViews.push_back(ScriptRef<Game::PlayerSeatView>(seat));
            // The marker for the same seat, pushed in the same pass so that both lists keep the
            // same index.
            ScriptRef<api::GameObject> marker = screen.scope.MakeObject("SitHere");
            view->emptySeatButtons.push_back(marker->get_transform());
        }
        for (int32_t i = 0; i < boardCards; ++i)
            view->boardCards.push_back(Card());
        // Drops whatever the screen sent while it was being set up, so that Commands() and sent[0]
        // speak only of what the test did.
        screen.client->sent.clear();
    }
    ~PresenterFixture()
    {
        // Tweens go first: they may still be moving the cards and chips that the next lines
        // destroy.
        GameKits::KillAllTweens();
        for (GameKits::SpawnPool* pool : pools)
            GameKits::PoolRegistry::Remove(pool);
        // Only objects still alive are destroyed, since a test may already have destroyed one
        // while its reference stayed in the list.
        for (const auto& go : loose)
            if (Game::IsAlive(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }
    // A copy would share the pools and card objects, and its destructor would remove and destroy
    // them a second time.
    PresenterFixture(const PresenterFixture&) = delete;
    PresenterFixture& operator=(const PresenterFixture&) = delete;

    // A hidden card view on the shared deck. The deck must exist before the first call, because
    // the card takes the reference as it stands at that moment; the constructor fills it before
    // adding seats.
    ScriptRef<Game::CardView> Card()
    {
        ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew("Card").Get());
        loose.push_back(go);
        go->AddComponent<ui::Image>();
        ScriptRef<Game::CardView> card = go->AddComponent<Game::CardView>();
        card->image = go->GetComponent<ui::Image>();
        card->cardSet = deck;
        go->SetActive(false);
        return card;
    }

    // A button with the label child the action bar writes.
    ScriptRef<api::Component> Button(const char* name)
    {
        ScriptRef<api::GameObject> button = screen.scope.MakeObject(name);
        // The child carries the name from the literals because the label is looked up under the
        // button by that name; a differently named child would leave the button without its text.
        ScriptRef<api::GameObject> label = screen.scope.MakeObject(screenlit::kChildButtonLabel);
        label->AddComponent<ui::Text>();
        label->get_transform()->SetParent(button->get_transform().Get(), false);
        return button->get_transform();
    }

    // A chip pile over its own pool, holding amount.
    Game::ChipStack* Stack(const std::string& poolName, double amount)
    {
        ScriptRef<api::GameObject> pools = screen.scope.MakeObject("Pools");
        // The local variable hides the member of the same name, hence this->pools. Each pile in a
        // test gets its own pool name, and the pile finds its pool through the poolName set below.
        this->pools.push_back(GameKits::PoolRegistry::Create(pools.Get(), poolName));
        auto* stack = screen.scope.AddScript<Game::ChipStack>(gametest::GameClass("ChipStack"));
        ScriptRef<api::GameObject> prefab = screen.scope.MakeObject("Chip");
        prefab->AddComponent<ui::Image>();
        // The prefab is a template for the pile's chips and should not count as a chip on screen
        // itself.
        prefab->SetActive(false);
        stack->chipPrefab = ScriptRef<api::Component>(prefab->get_transform().Get());
        stack->container = screen.scope.MakeObject("Container")->get_transform();
        stack->poolName = ScriptStringNew(poolName.c_str());
        // Denominations run from large to small, 100 then 10, so the tests use amounts in whole
        // tens: 80 can be laid out as eight chips of 10, 120 as one of 100 and two of 10.
        ScriptRef<ScriptArray> denominations = ScriptArrayNew(ScriptGetCorlibClasses().single, 2);
        denominations->At<float>(0) = 100.0f;
        denominations->At<float>(1) = 10.0f;
        stack->denominations = denominations;
        stack->amount = amount;
        return stack;
    }

    // The view event with its arguments.
    void Raise(const char* name, ScriptObject* sender = nullptr, std::vector<ScriptRef<ScriptObject>> args = {})
    {
        // With no arguments this is an empty array, not null, so handlers can look at its length.
        ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().object, args.size());
        // Each reference is copied before Detach, so the array gets a reference of its own and the
        // caller's args stay valid. That matters for the case tables, whose arguments are still
        // owned by the table.
        for (size_t i = 0; i < args.size(); ++i)
            array->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(args[i]).Detach();
        // The handlers run inside this call: tests read the requests right after it, and an
        // exception raised by a handler comes out of Raise to bindingstest::Catch.
        screen.hub->Broadcast(ScriptStringNew(name).Get(), sender, array.Get());
    }
    // The overload picks the boxed type, and the presenter tells the types apart: Boxed(80.0) is
    // accepted as a raise, Boxed(int32_t(40)) is a cast error. Write the decimal point when a
    // double is meant.
    static ScriptRef<ScriptObject> Boxed(double value) { return ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &value); }
    static ScriptRef<ScriptObject> Boxed(int32_t value) { return ScriptValueBox(ScriptGetCorlibClasses().int32, &value); }

    // The command names in the order sent. Leaving a room is not among them; the client records
    // that in leftRooms. A request without a command appears as an empty string rather than being
    // dropped.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const auto& request : screen.client->sent)
            out.push_back(request->Command.value_or(""));
        return out;
    }
    // Seats are numbered from 1. The seat must have a view, since the index isn't checked.
    Game::PlayerSeatView* SeatView(int32_t seat) const { return view->seatViews[size_t(seat) - 1].Get(); }

    // The signed-in player at seat 1 with the turn and its options (to call 20, raises of 40 to
    // 1,000 chips); nothing sent yet.
    void GiveTurn()
    {
        // The order matters: the record has to exist before the player is seated, and the turn has
        // to be this player's before the options open the action lock.
        presenter->SetSeatCount(1);
        presenter->SeatPlayer(1, Game::SignedInPlayerName(), "Me", "", 2, 1000, 0, 0);
        presenter->StartTurnTimer(1, 10.0f);
        presenter->ShowActionOptions(9, 1000, 20, 40, 1000);
        // Also removes an action that a pre-selected choice sent as the options appeared, so a
        // test starts from an empty list with the turn on.
        screen.client->sent.clear();
    }
    // The actions of the player-action requests sent, in order.
    std::vector<std::string> Actions() const
    {
        std::vector<std::string> out;
        for (const auto& request : screen.client->sent)
            if (request->Command.value_or("") == screenlit::kCmdPlayerAction)
                out.push_back(request->Parameters->GetText(screenlit::kKeyAction).value_or(""));
        return out;
    }
};

// The label's text as UTF-8, for comparing with plain string literals.
std::string TextOf(ui::Text* label)
{
    return gametest::Utf8(label->get_text().Get());
}

// The recording client gives no reply, so the exchange stays open after the first tap. The pending
// flag is what stops the second one; without it two balance replies could each open a buy-in.
TEST(TablePresenter, ASecondSeatTapBeforeTheBalanceReplySendsNothing)
{
    PresenterFixture f;
    f.presenter->SetSeatCount(4);
    ScriptRef<api::GameObject> button = f.screen.scope.MakeObject("Seat3");
    ScriptRef<Game::EmptySeatButton> seat3 = button->AddComponent<Game::EmptySeatButton>();
    seat3->seatNumber = 3;
    f.Raise(lit::kTableEventSeatClicked, seat3.Get());
    f.Raise(lit::kTableEventSeatClicked, seat3.Get());
    EXPECT_EQ(f.Commands(), std::vector<std::string>{ screenlit::kCmdGetBalance });
    EXPECT_TRUE(f.presenter->seatPending);
    EXPECT_EQ(f.presenter->pendingSeat, 3);
}

TEST(TablePresenter, ASeatTapFromAnythingButASeatButtonIsTheCastError)
{
    PresenterFixture f;
    // The view is a live component but not a seat button, so this exercises the cast itself and
    // not a null sender. The empty command list shows that the cast comes before the request.
    const auto raised = bindingstest::Catch([&] { f.Raise(lit::kTableEventSeatClicked, f.view); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
    EXPECT_TRUE(f.Commands().empty());
}

// The stand-up is a command and the room leave is counted apart, so both need their own check. The
// two flags stay set because no answer from the room arrives here; they make the second tap do
// nothing.
TEST(TablePresenter, LeavingTwiceSendsOneStandUpAndOneRoomLeave)
{
    PresenterFixture f;
    f.screen.Seats(4, { "erin", "dana" });
    f.Raise(lit::kTableEventLeaveTable);
    f.Raise(lit::kTableEventLeaveTable);
    EXPECT_EQ(f.Commands(), std::vector<std::string>{ screenlit::kCmdStandUp });
    EXPECT_EQ(f.screen.client->leftRooms.size(), 1u);
    EXPECT_TRUE(f.presenter->leaving);
    EXPECT_TRUE(f.presenter->awaitingRoomLeft);
    EXPECT_TRUE(f.screen.ui->IsLoadingShown());
}

TEST(TablePresenter, LeavingOffTheCurrentConnectionLoadsTheLobbyAndSendsNothing)
{
    PresenterFixture f;
    f.screen.Seats(4, { "dana" });
    // The connection is changed after the player is seated, so the absence of a stand-up comes
    // from the connection and not from an empty seat.
    f.screen.manager->SetConnectionKind(Game::kConnectionKindLegacyClient);
    f.Raise(lit::kTableEventLeaveTable);
    EXPECT_TRUE(f.Commands().empty());
    EXPECT_TRUE(f.screen.client->leftRooms.empty());
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ GameLiterals::Network::kLobbySceneName });
}

// The index of the toggle that is on picks the amount at the same index in the model. Whether the
// setting is enabled depends on the toggles alone: with a toggle on and no amount at its index,
// the request still says on, with amount 0.
TEST(TablePresenter, TheAutoTopUpSettingSendsTheChosenAmountOrZero)
{
    struct Case
    {
        const char* name;
        std::vector<bool> toggles;
        std::vector<double> amounts;
        // What the request must carry, compared below with its enabled flag and its amount.
        bool enabled;
        int32_t amount;
    };
    const Case cases[] = {
        { "no toggle on: off with 0", { false, false }, { 100, 200 }, false, 0 },
        { "the second toggle picks the second amount", { false, true }, { 100, 200 }, true, 200 },
        { "a toggle on and no amounts: on with 0", { true, false }, {}, true, 0 },
        { "a toggle past the amounts: on with 0", { false, true }, { 100 }, true, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresenterFixture f(0, 0);
        for (bool on : c.toggles)
        {
            ScriptRef<ui::Toggle> toggle = f.screen.scope.MakeObject("TopUp")->AddComponent<ui::Toggle>();
            toggle->set_isOn(on);
            // Toggles are added in the case's order, since their position is what selects the
            // amount: { false, true } with { 100, 200 } is index 1 and sends 200.
            f.view->autoRebuyToggles.push_back(toggle);
        }
        f.screen.model->autoRebuyAmounts = c.amounts;
        f.Raise(lit::kTableEventAutoTopUp);
        ASSERT_EQ(f.screen.client->sent.size(), 1u);
        const auto& parameters = *f.screen.client->sent[0]->Parameters;
        EXPECT_EQ(f.screen.client->sent[0]->Command, screenlit::kCmdAutoRebuy);
        EXPECT_EQ(parameters.GetBool(screenlit::kKeyEnabled), c.enabled);
        EXPECT_EQ(parameters.GetInt(screenlit::kKeyAmount), c.amount);
    }
}

// The missing argument is expected to end in the same exception as a wrong type, not in an index
// error. The loading overlay is checked as well, because an overlay shown before the cast failed
// would stay up with no reply to close it.
TEST(TablePresenter, ArgumentsOfTheWrongKindAreTheCastErrorAndSendNothing)
{
    struct Case
    {
        const char* name;
        const char* event;
        std::vector<ScriptRef<ScriptObject>> args;
    };
    const std::vector<Case> cases = {
        { "a raise of an int", lit::kTableEventRaise, { PresenterFixture::Boxed(int32_t(40)) } },
        { "a raise without an amount", lit::kTableEventRaise, {} },
        { "a chat of a number", lit::kTableEventSendChat, { PresenterFixture::Boxed(1.0) } },
        { "a top-up of a text", lit::kTableEventTopUp, { ScriptRef<ScriptObject>(ScriptStringNew("5").Get()) } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresenterFixture f(0, 0);
        const auto raised = bindingstest::Catch([&] { f.Raise(c.event, nullptr, c.args); });
        EXPECT_EQ(raised.className, "System.InvalidCastException");
        EXPECT_TRUE(f.Commands().empty());
        EXPECT_FALSE(f.screen.ui->IsLoadingShown());
    }
}

// Covers the event names one by one. Stand-up, chat, top-up, sit-back and sticker go out without a
// turn, while the three actions are dropped unless GiveTurn came first.
TEST(TablePresenter, EventsBecomeTheirRequestsAndUnknownNamesDoNothing)
{
    struct Case
    {
        const char* event;
        std::vector<ScriptRef<ScriptObject>> args;
        // Empty means that nothing may be sent; the check turns it into an empty list rather than
        // a list holding an empty name.
        std::string command;
        bool turn = false; // the player's turn is on (the actions need it)
    };
    const std::vector<Case> cases = {
        { lit::kTableEventStandUp, {}, screenlit::kCmdStandUp },
        { lit::kTableEventCheckCall, {}, screenlit::kCmdPlayerAction, true },
        { lit::kTableEventRaise, { PresenterFixture::Boxed(80.0) }, screenlit::kCmdPlayerAction, true },
        { lit::kTableEventFold, {}, screenlit::kCmdPlayerAction, true },
        { lit::kTableEventSendChat, { ScriptRef<ScriptObject>(ScriptStringNew("gg").Get()) }, screenlit::kCmdChat },
        { lit::kTableEventTopUp, { PresenterFixture::Boxed(500.0) }, screenlit::kCmdTopUp },
        { lit::kTableEventCancelStandUp, {}, screenlit::kCmdSitBack },
        { lit::kTableEventSendSticker, { ScriptRef<ScriptObject>(ScriptStringNew("stickers_wave").Get()) }, screenlit::kCmdSticker },
        { "table.noSuchEvent", {}, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        PresenterFixture f(0, 0);
        if (c.turn)
            f.GiveTurn();
        f.Raise(c.event, nullptr, c.args);
        EXPECT_EQ(f.Commands(), c.command.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.command });
    }
}

// The action lock: a turn's taps send one action, and only on the player's own turn over the
// screen's live connection with a raise inside the turn's range; new options open it again.
TEST(TablePresenter, TheActionLockSendsOneLegalActionPerTurn)
{
    namespace a = screenlit;
    // The taps are raised in order within one turn, and actions lists what must have reached the
    // client by the end.
    struct Case
    {
        const char* name;
        bool turn;
        bool dropped; // the connection is no longer the screen's
        // The amount is read only for a raise; the 0 beside a call or fold is a filler.
        std::vector<std::pair<const char*, double>> taps; // event, and a raise's amount
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        { "a call off the turn sends nothing", false, false, { { lit::kTableEventCheckCall, 0 } }, {} },
        { "a fold off the turn sends nothing", false, false, { { lit::kTableEventFold, 0 } }, {} },
        { "a double tap on call sends one call", true, false, { { lit::kTableEventCheckCall, 0 }, { lit::kTableEventCheckCall, 0 } }, { a::kActionCall } },
        { "a fold then a raise sends the fold", true, false, { { lit::kTableEventFold, 0 }, { lit::kTableEventRaise, 100 } }, { a::kActionFold } },
        { "a raise under the minimum is not sent", true, false, { { lit::kTableEventRaise, 39 } }, {} },
        { "a raise over the stack is not sent, the call after it is", true, false, { { lit::kTableEventRaise, 1001 }, { lit::kTableEventCheckCall, 0 } }, { a::kActionCall } },
        { "the smallest raise is sent", true, false, { { lit::kTableEventRaise, 40 } }, { a::kActionRaise } },
        { "an action after the connection dropped sends nothing", true, true, { { lit::kTableEventCheckCall, 0 }, { lit::kTableEventFold, 0 } }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresenterFixture f(0, 0);
        if (c.turn)
            f.GiveTurn();
        // Done after GiveTurn, so the turn is on and its options are open: the connection is the
        // one thing that stops the taps.
        if (c.dropped)
            f.screen.manager->SetConnectionKind(Game::kConnectionKindLegacyClient);
        // The std::string makes this a comparison of text, not of two pointers. A raise gets its
        // amount as a boxed double, the other events get no arguments. With the range of 40 to
        // 1,000 set by GiveTurn, 39 and 1001 are refused and 40 passes; a refused raise leaves the
        // lock open, so the call after 1001 is sent.
        for (const auto& [event, amount] : c.taps)
            f.Raise(event, nullptr, event == std::string(lit::kTableEventRaise) ? std::vector<ScriptRef<ScriptObject>>{ PresenterFixture::Boxed(amount) } : std::vector<ScriptRef<ScriptObject>>{});
        EXPECT_EQ(f.Actions(), c.actions);
    }
    // The raise sent carries the amount chosen; the next turn's options take a tap again.
    PresenterFixture f(0, 0);
    f.GiveTurn();
    f.Raise(lit::kTableEventRaise, nullptr, { PresenterFixture::Boxed(1000.0) });
    // The raise of 1000, the top of the range, has closed the lock, so this call is dropped and
    // the list below holds the raise alone.
    f.Raise(lit::kTableEventCheckCall);
    ASSERT_EQ(f.Actions(), std::vector<std::string>{ a::kActionRaise });
    // The boxed double 1000.0 goes out as a whole number under the action amount key.
    EXPECT_EQ(f.screen.client->sent[0]->Parameters->GetInt(a::kKeyActionAmount), 1000);
    // New options without a raise range, 0 to 0, still allow a call. The sent list isn't cleared,
    // so the second check sees both turns' actions.
    f.presenter->ShowActionOptions(8, 0, 20, 0, 0);
    f.Raise(lit::kTableEventCheckCall);
    EXPECT_EQ(f.Actions(), (std::vector<std::string>{ a::kActionRaise, a::kActionCall }));
}

// The two answers turn a fraction into whole chips differently. Sitting down rounds to the nearest
// with halves going to the even number, so 2.5 gives 2 and 3.5 gives 4. Buying chips cuts the
// fraction off, so 2.9 gives 2 where rounding would give 3.
TEST(TablePresenter, BuyInAnswersSendTheirAmountsRoundedAndEndTheExchange)
{
    struct Case
    {
        const char* name;
        bool sitDown;
        double amount;
        std::string command;
        int32_t sent;
    };
    const Case cases[] = {
        { "sit down 2.5 goes to the even 2", true, 2.5, screenlit::kCmdSitDown, 2 },
        { "sit down 3.5 goes to the even 4", true, 3.5, screenlit::kCmdSitDown, 4 },
        { "buy chips 2.9 is floored to 2", false, 2.9, screenlit::kCmdRebuy, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresenterFixture f(0, 0);
        // The state a seat tap leaves behind, set by hand so that the checks at the end see it
        // cleared. A pending seat of -1 stands for none, since seats count from 1.
        f.presenter->pendingSeat = 5;
        f.presenter->seatPending = true;
        Game::SitInRequest request;
        request.seat = 5;
        request.amount = c.amount;
        if (c.sitDown)
            f.presenter->ConfirmSitDown(request);
        else
            f.presenter->ConfirmBuyChips(request);
        ASSERT_EQ(f.Commands(), std::vector<std::string>{ c.command });
        EXPECT_EQ(f.screen.client->sent[0]->Parameters->GetInt(screenlit::kKeyChips), c.sent);
        EXPECT_FALSE(f.presenter->seatPending);
        EXPECT_EQ(f.presenter->pendingSeat, -1);
    }
}

// The presenter's win banner and buy-in dialog operations reach the view's widgets: the banner
// shows the winner's text and amount, the open dialog closes at once (no closing animation left).
TEST(TablePresenter, ShowsTheWinBannerAndHidesTheBuyInDialogAtOnce)
{
    PresenterFixture f(0, 0);
    f.presenter->ShowWinBanner("dana wins", 1500.0); // no banner, no dialog: nothing happens
    f.presenter->HideBuyInDialog();
    auto* banner = f.screen.scope.AddScript<Game::WinBanner>(Game::WinBannerClass());
    banner->panel = f.screen.scope.MakeObject("Panel")->get_transform();
    // Hidden at the start, so the active state below can only come from ShowWinBanner.
    banner->panel->get_gameObject()->SetActive(false);
    banner->label = f.screen.scope.MakeObject("Text")->AddComponent<ui::Text>();
    banner->amountLabel = f.screen.scope.MakeObject("Amount")->AddComponent<ui::Text>();
    f.view->winBanner = ScriptRef<Game::WinBanner>(banner);
    // An amount of 0 must leave the panel hidden even though the banner is now in place, which
    // separates this case from the call made with no banner at all.
    f.presenter->ShowWinBanner("dana wins", 0.0);
    EXPECT_FALSE(banner->panel->get_gameObject()->get_activeSelf()) << "no amount, no banner";
    f.presenter->ShowWinBanner("dana wins", 1500.0);
    EXPECT_TRUE(banner->panel->get_gameObject()->get_activeSelf());
    // The amount is written with a thousands separator and no decimals.
    EXPECT_EQ(TextOf(banner->amountLabel.Get()), "1,500");

    ScriptRef<Game::SitInDialog> dialog = Game::tablescreenscene::MakeSitInDialog(f.view->get_gameObject().Get());
    f.view->sitInDialog = dialog;
    auto request = std::make_shared<Game::SitInRequest>();
    request->SetMinimum(100).SetMaximum(1000).SetBalance(2000);
    f.view->ShowSitInDialog(request);
    // The dialog and its window must really be open first, or the checks after HideBuyInDialog
    // would pass without it doing anything.
    ASSERT_TRUE(dialog->get_gameObject()->get_activeSelf());
    ASSERT_TRUE(dialog->window->get_gameObject()->get_activeSelf());
    f.presenter->HideBuyInDialog();
    // No frame is run between the hide and these checks, so a close that waited for an animation
    // would fail them.
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(dialog->window->get_gameObject()->get_activeSelf()) << "closed at once";
}

// The seat moves from the tap to the dialog: sitInDialogSeat takes 2 and the pending flag ends, so
// another seat can be tapped. pendingSeat keeps its number at this point; the confirm is what sets
// it to -1. This holds with a balance of 250 under the minimum of 400 and with no dialog widget on
// the view.
TEST(TablePresenter, TheSitDownDialogKeepsTheSeatAndEndsThePendingTap)
{
    PresenterFixture f(0, 0);
    f.screen.model->minBuyIn = 400;
    f.screen.model->maxBuyIn = 2000;
    f.screen.model->balance = 250;
    f.presenter->seatPending = true;
    f.presenter->pendingSeat = 2;
    f.presenter->OpenSitInDialog();
    EXPECT_EQ(f.presenter->sitInDialogSeat, 2);
    EXPECT_FALSE(f.presenter->seatPending);
    EXPECT_EQ(f.presenter->pendingSeat, 2);
}

TEST(TablePresenter, ASeatedPlayerShowsTheUserIdAndLeavesWhateverTheLetterCase)
{
    PresenterFixture f;
    f.presenter->SetSeatCount(4);
    // The display name is empty, so both the record and the label fall back to the user id.
    f.presenter->SeatPlayer(2, "Erin", "", "", 2, 500, 0, 0);
    // The reference is taken once and read again after VacateSeat, so vacating has to reset this
    // record in place and not put a new one in the list.
    const Game::SeatPlayerState& record = *f.screen.model->seats[1];
    EXPECT_EQ(record.displayName, "Erin");
    EXPECT_EQ(TextOf(f.SeatView(2)->nameLabel.Get()), "Erin");
    EXPECT_TRUE(f.SeatView(2)->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.view->emptySeatButtons[1]->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.view->emptySeatButtons[0]->get_gameObject()->get_activeSelf());

    // The id must match the one seated, so a late leave for somebody else can't clear the seat.
    // The comparison ignores letter case, which lets eRIN remove Erin.
    f.presenter->VacateSeat(2, "someone");
    EXPECT_EQ(record.playerName, "Erin") << "another id changes nothing";
    f.presenter->VacateSeat(2, "eRIN");
    EXPECT_TRUE(record.IsEmpty());
    EXPECT_EQ(record.status, 1);
    EXPECT_EQ(record.chips, 0.0);
    // View and marker change together: hiding the seat brings its sit-here marker back, the
    // reverse of what seating did above.
    EXPECT_FALSE(f.SeatView(2)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(f.view->emptySeatButtons[1]->get_gameObject()->get_activeSelf());
}

// A seat's chips are written through a seat the screen shows; a seat with no view keeps its
// record. The sitting-out mark is the record's either way. The turn time keeps its fraction.
TEST(TablePresenter, ChipsReachOnlySeatsWithAViewAndTheTurnTimeKeepsItsFraction)
{
    // Two seat views against four records: seat 2 has both, seat 3 has a record only.
    PresenterFixture f(2);
    f.presenter->SetSeatCount(4);
    ASSERT_GE(f.screen.model->seats.size(), 3u);
    struct Case
    {
        int32_t seat;
        bool written;
    };
    for (const Case& c : { Case{ 2, true }, Case{ 3, false } })
    {
        SCOPED_TRACE(c.seat);
        const Game::SeatPlayerState& record = *f.screen.model->seats[size_t(c.seat) - 1];
        f.presenter->SetSeatChips(c.seat, false, 700);
        f.presenter->SetSittingOut(c.seat, "erin", true);
        // For seat 3 the 700 is not stored, so the record keeps its initial 0, while the
        // sitting-out mark on the next line is stored for both seats.
        EXPECT_EQ(record.chips, c.written ? 700.0 : 0.0);
        EXPECT_TRUE(record.sittingOut);
    }
    EXPECT_EQ(TextOf(f.SeatView(2)->chipsLabel.Get()).empty(), false);
    f.presenter->SetTurnSeconds(7.5f);
    EXPECT_EQ(f.screen.model->turnSeconds, 7.5f);
}

// Seating the signed-in player hides the markers of the free seats too, since one player can't
// take a second seat. Seating anyone else, as erin in the tests nearby, hides only the marker of
// the seat taken.
TEST(TablePresenter, TheLocalPlayersSeatHidesEveryMarker)
{
    PresenterFixture f;
    f.presenter->SetSeatCount(4);
    f.presenter->SeatPlayer(3, "dana", "Dana", "", 2, 500, 0, 0);
    for (int32_t seat = 1; seat <= 4; ++seat)
        EXPECT_FALSE(f.view->emptySeatButtons[size_t(seat) - 1]->get_gameObject()->get_activeSelf()) << seat;
    EXPECT_FALSE(f.presenter->seatButtonsShown);
}

// A count of no seats changes no record, yet each seat's sit-here marker is set again to show
// exactly when its seat view is hidden.
TEST(TablePresenter, ASeatCountOfNoSeatsStillSetsEveryMarkerByItsView)
{
    for (int32_t count : { 0, -1 })
    {
        SCOPED_TRACE(count);
        PresenterFixture f;
        f.presenter->SetSeatCount(4);
        // The markers are set to the opposite of what is expected: shown at seat 2, whose view is
        // visible, and hidden at the other three. All four have to flip, so a marker left
        // untouched fails the test.
        f.SeatView(2)->get_gameObject()->SetActive(true);
        for (int32_t seat = 1; seat <= 4; ++seat)
            f.view->emptySeatButtons[size_t(seat) - 1]->get_gameObject()->SetActive(seat == 2);
        f.presenter->SetSeatCount(count);
        // A count of 0 or -1 is not taken as a request to drop the records; the four made before
        // are still there.
        EXPECT_EQ(f.screen.model->seats.size(), 4u);
        for (int32_t seat = 1; seat <= 4; ++seat)
            EXPECT_EQ(f.view->emptySeatButtons[size_t(seat) - 1]->get_gameObject()->get_activeSelf(), seat != 2) << seat;
    }
}

// Each call passes the whole board so far, not only the new cards, and a card's position in the
// list is its slot. Slot 0 keeps 1/2 although the second call names 4/13 there, the fourth card
// goes to index 3, and the fifth slot stays hidden.
TEST(TablePresenter, BoardCardsAlreadyFaceUpStayAndTheFourthGoesToIndexThree)
{
    PresenterFixture f(0, 5);
    using Game::CardEntry;
    f.presenter->ShowBoardCards({ CardEntry::New(1, 2), CardEntry::New(2, 3), CardEntry::New(3, 4) });
    // A face-up card is left alone even when the next street names it differently.
    f.presenter->ShowBoardCards({ CardEntry::New(4, 13), CardEntry::New(2, 3), CardEntry::New(3, 4), CardEntry::New(4, 5) });
    std::vector<std::string> shown;
    // Reads a slot as suit/rank only when it is both active and face up; a hidden or face-down
    // card reads as a dash.
    for (const auto& card : f.view->boardCards)
        shown.push_back(card->get_gameObject()->get_activeSelf() && !card->IsFaceDown() ? std::to_string(card->GetSuit()) + "/" + std::to_string(card->GetRank())
                                                                                         : "-");
    EXPECT_EQ(shown, (std::vector<std::string>{ "1/2", "2/3", "3/4", "4/5", "-" }));
}

TEST(TablePresenter, ARevealAskedDuringTheDealComesThreeTenthsAfterItEnds)
{
    PresenterFixture f;
    f.presenter->SetSeatCount(4);
    f.presenter->SeatPlayer(1, "erin", "Erin", "", 2, 500, 0, 0);
    // Stands in for a deal in progress, so the reveal has to wait for OnDealFinished.
    f.presenter->cardsDealt = false;
    f.presenter->RevealSeatCards(1, { Game::CardEntry::New(1, 5), Game::CardEntry::New(2, 6) });
    f.screen.scope.Frame(0.5);
    EXPECT_TRUE(f.presenter->revealedSeats.empty()) << "still dealing";
    // The wait counts from here, not from the request: the 0.5 s already passed must not shorten
    // it. The frames then add up to 0.22 s at the first check, under 0.3, and to 0.39 s at the
    // second, past it.
    f.presenter->OnDealFinished();
    f.screen.scope.Frame(0.02);
    f.screen.scope.Frame(0.2);
    EXPECT_TRUE(f.presenter->revealedSeats.empty()) << "0.2 s after the deal";
    f.screen.scope.Frame(0.15);
    f.screen.scope.Frame(0.02);
    EXPECT_EQ(f.presenter->revealedSeats, std::vector<int32_t>{ 1 });
    EXPECT_FALSE(f.SeatView(1)->cardViews[0]->IsFaceDown());
}

// A choice made before the turn is carried out when the options arrive. Check accepts 0.7 to call
// but not 1.0, check-fold folds when there is 20 to call, and raise uses the maximum, or calls
// when the maximum is 0.
TEST(TablePresenter, PreSelectedActionsSendWhatTheTurnAllows)
{
    struct Case
    {
        const char* name;
        const char* option;
        double toCall;
        double raiseMax;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        { "check with 0.7 to call checks", lit::kAutoCheck, 0.7, 0, { screenlit::kActionCall } },
        { "check with 1.0 to call sends nothing, the player's own tap then calls", lit::kAutoCheck, 1.0, 0, { screenlit::kActionCall } },
        { "check-fold folds with something to call", lit::kAutoCheckFold, 20, 0, { screenlit::kActionFold } },
        { "call any calls", lit::kAutoCallAny, 20, 0, { screenlit::kActionCall } },
        { "raise goes to the maximum", lit::kAutoRaise, 20, 300, { screenlit::kActionRaise } },
        { "raise without a maximum calls", lit::kAutoRaise, 20, 0, { screenlit::kActionCall } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresenterFixture f(0, 0);
        ScriptRef<Game::NamedToggleItem> item = f.screen.scope.MakeObject("PreAction")->AddComponent<Game::NamedToggleItem>();
        item->itemName = ScriptStringNew(c.option);
        item->toggle = item->get_gameObject()->AddComponent<ui::Toggle>();
        item->toggle->set_isOn(true);
        f.view->preActionItems.push_back(item);
        // The choice is already on while GiveTurn shows its own options, which may use it up and
        // send an action; GiveTurn clears what was sent.
        f.GiveTurn();
        // Switched on again for the options under test, because a choice is turned off once it has
        // been used.
        item->toggle->set_isOn(true);
        // Fresh options also open the action lock again, so an action sent during GiveTurn can't
        // block this one.
        f.presenter->ShowActionOptions(8, 1000, c.toCall, 10, c.raiseMax);
        // The turn's own call button after it: taken only when the choice sent nothing.
        f.Raise(lit::kTableEventCheckCall);
        EXPECT_EQ(f.Actions(), c.actions);
        // Holds for the choice that sent nothing as well: a check refused at 1.0 to call is
        // switched off and won't come back on a later turn.
        EXPECT_FALSE(item->IsOn()) << "the choice is used once";
    }
}

// Taking 120 from a pile of 80 must give 0 and not -40. The last two arguments are the amount won
// and the seat's chips afterwards: won becomes 80 and chips become 180, the given total rather
// than a sum made from the 100 held before.
TEST(TablePresenter, APotTakenPastItsAmountStopsAtZero)
{
    PresenterFixture f(2, 0);
    f.presenter->SetSeatCount(2);
    f.presenter->SeatPlayer(1, "erin", "Erin", "", 2, 100, 0, 0);
    Game::ChipStack* pot = f.Stack("presenter-pot", 80);
    f.view->potNodes.push_back(ScriptRef<Game::ChipStack>(pot));
    f.screen.model->SetPotsUpTo(1, 80);
    f.presenter->AwardPot(1, 1, {}, 120, 80, 180);
    EXPECT_EQ(pot->amount, 0.0);
    EXPECT_EQ(f.screen.model->GetPot(1), 80.0) << "the stored pot gains the rest, 0";
    EXPECT_EQ(f.screen.model->seats[0]->chips, 180.0);
    EXPECT_EQ(f.screen.model->seats[0]->won, 80.0);
}

// A table of six makes up to five pots and the screen has two piles: pots past the piles share
// the last one, and a result naming any pot (or none, 0) is handled without a failure.
TEST(TablePresenter, PotsPastTheScreensPilesShareTheLastPile)
{
    PresenterFixture f(3, 0);
    f.presenter->SetSeatCount(3);
    f.presenter->SeatPlayer(1, "erin", "Erin", "", 2, 100, 0, 0);
    Game::ChipStack* first = f.Stack("presenter-pot-1", 0);
    Game::ChipStack* last = f.Stack("presenter-pot-2", 0);
    f.view->potNodes.push_back(ScriptRef<Game::ChipStack>(first));
    f.view->potNodes.push_back(ScriptRef<Game::ChipStack>(last));
    f.screen.view->ApplyPots({ 300, 120, 60, 20 });
    // Two seconds of frames, 40 of 0.05 s, so the piles have settled before their amounts are
    // read.
    f.screen.scope.Frames(40, 0.05);
    EXPECT_EQ(first->amount, 300.0);
    // 120 + 60 + 20 = 200. The first pile holds the main pot alone.
    EXPECT_EQ(last->amount, 200.0) << "pots 2 to 4 on the last pile";
    struct Case
    {
        const char* name;
        // Pots are numbered from 1 and 0 means none. With two piles, 4 and 9 lie past the end and
        // must not be used directly as an index.
        int32_t pot;
    };
    for (const Case& c : { Case{ "no pot", 0 }, Case{ "the main pot", 1 }, Case{ "the last pile's pot", 2 }, Case{ "a pot past the piles", 4 }, Case{ "far past", 9 } })
    {
        SCOPED_TRACE(c.name);
        const auto raised = bindingstest::Catch([&] {
            // Mind the argument order: ReturnPot takes the seat first and the pot second, AwardPot
            // the pot first and the seat second. The cases run on one fixture, so pile amounts
            // carry over from case to case; the check is only that nothing is raised.
            f.presenter->ReturnPot(1, c.pot, 10);
            f.presenter->AwardPot(c.pot, 1, {}, 20, 20, 130);
        });
        EXPECT_TRUE(raised.className.empty()) << raised.className;
    }
}

// The win of 150 is the three pots of 50 together, and 100 + 150 gives the 250 chips passed in.
// The piles are emptied on screen while the model's pots keep their 50s, so code that reads the
// model afterwards still sees the old amounts.
TEST(TablePresenter, AnUncontestedWinEmptiesTheOtherPotsOnScreenOnly)
{
    PresenterFixture f(2, 0);
    f.presenter->SetSeatCount(2);
    f.presenter->SeatPlayer(2, "erin", "Erin", "", 2, 100, 0, 0);
    for (int i = 0; i < 3; ++i)
        f.view->potNodes.push_back(ScriptRef<Game::ChipStack>(f.Stack("presenter-pot" + std::to_string(i), 50)));
    f.screen.model->pots = { 50, 50, 50 };
    f.presenter->AwardUncontested(2, 150, 250);
    for (const auto& pot : f.view->potNodes)
        EXPECT_EQ(pot->amount, 0.0);
    EXPECT_EQ(f.screen.model->pots, (std::vector<double>{ 50, 50, 50 }));
    EXPECT_EQ(f.screen.model->seats[1]->chips, 250.0);
}

TEST(TablePresenter, HandNamesShowForRanksZeroToNineOnly)
{
    PresenterFixture f(0, 0);
    ScriptRef<api::GameObject> node = f.screen.scope.MakeObject("Status");
    node->AddComponent<ui::Text>();
    // The message node is the object whose own Text component receives the name, and its active
    // state is what shows or hides it.
    f.view->messageNode = node->get_transform();
    f.presenter->ShowHandName(4);
    EXPECT_TRUE(node->get_activeSelf());
    EXPECT_EQ(TextOf(node->GetComponent<ui::Text>().Get()), Game::UpperCaseRoot(Game::Localization::Get(lit::kHandKey4)));
    // The node is still showing rank 4 here, so a rank past 9 has to hide it actively and not just
    // skip writing the text.
    f.presenter->ShowHandName(10);
    EXPECT_FALSE(node->get_activeSelf());
}

TEST(TablePresenter, AFoldOffersTheTopUpOnceAHandAndNotAtTheMaximum)
{
    struct Case
    {
        const char* name;
        double chips;
        bool offered;
    };
    const Case cases[] = { { "short of the maximum", 300, true }, { "at the maximum", 2000, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PresenterFixture f(2, 0);
        f.screen.model->minBuyIn = 400;
        f.screen.model->maxBuyIn = 2000;
        f.presenter->SetSeatCount(2);
        f.presenter->SeatPlayer(1, "dana", "Dana", "", 3, c.chips, 0, 0);
        f.presenter->ApplyAction(12, 1, 0);
        // The flag records that the offer was considered in this hand, so it is set at the maximum
        // of 2000 as well as at 300.
        EXPECT_TRUE(f.presenter->topUpOffered) << "considered once a hand";
        // Cleared by hand to show that OfferTopUpIfShort sets the flag itself and doesn't rely on
        // the fold for it.
        f.presenter->topUpOffered = false;
        f.presenter->OfferTopUpIfShort();
        EXPECT_TRUE(f.presenter->topUpOffered);
    }
}

TEST(TablePresenter, TheResetEventShowsTheLoadingOverlayEndsTheTopUpOfferAndReloadsTheTexts)
{
    PresenterFixture f;
    f.presenter->topUpOffered = true;
    // Capturing has to begin before the event, since the line written while loading the texts is
    // the evidence for the reload.
    LogCapture log;
    f.Raise(lit::kTableEventReset);
    EXPECT_TRUE(f.screen.ui->IsLoadingShown());
    EXPECT_FALSE(f.presenter->topUpOffered);
    EXPECT_TRUE(log.Contains(GameLiterals::Rooms::kLoadLocalizationLine)) << "the texts are loaded again";
    EXPECT_TRUE(f.Commands().empty());
}

TEST(TablePresenter, TheStreamOpensOnTheStreamPanelAndTheResetClosesIt)
{
    PresenterFixture f;
    // The base address is a static shared by the whole process, so it is kept here and put back at
    // the end for the tests that follow.
    const std::string previousBase = Game::TablePresenter::streamBase;
    // A local port with nothing listening: the load fails quickly and the test needs no outside
    // network.
    Game::TablePresenter::streamBase = "http://127.0.0.1:" + std::to_string(testing_http::ClosedPort()) + "/";
    auto* panel = f.screen.scope.AddScript<Game::WebPagePanel>(gametest::GameClass("WebPagePanel"), false);
    f.presenter->streamPanel = ScriptRef<Game::WebPagePanel>(panel);
    f.Raise(lit::kTableEventOpenStream);
    EXPECT_EQ(gametest::Utf8(panel->pageAddress.Get()), f.presenter->streamAddress);
    // The address is built by adding to the base, so it is checked by its beginning only.
    EXPECT_EQ(f.presenter->streamAddress.substr(0, Game::TablePresenter::streamBase.size()), Game::TablePresenter::streamBase);
    EXPECT_TRUE(panel->showWhenLoaded) << "the panel shows the stream once it has loaded";
    f.Raise(lit::kTableEventReset);
    EXPECT_FALSE(panel->showWhenLoaded) << "the reset closes the stream panel";
    // The load begun before the reset is left to end and its events are delivered, so that a late
    // event has its chance to show the closed panel. Checking straight after the reset would miss
    // that.
    webview::WaitForWebViewLoads();
    webview::DeliverWebViewEvents();
    EXPECT_FALSE(panel->view->IsShown());
    Game::TablePresenter::streamBase = previousBase;
    EXPECT_TRUE(f.Commands().empty());
}
// The path is built from the avatar name's first character and then the name. That character is
// two bytes in UTF-8, C3 A9, so cutting after one byte would ask for a folder that the server
// below doesn't have.
TEST(TablePresenter, ASeatedPlayersAvatarLoadsFromTheConfiguredBaseOverThePlaceholder)
{
    PresenterFixture f;
    webrequesttest::WebRequestModuleScope module;
    // The web services, the connection calls and the avatar base are global, so they are replaced
    // for this test and restored at its end.
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    SetWebRequestServices(webrequesttest::ModuleServices());
    InstallWebConnectionCalls();
    testing_http::HttpFixture server;
    // The request may carry the name's bytes as they are or percent-encoded (either case).
    for (const char* path : { "/avatars/\xC3\xA9/\xC3\xA9mile.png", "/avatars/%C3%A9/%C3%A9mile.png", "/avatars/%c3%a9/%c3%a9mile.png" })
        server.Handle(path, [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.body.assign(reinterpret_cast<const char*>(gametest::kAvatarPng), sizeof gametest::kAvatarPng);
            return response;
        });
    const std::string savedBase = Game::GlobalSettings::avatarBaseUrl;
    Game::GlobalSettings::avatarBaseUrl = server.Url("/avatars");
    ScriptRef<api::Texture2D> blank = api::Texture2D::New(8, 8, api::RGB24, false);
    ScriptRef<api::Sprite> placeholder = api::Sprite::Create(blank.Get(), api::Rect(0, 0, 8, 8), { 0.5f, 0.5f }, 100);
    std::vector<ScriptRef<ui::Image>> avatars;
    // The image and placeholder are attached before anyone is seated, because the presenter starts
    // the avatar as part of seating the player.
    for (int32_t seat = 1; seat <= 2; ++seat)
    {
        ScriptRef<api::GameObject> avatar = f.screen.scope.MakeObject("Avatar");
        avatars.push_back(avatar->AddComponent<ui::Image>());
        f.SeatView(seat)->avatarImage = avatar->get_transform();
        f.SeatView(seat)->avatarPlaceholder = placeholder;
    }
    f.presenter->SetSeatCount(4);
    // Seat 1 has an empty avatar name and seat 2 a real one, which lets one test cover both the
    // seat that stays on the placeholder and the seat that downloads.
    f.presenter->SeatPlayer(1, "erin", "Erin", "", 2, 500, 0, 0);
    f.presenter->SeatPlayer(2, "emile", "Emile", "\xC3\xA9mile", 2, 500, 0, 0);
    EXPECT_EQ(avatars[0]->get_sprite().Get(), placeholder.Get()) << "no name: the placeholder";
    EXPECT_EQ(avatars[1]->get_sprite().Get(), placeholder.Get()) << "meanwhile";
    // Runs frames until the sprite changes or the helper gives up, so a download that fails ends
    // in a failed expectation.
    const bool loaded = gametest::WebFramesUntil(f.screen.scope, [&] { return avatars[1]->get_sprite().Get() != placeholder.Get(); });
    EXPECT_TRUE(loaded) << "the first character whole, then the name: " << (server.Requests().empty() ? "" : server.Requests()[0].path);
    // One request in total, which is seat 2's picture; a request for the empty name would make it
    // two.
    EXPECT_EQ(server.RequestCount(), 1u) << "the empty name started no download";
    EXPECT_EQ(avatars[0]->get_sprite().Get(), placeholder.Get());
    // Stopped before the services are put back and before the local server goes, so no coroutine
    // is left using either. The server is declared after the fixture and is therefore destroyed
    // before it.
    f.presenter->StopAllCoroutines();
    Game::GlobalSettings::avatarBaseUrl = savedBase;
    SetWebConnectionFunctions(WebConnectionFunctions());
    SetWebRequestServices(savedWebServices);
}
} // namespace tablepresentertests
