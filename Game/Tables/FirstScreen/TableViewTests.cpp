// The first table's view and card dealer: the action bar's labels and raise panel, the
// pre-actions, the seat and pot lookups, the hand-strength meter and the seat stickers; the dealer's round order and timing, and a two-phase
// deal that stops with an error no longer blocking the next one.
#include "Game/Tables/FirstScreen/CardDealer.h"
#include "Game/Tables/FirstScreen/TableView.h"

#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Tables/Shared/LayoutPresetSwitcher.h"
#include "Game/Tables/Shared/StickerPanel.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/Helpers/TextHelpers.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ServerClient/Data/TypedObject.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace tableviewtests
{
using tablescreentest::TableScreen;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableScreen;

// Expected labels go through the localization lookup and upper-casing, so the assertions name a
// text key and never spell out the wording shown to players.
std::string Upper(const char* key)
{
    return Game::UpperCaseRoot(Game::Localization::Get(key));
}

// A table view on the hub's own object, with a 52-card deck and the requested number of seats,
// each with a chip anchor and two hidden card slots. Pass 0 when a test needs no seats. The fields
// a test works on, such as buttons, panels and labels, stay unset until it fills them.
struct ViewFixture
{
    // Declared first, so it is destroyed last: the objects in the loose list and the raw view
    // pointer depend on the scene it holds.
    TableScreen screen{ false };
    Game::TableView* view = nullptr;
    std::vector<ScriptRef<api::GameObject>> loose; // objects not the scope's, gone before it

    explicit ViewFixture(int seats = 4)
    {
        ScriptRef<api::GameObject> context = screen.hub->get_gameObject();
        view = context->AddComponent<Game::TableView>().Get();
        // A deck without pictures: the views take each card's suit and rank from it.
        ScriptRef<Game::CardSet> deck = context->AddComponent<Game::CardSet>();
        deck->Construct();
        deck->entries = ScriptArrayNew(Game::CardEntryClass(), 52);
        // The index packs suit and rank into 0..51: suit 1 rank 1 gives 13 + 1 - 14 = 0, and suit
        // 4 rank 13 gives 52 + 13 - 14 = 51. The slots are raw pointers, so Detach hands the new
        // entry's reference over to the array.
        for (int32_t suit = 1; suit <= 4; ++suit)
            for (int32_t rank = 1; rank <= 13; ++rank)
                deck->entries->At<ScriptObject*>(size_t(suit * 13 + rank - 14)) = Game::CardEntry::New(suit, rank).Detach();
        for (int i = 0; i < seats; ++i)
        {
            auto* seat = screen.scope.AddScript<Game::PlayerSeatView>(Game::PlayerSeatViewClass());
            seat->chipAnchor = screen.scope.MakeObject("Anchor")->get_transform();
            // Anchors stand 100 apart so that no two seats share a place: four seats get x = -150,
            // -50, 50 and 150.
            seat->chipAnchor->set_position(api::Vector3(float(i * 100 - 150), -200.0f, 0.0f));
            for (int slot = 0; slot < 2; ++slot)
            {
                ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew("Card").Get());
                // The card objects are made directly and not through the scope, so this list is
                // what lets the destructor find them.
                loose.push_back(go);
                go->AddComponent<api::UI::Image>();
                ScriptRef<Game::CardView> card = go->AddComponent<Game::CardView>();
                card->image = go->GetComponent<api::UI::Image>();
                card->cardSet = deck;
                // A slot starts inactive, which Slots reports as an empty string; a card that
                // lands later therefore shows up as a change.
                go->SetActive(false);
                seat->cardViews.push_back(card);
            }
            view->seatViews.push_back(ScriptRef<Game::PlayerSeatView>(seat));
        }
    }
    // The body runs before the members are destroyed, so the cards go while the screen still
    // exists. A test may already have destroyed one, hence the check for life first.
    ~ViewFixture()
    {
        for (const auto& go : loose)
            if (Game::IsAlive(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }
    // A copy would share the card objects in the list, and whichever fixture ended first would
    // destroy them under the other.
    ViewFixture(const ViewFixture&) = delete;
    ViewFixture& operator=(const ViewFixture&) = delete;

    // A button with the label child the action bar writes.
    ScriptRef<api::Component> Button(const char* name)
    {
        // The label child must carry this exact name, because LabelOf finds it by name. Its
        // starting text "old" lets a test tell a label that was left alone from one that was
        // written.
        ScriptRef<api::GameObject> button = screen.scope.MakeObject(name);
        ScriptRef<api::GameObject> label = screen.scope.MakeObject(lit::kChildButtonLabel);
        label->AddComponent<ui::Text>()->set_text(ScriptStringNew("old").Get());
        label->get_transform()->SetParent(button->get_transform().Get(), false);
        return button->get_transform();
    }
    static std::string LabelOf(api::Component* button)
    {
        // Nothing in this chain is checked for null, so pass a button made by Button or one with
        // the same labelled child.
        return scriptapitest::Utf8(button->get_transform()->Find(ScriptStringNew(lit::kChildButtonLabel).Get())->GetComponent<ui::Text>()->get_text());
    }
    // The seat's slots: "" for a hidden slot, else the face's rank.
    std::vector<std::string> Slots(int seat) const
    {
        // The seat number counts from 1 and is not range-checked. A slot counts as empty when its
        // object is inactive or when the card is face down, so a rank appears once the face can be
        // seen.
        std::vector<std::string> out;
        for (const auto& card : view->seatViews[size_t(seat) - 1]->cardViews)
            out.push_back(!card->get_gameObject()->get_activeSelf() || card->GetHidden() ? "" : std::to_string(card->GetRank()));
        return out;
    }
};

TEST(TableView, TheActionBarShowsTheLabelsAndTheRaisePanelForEachOptionType)
{
    // One row per situation. The second label is compared even when its button is hidden, so "old"
    // there means that the action bar did not write it.
    struct Case
    {
        const char* name;
        int32_t type;
        double toCall, minRaise, maxRaise;
        std::string first;
        bool secondShown;
        std::string second;
        bool raiseSetUp;
    };
    // The amount follows the word after the shared separator, and 50 is the toCall value of the
    // rows that use this text.
    const std::string callAmount = Upper(lit::kLocCall) + lit::kTextSeparator + "50";
    // The option type matters as well as the range: type 8 gets 100 to 900 and still hides the
    // second button, while type 7 with the same range shows it but leaves its label alone. Type 9
    // with nothing to call labels the first button as a check. Type 11 ignores its range and
    // leaves the raise panel untouched.
    const Case cases[] = {
        { "check without a raise", 7, 0, 0, 0, Upper(lit::kLocCheck), false, "old", false },
        { "check with a raise range", 7, 0, 100, 900, Upper(lit::kLocCheck), true, "old", true },
        { "call only", 8, 50, 100, 900, callAmount, false, "old", false },
        { "raise, nothing to call", 9, 0, 100, 1000, Upper(lit::kLocCheck), true, Upper(lit::kLocRaise), true },
        { "bet with a call", 10, 50, 100, 1000, callAmount, true, Upper(lit::kLocBet), true },
        { "all in", 11, 50, 100, 1000, Upper(lit::kLocAllIn), false, "old", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture per row brings back the "old" labels and the panel's zero stack and pot,
        // so a row cannot pass on what the row before it wrote.
        ViewFixture f(0);
        f.view->firstActionButton = f.Button("First");
        f.view->secondActionButton = f.Button("Second");
        auto* panel = f.screen.scope.AddScript<Game::RaiseSliderPanel>(Game::RaiseSliderPanelClass(), false);
        panel->amountInput = f.screen.scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        panel->amountSlider = f.screen.scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        f.view->raisePanel = ScriptRef<Game::RaiseSliderPanel>(panel);
        f.view->ShowActionOptions(c.type, 1000, c.toCall, c.minRaise, c.maxRaise, 300);
        EXPECT_EQ(ViewFixture::LabelOf(f.view->firstActionButton.Get()), c.first);
        EXPECT_EQ(f.view->secondActionButton->get_gameObject()->get_activeSelf(), c.secondShown);
        EXPECT_EQ(ViewFixture::LabelOf(f.view->secondActionButton.Get()), c.second);
        // The stack of 1000 and the pot of 300 reach the panel when the raise is set up; otherwise
        // both fields keep their initial 0.
        EXPECT_EQ(panel->stack, c.raiseSetUp ? 1000.0 : 0.0);
        EXPECT_EQ(panel->pot, c.raiseSetUp ? 300.0 : 0.0);
    }
}

TEST(TableView, SeatAndPotLookupsGiveNothingOutsideTheTable)
{
    ViewFixture f(4);
    // Seat n is element n - 1, so with four seats 0 and -1 fall before the array and 5 falls just
    // past it. The lookup answers null instead of raising an error.
    EXPECT_EQ(f.view->GetSeatView(0), nullptr);
    EXPECT_EQ(f.view->GetSeatView(5), nullptr);
    EXPECT_EQ(f.view->GetSeatView(-1), nullptr);
    EXPECT_EQ(f.view->GetSeatView(1), f.view->seatViews[0].Get());
    // The fixture adds no pots, so even the first pot number is out of range.
    EXPECT_EQ(f.view->GetPotNode(1), nullptr);
    LogCapture log;
    // The valid count must log nothing although no seat layout is set. The 0 that follows is
    // refused with the single warning, and the count stays 6.
    f.view->SetSeatCount(6);
    f.view->SetSeatCount(0);
    EXPECT_EQ(f.view->GetSeatCount(), 6);
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST(TableView, TheSeatCountAppliesItsPresetOnEachLiveSeatLayout)
{
    ViewFixture f(0);
    // A switcher whose presets have the given names, each placing one target.
    const auto layout = [&f](std::vector<const char*> names) {
        // The preset array is sized up front and filled slot by slot. The names are what matters
        // here, since the view picks a preset by the seat count written as text.
        auto* switcher = f.screen.scope.AddScript<Game::LayoutPresetSwitcher>(Game::LayoutPresetSwitcherClass());
        switcher->presets = ScriptArrayNew(Game::LayoutSwitchPresetClass(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
        {
            ScriptRef<Game::LayoutSwitchPreset> preset = api::NewScriptObject<Game::LayoutSwitchPreset>();
            preset->name = ScriptStringNew(names[i]);
            switcher->presets->At<ScriptObject*>(i) = preset.Detach();
        }
        return ScriptRef<Game::LayoutPresetSwitcher>(switcher);
    };
    // The two switchers differ on purpose: both know "6", but only A knows "2", so one later call
    // covers both a preset that is found and one that is missing.
    f.view->seatLayoutA = layout({ "6", "2" });
    f.view->seatLayoutC = layout({ "6" });
    // B is not set: it is skipped.
    f.view->SetSeatCount(6);
    EXPECT_EQ(f.view->GetSeatLayoutA()->GetCurrentPreset(), "6");
    EXPECT_EQ(f.view->GetSeatLayoutC()->GetCurrentPreset(), "6");
    LogCapture log;
    // A moves to its preset 2. C has none, so it logs that and stays on 6; a missing preset on one
    // switcher does not undo the change on another.
    f.view->SetSeatCount(2);
    EXPECT_EQ(f.view->GetSeatLayoutA()->GetCurrentPreset(), "2");
    EXPECT_EQ(f.view->GetSeatLayoutC()->GetCurrentPreset(), "6") << "C has no preset 2";
    EXPECT_EQ(log.Count("no preset 2"), 1u);
    // A refused count must not reach the switchers either: the stored count and A's preset both
    // remain at 2.
    f.view->SetSeatCount(0);
    EXPECT_EQ(f.view->GetSeatLayoutA()->GetCurrentPreset(), "2");
    EXPECT_EQ(f.view->GetSeatCount(), 2);
}

// The seat arrays are script fields: a copy of the view's object carries them, a reference to a
// child of the copied object going to the copy's child.
TEST(TableView, TheSeatArraysGoWithACopyOfTheViewsObject)
{
    ViewFixture f(2);
    ::GameObject* go = nullptr;
    // A second view on an object of its own, so that copying it does not copy the fixture's whole
    // hub.
    auto* view = f.screen.scope.AddScript<Game::TableView>(Game::TableViewClass(), true, &go);
    ScriptRef<api::GameObject> root = view->get_gameObject();
    // These seat views belong to the other fixture view and lie outside the object being copied,
    // so the copy must keep pointing at the same ones.
    view->seatViews = f.view->seatViews.ToVector();
    for (int i = 0; i < 2; ++i)
    {
        ScriptRef<api::GameObject> button = f.screen.scope.MakeObject("Empty");
        // Parenting the buttons under the root puts them inside the copied hierarchy, which is the
        // case where references must move to the copy's own children.
        button->get_transform()->SetParent(root->get_transform().Get(), false);
        view->emptySeatButtons.push_back(button->get_transform());
    }
    ScriptRef<api::GameObject> copy(static_cast<api::GameObject*>(api::Object::Instantiate(root.Get()).Get()));
    ASSERT_TRUE(copy);
    Game::TableView* copied = copy->GetComponent<Game::TableView>().Get();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->GetSeatViews().size(), 2u);
    EXPECT_EQ(copied->GetSeatView(2), f.view->GetSeatView(2)) << "outside the copied object: the same view";
    ASSERT_EQ(copied->GetEmptySeatButtons().size(), 2u);
    // Comparing the button's parent with the copy's transform proves that the reference was moved
    // to the new child and does not still point at the original button.
    EXPECT_EQ(copied->GetEmptySeatButton(1)->get_transform()->get_parent().Get(), copy->get_transform().Get());
    // The copy came from Instantiate and not from the scope, so the test removes it itself.
    api::Object::DestroyImmediate(copy.Get());
}

TEST(SeatPlayerState, TheSeatsObjectsAreTheViewsElementsAndOutsideThemTheIndexError)
{
    ViewFixture f(2);
    for (int i = 0; i < 2; ++i)
        f.view->emptySeatButtons.push_back(f.screen.scope.MakeObject("Empty")->get_transform());
    // The seat state holds just a number here and finds its objects through the hub passed to each
    // call, which carries the fixture's view.
    Game::SeatPlayerState seat;
    seat.seatNumber = 1;
    EXPECT_EQ(seat.GetSeatView(f.screen.hub), f.view->seatViews[0].Get());
    EXPECT_EQ(seat.GetEmptySeatButton(f.screen.hub), f.view->emptySeatButtons[0].Get());
    // Hiding the empty-seat button must leave the seat view of the same number visible.
    seat.SetEmptySeatButtonShown(f.screen.hub, false);
    EXPECT_FALSE(seat.IsEmptySeatButtonShown(f.screen.hub));
    EXPECT_TRUE(seat.IsSeatViewShown(f.screen.hub));
    struct Case
    {
        int32_t seatNumber;
        bool withContext;
        const char* error;
    };
    // Unlike the view's own lookup, which returns null, the seat state raises a script error: with
    // two seats, 0 and 3 are both out of range. Seat 1 is valid, so its error comes from the
    // missing context alone.
    for (const Case& c : { Case{ 0, true, "System.IndexOutOfRangeException" }, Case{ 3, true, "System.IndexOutOfRangeException" },
                           Case{ 1, false, "System.NullReferenceException" } })
    {
        SCOPED_TRACE(c.seatNumber);
        seat.seatNumber = c.seatNumber;
        EXPECT_EQ(bindingstest::Catch([&] { seat.GetSeatView(c.withContext ? f.screen.hub : nullptr); }).className, c.error);
    }
}

TEST(TableView, PreActionsOfferAllInWhenTheCallTakesTheStack)
{
    ViewFixture f(0);
    // The indexes used below are 0 check, 1 call, 2 fold and 3 any. Each node gets its own text
    // component, where the view writes the label.
    ScriptRef<api::Component> nodes[4];
    const char* names[4] = { "Check", "Call", "Fold", "Any" };
    for (int i = 0; i < 4; ++i)
    {
        ScriptRef<api::GameObject> node = f.screen.scope.MakeObject(names[i]);
        node->AddComponent<ui::Text>();
        nodes[i] = node->get_transform();
    }
    f.view->preActionCheck = nodes[0]->get_gameObject()->AddComponent<Game::NamedToggleItem>();
    f.view->preActionCall = nodes[1]->get_gameObject()->AddComponent<Game::NamedToggleItem>();
    f.view->preActionFold = nodes[2];
    f.view->preActionAny = nodes[3];
    auto text = [&](int i) { return scriptapitest::Utf8(nodes[i]->GetComponent<ui::Text>()->get_text()); };
    // Calling 500 with a stack of 400 takes everything, so check and call are both hidden and the
    // last choice becomes all in. Its amount is the 500 to call, not the 400 held.
    f.view->ShowPreActions(false, 500, 400);
    EXPECT_FALSE(nodes[0]->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(nodes[1]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(text(3), Upper(lit::kLocAllIn) + lit::kTextSeparator + "500");
    EXPECT_EQ(text(2), Upper(lit::kLocFold));
    // The same nodes are reused, so the check hidden by the first call has to come back. With
    // nothing to pay, call stays hidden and fold turns into check or fold.
    f.view->ShowPreActions(false, 0, 400);
    EXPECT_TRUE(nodes[0]->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(nodes[1]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(text(2), Upper(lit::kLocCheckFold));
    // Showing the choices selects none of them, and no selection gives an empty command.
    EXPECT_EQ(f.view->GetSelectedPreActionCommand(), "");
}

// ---- The dealer ----

struct DealerFixture : ViewFixture
{
    Game::CardDealer* dealer = nullptr;
    GameKits::SpawnPool* pool = nullptr;

    // The base fixture supplies its default four seats. The pool is registered under the same name
    // that the dealer holds in poolName, so change both together.
    DealerFixture()
    {
        dealer = screen.scope.AddScript<Game::CardDealer>(Game::CardDealerClass());
        dealer->dealPoint = screen.scope.MakeObject("DealPoint")->get_transform();
        dealer->cardPrefab = screen.scope.MakeObject("FlyingCard");
        dealer->cardPrefab->SetActive(false);
        dealer->poolName = ScriptStringNew("TableCards");
        pool = GameKits::PoolRegistry::Create(screen.scope.MakeObject("Pool").Get(), "TableCards");
    }
    // This runs before the base destructor, so the pool leaves the registry while its object still
    // exists, and the next fixture can register the name again.
    ~DealerFixture() { GameKits::PoolRegistry::Remove(pool); }
    DealerFixture(const DealerFixture&) = delete;
    DealerFixture& operator=(const DealerFixture&) = delete;
};

ScriptRef<Game::CardEntry> Card(int32_t rank)
{
    // The suit is fixed because Slots reports ranks alone; tests give the cards of one deal
    // different ranks to tell them apart.
    return Game::CardEntry::New(1, rank);
}

TEST(CardDealer, RoundsDealEachSeatInTurnWithTheirPausesAndThenCallDone)
{
    DealerFixture f;
    // Each row is a seat with its cards, but dealing goes by round: the first card of seats 1 and
    // 4, then the second card of both. That gives ranks 2, 4, 3, 5 and not 2, 3, 4, 5.
    auto table = std::make_shared<Game::RoundTable>();
    table->push_back({ 1, std::vector<ScriptRef<Game::CardEntry>>{ Card(2), Card(3) } });
    table->push_back({ 4, std::vector<ScriptRef<Game::CardEntry>>{ Card(4), Card(5) } });
    double doneAt = -1.0;
    double now = 0.0;
    // The callback reads the clock when it runs. The loop advances the clock after the frame, so
    // the time noted may be one 0.002 s step early, well within the 0.02 s tolerance.
    f.dealer->StartDealRounds(table, [&] { doneAt = now; });
    // Each seat's cards in the order they landed.
    std::vector<std::string> landed;
    const int seats[2] = { 1, 4 };
    std::vector<std::string> seen[2] = { f.Slots(1), f.Slots(4) };
    // The 500 steps cap the wait at 1 s, while the deal should finish after about 0.65 s. Steps
    // this short keep landings 0.1 s apart in separate frames, so the order recorded is the real
    // one.
    for (int frame = 0; frame < 500 && doneAt < 0.0; ++frame)
    {
        f.screen.scope.Frame(0.002);
        now += 0.002;
        for (int s = 0; s < 2; ++s)
        {
            const std::vector<std::string> slots = f.Slots(seats[s]);
            // A landing is a slot whose text changed to something non-empty, so a card that stays
            // in place is recorded once.
            for (size_t i = 0; i < slots.size(); ++i)
                if (slots[i] != seen[s][i] && !slots[i].empty())
                    landed.push_back(std::to_string(seats[s]) + ":" + slots[i]);
            seen[s] = slots;
        }
    }
    EXPECT_EQ(landed, (std::vector<std::string>{ "1:2", "4:4", "1:3", "4:5" }));
    // 0.1 s between the seats, 0.05 s after each round, done 0.15 s after the last pause.
    EXPECT_NEAR(doneAt, 0.1 + 0.1 + 0.05 + 0.1 + 0.1 + 0.05 + 0.15, 0.02);
}

TEST(CardDealer, AnEmptyRoundTableEndsWithoutDone)
{
    DealerFixture f;
    bool done = false;
    f.dealer->StartDealRounds(std::make_shared<Game::RoundTable>(), [&] { done = true; });
    // One second is longer than the full two-round deal above takes, so a late callback would
    // still be noticed. Code that waits for the callback must not start an empty deal.
    f.screen.scope.Frames(50, 0.02);
    EXPECT_FALSE(done);
}

TEST(CardDealer, TwoPhasesDealBothSlotsAndRefuseASecondDealWhileRunning)
{
    DealerFixture f;
    // The first table fills slot 1 and the second slot 2, so seat 1 ends with 2 then 4, and seat 3
    // with 3 then 5.
    auto first = std::make_shared<Game::PhaseTable>(Game::PhaseTable{ { 1, Card(2) }, { 3, Card(3) } });
    auto second = std::make_shared<Game::PhaseTable>(Game::PhaseTable{ { 1, Card(4) }, { 3, Card(5) } });
    int done = 0;
    f.dealer->DealTwoPhases({ first, second }, [&] { ++done; });
    // The flag is already set when the call returns, before any frame has run, and that is what
    // makes an immediate second call refusable.
    EXPECT_TRUE(f.dealer->busy);
    {
        LogCapture log;
        // The refused deal logs one entry and drops its callback. Adding 10 instead of 1 would
        // make a wrongly run callback visible in the final count.
        f.dealer->DealTwoPhases({ second, first }, [&] { done += 10; });
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    f.screen.scope.Frames(150, 0.02);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(f.dealer->busy);
    EXPECT_EQ(f.Slots(1), (std::vector<std::string>{ "2", "4" }));
    EXPECT_EQ(f.Slots(3), (std::vector<std::string>{ "3", "5" }));
}

TEST(CardDealer, ATwoPhaseDealThatStopsWithAnErrorLetsTheNextOneRun)
{
    DealerFixture f;
    // Seat 9 is outside the table's four seat views: the first phase stops with the index error.
    auto bad = std::make_shared<Game::PhaseTable>(Game::PhaseTable{ { 9, Card(2) } });
    auto first = std::make_shared<Game::PhaseTable>(Game::PhaseTable{ { 2, Card(6) } });
    auto second = std::make_shared<Game::PhaseTable>(Game::PhaseTable{ { 2, Card(7) } });
    int done = 0;
    {
        LogCapture log;
        // The capture covers the frames too, since the error may surface while the deal is
        // running. The second phase is valid, so only the bad seat can stop this deal.
        f.dealer->DealTwoPhases({ bad, second }, [&] { done += 10; });
        f.screen.scope.Frames(20, 0.02);
    }
    EXPECT_EQ(done, 0);
    // The failed deal never reports done, yet it must clear the flag, or the dealer would refuse
    // every deal after it.
    EXPECT_FALSE(f.dealer->busy);
    f.dealer->DealTwoPhases({ first, second }, [&] { ++done; });
    f.screen.scope.Frames(150, 0.02);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(f.Slots(2), (std::vector<std::string>{ "6", "7" }));
}

TEST(CardDealer, ACardFlownLeftStartsLeaningAndStraightensAsItMoves)
{
    DealerFixture f;
    ScriptRef<api::Transform> card = f.screen.scope.MakeObject("Card")->get_transform();
    ScriptRef<api::Transform> target = f.screen.scope.MakeObject("Target")->get_transform();
    card->set_position(api::Vector3(100.0f, 0.0f, 0.0f));
    target->set_position(api::Vector3(0.0f, 0.0f, 0.0f));
    bool arrived = false;
    // The starting angle is set within this call, as the 90 degrees are read before any frame has
    // run.
    Game::CardDealer::FlyCard(card.Get(), target.Get(), [&] { arrived = true; }, 0.3f);
    EXPECT_NEAR(card->get_eulerAngles().z, 90.0f, 0.01f);
    // 25 frames of 0.02 s make 0.5 s, enough for the 0.3 s flight to finish.
    f.screen.scope.Frames(25, 0.02);
    EXPECT_TRUE(arrived);
    EXPECT_NEAR(card->get_position().x, 0.0f, 0.001f);
    const float z = card->get_eulerAngles().z;
    // A straight card can read as just above 0 or just below 360 degrees, so both ends are
    // accepted.
    EXPECT_TRUE(std::abs(z) < 0.01f || std::abs(z - 360.0f) < 0.01f) << z;
}
} // namespace tableviewtests

namespace tableviewtests
{
// The meter the view forwards to: a caption and a bar whose fill the show starts from 0.
ScriptRef<Game::HandRankView> Meter(ViewFixture& f)
{
    ScriptRef<api::GameObject> node = f.screen.scope.MakeObject("Meter");
    ScriptRef<Game::HandRankView> meter = node->AddComponent<Game::HandRankView>();
    meter->captionLabel = f.screen.scope.MakeObject("Caption")->AddComponent<ui::Text>();
    meter->bar = f.screen.scope.MakeObject("Bar")->AddComponent<ui::Image>();
    return meter;
}
} // namespace tableviewtests

// The full show restarts the bar and writes the caption, the second show only the caption, and
// -999 clears both; without a meter each does nothing.
TEST(TableView, TheHandStrengthShowsFillTheMeterOrOnlyItsCaptionAndMinus999ClearsIt)
{
    using namespace tableviewtests;
    ViewFixture f(0);
    // No meter is set yet, so these two calls pass by simply returning without an error.
    f.view->ShowHandStrength(5, {});
    f.view->SetHandStrength(-999, {});
    ScriptRef<Game::HandRankView> meter = Meter(f);
    f.view->handStrength = meter;
    auto caption = [&] { return scriptapitest::Utf8(meter->captionLabel->get_text()); };
    // A fill other than 0 makes a restart visible: had the caption-only call touched the bar, 0.7
    // would not survive.
    meter->bar->set_fillAmount(0.7f);
    f.view->SetHandStrength(3, {});
    EXPECT_EQ(caption(), Game::Localization::Get(GameLiterals::TablePresenterTexts::kHandKey3));
    EXPECT_FLOAT_EQ(meter->bar->get_fillAmount(), 0.7f) << "the second show leaves the bar";
    EXPECT_EQ(meter->barTween, nullptr);
    f.view->ShowHandStrength(5, {});
    EXPECT_EQ(caption(), Game::Localization::Get(GameLiterals::TablePresenterTexts::kHandKey5));
    // No frame has run since the call, so the bar still stands at its starting 0 and the running
    // tween is the sign that it will fill.
    EXPECT_FLOAT_EQ(meter->bar->get_fillAmount(), 0.0f);
    EXPECT_NE(meter->barTween, nullptr) << "the bar fills from 0";
    for (bool full : { true, false })
    {
        SCOPED_TRACE(full);
        // The fill is raised again for both rounds, so the 0 read afterwards must come from that
        // round's clearing call.
        meter->bar->set_fillAmount(0.4f);
        if (full)
            f.view->ShowHandStrength(-999, {});
        else
            f.view->SetHandStrength(-999, {});
        EXPECT_EQ(caption(), "");
        EXPECT_FLOAT_EQ(meter->bar->get_fillAmount(), 0.0f);
    }
}

// A received sticker plays on its seat's view: a seat past the table, a screen without a sticker
// panel or a name the panel does not hold shows nothing, and a sticker the panel holds as a plain picture still shows the
// seat's sticker object; the sticker reply reaches it through the network view.
TEST(TableView, ASeatStickerShowsOnThatSeatOnlyWithThePanelsEntry)
{
    using namespace tableviewtests;
    ViewFixture f(2);
    for (const auto& seat : f.view->seatViews)
    {
        ScriptRef<api::GameObject> sticker = f.screen.scope.MakeObject("Sticker");
        sticker->AddComponent<ui::Image>();
        // Hidden at the start, so the object's active flag alone tells whether a sticker was shown
        // on that seat.
        sticker->SetActive(false);
        seat->stickerObject = sticker->get_transform();
    }
    auto shown = [&](int seat) { return f.view->seatViews[size_t(seat) - 1]->stickerObject->get_gameObject()->get_activeSelf(); };
    f.view->ShowSeatSticker(2, "star");
    EXPECT_FALSE(shown(2)) << "no panel";
    ScriptRef<Game::StickerPanel> panel = f.screen.scope.MakeObject("Panel")->AddComponent<Game::StickerPanel>();
    ScriptRef<api::Texture2D> picture = api::Texture2D::New(2, 2);
    // The picture fills both the texture and the asset field of the entry, so this sticker has no
    // animation and takes the plain-picture path.
    panel->stickers.push_back(Game::StickerEntry{ "star", picture, ScriptRef<api::Object>(picture.Get()) });
    f.view->stickerPanel = panel;
    // With two seats, 0 and -1 lie before the first and 3 lies past the last; the name is valid,
    // so the seat number alone must stop them.
    for (int seat : { 0, 3, -1 })
        f.view->ShowSeatSticker(seat, "star");
    EXPECT_FALSE(shown(1));
    EXPECT_FALSE(shown(2));
    // A name the panel does not hold shows nothing (the sticker object would show whatever
    // picture it last had).
    f.view->ShowSeatSticker(2, "no such sticker");
    EXPECT_FALSE(shown(2)) << "an unknown sticker";
    f.view->ShowSeatSticker(2, "star");
    EXPECT_FALSE(shown(1));
    EXPECT_TRUE(shown(2));

    // The sticker reply plays the name after the set's prefix on the seat it names.
    f.screen.Start();
    TypedObjectRef data = TypedObject::NewInstance();
    // The server's name carries the set in front: "set_star" must be looked up as "star", the name
    // the panel holds.
    data->PutText(lit::kKeySticker, std::string("set_star"));
    // Seat 1 has shown nothing so far, so its sticker object turning active can only come from
    // this reply.
    data->PutInt(lit::kKeySeat, 1);
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyStatus, 0);
    reply->PutObject(lit::kKeyData, data);
    f.screen.view->OnExtensionReply(lit::kCmdSticker, reply);
    EXPECT_TRUE(shown(1));
    // The texture was created outside the scope, so it is destroyed by hand, after the last use of
    // the panel entry that refers to it.
    api::Object::DestroyImmediate(picture.Get());
}
