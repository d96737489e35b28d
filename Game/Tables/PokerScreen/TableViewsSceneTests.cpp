// The second table's scene as the content builds it: six seats with their views and free-seat
// anchors on the screen, the context's parts finding each other, and a hole-card deal through
// the scene's own dealer landing face down on the seats with chips and face up on the dealt one.
#include "Game/Tables/PokerScreen/TableViewsScene.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Shared/TableBuyInPanel.h"
#include "Game/Tables/PokerScreen/IndexedPressElement.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"
#include "Game/Tables/PokerScreen/PokerCardDealer.h"
#include "Game/Tables/PokerScreen/PokerTableModel.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/Tables/PokerScreen/PokerTableView.h"
#include "Game/Tables/PokerScreen/TableNetController.h"
#include "Game/Tables/PokerScreen/TopUpPanel.h"
#include "Game/Tables/PokerScreen/TickerText.h"
#include "Game/Tables/Shared/NumberText.h"
#include "UI/Graphics/Text.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"
#include "Game/Tables/Shared/Testing/SeatChipsCaptionCheck.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Components/FillColorRamp.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/Button.h"
#include "Game/SignIn/LoginScreen.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "ScriptApi/Core/GameObject.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/DealerScreens.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/Table2ScreenScript.h"
#include "Tools/GameServer/Table2ScreenSpeaker.h"
#include "Tools/GameServer/TableHouse.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventInterfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace table2scenetests
{
namespace api = OrvexEngine;
using Game::TableViews::BuildSecondTable;
using Game::TableViews::kSecondTableSeats;
using Game::TableViews::PlayerSeatView;
using Game::TableViews::PlayingCard;
using Game::TableViews::PokerTableModel;
using Game::TableViews::PokerTableScreen;
using Game::TableViews::PokerTableView;

std::vector<std::string> Slots(PlayerSeatView* seat) { return tableviewstest::SlotsOf(seat->cards); }

// The second table's scene built under a root and a canvas of a game scope; the kit's pictures
// are not in the tests' content, and the link has no connection (their log lines kept out).
struct BuiltSecondTable
{
    // connected: a connection manager over a client that keeps the requests, so that the link
    // wakes with its context and takes the server's replies.
    // laidOut: the canvas is a rect of the screens' layout size, so that the parts lie where a
    // game canvas lays them out.
    // livePort: signed in to the local game server there (and in its table room) instead.
    // scale: above 0, the laid-out canvas draws its points at that many pixels each, as a window
    // of that many times the game's size scales it (1.5 in a 960 x 720 window).
    explicit BuiltSecondTable(bool connected = false, bool laidOut = false, int32_t livePort = 0, float scale = 0.0f)
    {
        Game::TableViews::RegisterTableViewsClasses();
        if (livePort != 0)
        {
            Game::ConnectionManager* manager = nullptr;
            tablescreentest::OpenConnection(scope, livePort, manager, client, signedIn);
        }
        else if (connected)
        {
            Game::ConnectionManager* manager = scope.AddScript<Game::ConnectionManager>(gametest::GameClass("ConnectionManager"));
            manager->SetConnectionKind(Game::kConnectionKindServerClient);
            auto recorder = std::make_unique<tableviewstest::RequestRecorder>();
            client = recorder.get();
            manager->client = std::move(recorder);
        }
        root = scope.MakeObject("SecondTable");
        canvas = laidOut ? Game::Kit::Node("Canvas", nullptr, Game::Kit::Centre(0.0f, 0.0f, Game::Kit::kLayoutWidth, Game::Kit::kLayoutHeight))
                         : scope.MakeObject("Canvas");
        if (laidOut && scale > 0.0f)
            canvas->AddComponent<api::Canvas>()->set_scaleFactor(scale);
        screen = BuildSecondTable(root.Get(), canvas.Get());
    }
    gametest::GameScope scope;
    LogCapture quiet;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> canvas;
    PokerTableScreen* screen = nullptr;
    tableviewstest::RequestRecorder* client = nullptr;
    bool signedIn = false;

    // The screen's view once its link has found its context as it starts (two frames).
    PokerTableView* StartedView()
    {
        scope.Frames(2, 0.02);
        return root->GetComponent<PokerTableView>().Get();
    }
};

TEST(Table2Scene, TheSceneWiresSixSeatsAndDealsThroughItsOwnDealer)
{
    BuiltSecondTable built;
    gametest::GameScope& scope = built.scope;
    ScriptRef<api::GameObject> root = built.root;
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->SeatViews().size(), size_t(kSecondTableSeats));
    ASSERT_EQ(screen->SeatAnchors().size(), size_t(kSecondTableSeats));
    ScriptRef<Game::MessageHub> hub = root->GetComponent<Game::MessageHub>();
    EXPECT_EQ(Game::ContextView<PokerTableScreen>(hub.Get()).Get(), screen);
    PokerTableView* view = root->GetComponent<PokerTableView>().Get();
    PokerTableModel* model = view->GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->seats.size(), size_t(kSecondTableSeats));
    EXPECT_EQ(model->seats[2]->GetSeatView(), screen->GetSeatView(3)) << "the records find their views through the context";

    view->SeatPlayer(1, "dana", "", "", 2, 1500.0, 0.0, 0.0);
    view->SeatPlayer(3, "erin", "", "", 2, 2200.0, 0.0, 0.0);
    view->RefreshSeats();
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        EXPECT_EQ(screen->GetSeatView(seat)->get_gameObject()->get_activeSelf(), seat == 1 || seat == 3) << "seat " << seat;
        EXPECT_TRUE(tabletest::HasChipsCaption(screen->GetSeatView(seat)->stackLabel.Get())) << "seat " << seat;
    }
    view->MoveDealer(2);
    EXPECT_TRUE(screen->IsDealerButtonShown());
    ASSERT_NE(view->GetDealer(), nullptr);
    view->Deal(1, { PlayingCard{ 1, 1 }, PlayingCard{ 2, 13 } });
    scope.Frames(100, 0.02);
    EXPECT_FALSE(view->GetDealer()->busy);
    EXPECT_EQ(Slots(screen->GetSeatView(1)), (std::vector<std::string>{ "13", "12" })) << "the dealt seat's own cards, face up";
    EXPECT_EQ(Slots(screen->GetSeatView(3)), (std::vector<std::string>{ "down", "down" })) << "the other seat's backs";
    EXPECT_NEAR(screen->dealerButton->get_transform()->get_position().x, screen->GetSeatView(2)->GetDealerAnchorPosition().x, 1e-3);

    // A tap on a free seat's anchor asks for that seat (the request itself needs the connection
    // this scene lacks: the link's send raises the null-reference error).
    namespace es = OrvexEngine::EventSystems;
    ScriptRef<Game::TableViews::IndexedPressElement> press = screen->SeatAnchors()[3]->GetComponent<Game::TableViews::IndexedPressElement>();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->GetIndex(), 4);
    ScriptRef<es::PointerEventData> data = es::PointerEventData::New(nullptr);
    const bindingstest::Raised raised =
        bindingstest::Catch([&] { es::InterfaceOpsFor<es::IPointerClickHandler>(press.Get())->OnPointerClick(press.Get(), data.Get()); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(view->pendingSeat, 4);
    EXPECT_TRUE(view->seatRequestPending);

    // The seat's reply opens the scene's buy-in dialog at the minimum buy-in; its slider moves
    // the amount, its close button closes it.
    model->minBuyIn = 1000;
    model->maxBuyIn = 5000;
    model->balance = 3000;
    view->ShowBuyInDialog();
    scope.Frames(3, 0.02);
    Game::UIManager* ui = Game::UIManager::GetInstance();
    ASSERT_TRUE(ui->IsPanelOpen(Game::kTableBuyInPanelId));
    auto* dialog = static_cast<Game::TableBuyInPanel*>(ui->FindPanel(Game::kTableBuyInPanelId)->viewBehaviour.Get());
    EXPECT_TRUE(dialog->panelRoot->get_activeInHierarchy());
    EXPECT_EQ(gametest::Utf8(dialog->amountInput->get_text()), "1000");
    EXPECT_EQ(dialog->amountSlider->get_maxValue(), 3000.0f) << "capped at the balance";
    dialog->amountSlider->set_value(2000.0f);
    EXPECT_EQ(gametest::Utf8(dialog->amountInput->get_text()), "2000");
    EXPECT_EQ(gametest::Utf8(dialog->chosenAmount), "2000");
    dialog->OnCloseClicked();
    scope.Frames(3, 0.02);
    EXPECT_FALSE(ui->IsPanelOpen(Game::kTableBuyInPanelId));
    EXPECT_FALSE(dialog->panelRoot->get_activeInHierarchy());

    // The options of a raise show the action panel with the raise button, whose press opens the
    // raise panel set up with the limits; its confirmation is the view's raise event.
    view->ShowOptions(9, 1500.0, 0.0, 100.0, 1500.0);
    ASSERT_TRUE(screen->actionPanel->get_gameObject()->get_activeSelf());
    ASSERT_TRUE(screen->resultWidgetB->get_gameObject()->get_activeSelf());
    screen->resultWidgetB->GetComponent<OrvexEngine::UI::Button>()->get_onClick()->Invoke();
    EXPECT_TRUE(screen->IsRaisePanelShown());
    EXPECT_EQ(screen->raisePanel->maxRaise, 1500.0);
    EXPECT_EQ(gametest::Utf8(screen->raisePanel->elementName) + ".submit", GameLiterals::TableViews::kEvtRaise);
}

// The raise panel's preset buttons, found by name in the built scene: a tap sets the slider and
// the field to the preset's amount; the pot fractions' buttons show only while their amount is
// legal. Once the panel is gone its controls no longer write the text.
TEST(Table2Scene, TheRaisePanelsPresetsSetTheAmountAndThePotShortcutsShowOnlyWhileLegal)
{
    BuiltSecondTable built;
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    Game::TableViews::RaiseSliderPanel* panel = screen->raisePanel.Get();
    ASSERT_NE(panel, nullptr);
    panel->get_gameObject()->SetActive(true);
    auto button = [&](const char* name) {
        api::Transform* child = panel->get_transform()->Find(ScriptStringNew(name).Get()).Get();
        return child != nullptr ? child->GetComponent<OrvexEngine::UI::Button>() : ScriptRef<OrvexEngine::UI::Button>();
    };
    auto shown = [&](const char* name) { return button(name)->get_gameObject()->get_activeSelf(); };
    // Stack 1000, pot 400, raises from 100 to 1000: every fraction is legal.
    panel->Setup(1000, 400, 100, 1000);
    struct Case
    {
        const char* name;
        float value;
        const char* text;
    };
    const Case cases[] = { { "Maximum", 1000.0f, "1000" }, { "HalfPot", 200.0f, "200" }, { "ThreeQuarterPot", 300.0f, "300" },
                           { "Pot", 400.0f, "400" },       { "Minimum", 100.0f, "100" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(button(c.name));
        EXPECT_TRUE(shown(c.name));
        button(c.name)->get_onClick()->Invoke();
        EXPECT_EQ(panel->amountSlider->get_value(), c.value);
        EXPECT_EQ(Game::InputText(panel->amountField), c.text);
    }
    // A minimum of 350 leaves only the pot (350 is not below 300 or 200); minimum and maximum stay.
    panel->Setup(1000, 400, 350, 1000);
    EXPECT_TRUE(shown("Pot"));
    EXPECT_FALSE(shown("ThreeQuarterPot"));
    EXPECT_FALSE(shown("HalfPot"));
    EXPECT_TRUE(shown("Minimum"));
    EXPECT_TRUE(shown("Maximum"));

    ScriptRef<OrvexEngine::UI::Slider> slider = panel->amountSlider;
    ScriptRef<OrvexEngine::UI::InputField> field = panel->amountField;
    api::Object::DestroyImmediate(panel);
    slider->set_value(800.0f);
    EXPECT_EQ(Game::InputText(field), "350") << "the slider no longer writes the text";
}

// The pre-selected actions at the lower left are the kit's switches, each on the kit's plate with
// its box, its tick and its caption inside the plate (the key's, or for the call of the amount,
// which the table writes, the key's words): a tap on a box ticks that action, and the screen's
// choice names it.
TEST(Table2Scene, ThePreActionsAreTheKitsSwitchesOnPlatesWithTheirCaptions)
{
    namespace lit = GameLiterals::TableViews;
    namespace tl = GameLiterals::TableScreen;
    BuiltSecondTable built;
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    struct Case
    {
        const char* name;
        const char* key;
    };
    const Case cases[] = { { lit::kPreActionCall, tl::kLocCallAny }, { lit::kPreActionFold, tl::kLocFold }, { lit::kPreActionCallAmount, lit::kLocPreActionCallAmount } };
    ASSERT_EQ(screen->actionToggles.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Game::NamedToggleItem* item = screen->actionToggles[i].Get();
        ASSERT_EQ(item->GetName(), c.name);
        ScriptRef<api::Transform> node = item->toggle->get_transform();
        ScriptRef<api::Transform> plate = item->get_transform();
        ASSERT_TRUE(plate && plate->GetComponent<api::UI::Image>() && node->get_parent().Get() == plate.Get()) << "the switch lies on a plate";
        ScriptRef<api::Transform> box = node->Find(ScriptStringNew("Box").Get());
        ASSERT_TRUE(box && box->GetComponent<api::UI::Image>());
        ScriptRef<api::Transform> tick = box->Find(ScriptStringNew("Check").Get());
        ASSERT_TRUE(tick);
        EXPECT_EQ(item->toggle->graphic.Get(), tick->GetComponent<api::UI::Image>().Get()) << "the tick shows the toggle's state";
        ScriptRef<api::Transform> caption = node->Find(ScriptStringNew("Label").Get());
        ASSERT_TRUE(caption);
        ScriptRef<Game::LocalizedText> localized = caption->GetComponent<Game::LocalizedText>();
        if (c.name == std::string(lit::kPreActionCallAmount))
        {
            EXPECT_FALSE(localized) << "the table writes its caption";
            EXPECT_EQ(gametest::Utf8(caption->GetComponent<api::UI::Text>()->get_text()), Game::Localization::Get(c.key));
        }
        else
        {
            ASSERT_TRUE(localized);
            EXPECT_EQ(gametest::Utf8(localized->Key), c.key);
        }
        // The box and the caption lie inside the plate.
        const float plateWidth = static_cast<api::RectTransform*>(plate.Get())->get_rect().get_width();
        const float plateHeight = static_cast<api::RectTransform*>(plate.Get())->get_rect().get_height();
        for (api::Transform* part : { box.Get(), caption.Get() })
        {
            auto* rect = static_cast<api::RectTransform*>(part);
            const float left = static_cast<api::RectTransform*>(node.Get())->get_anchoredPosition().x + rect->get_anchoredPosition().x;
            EXPECT_GE(left, 0.0f);
            EXPECT_LE(left + rect->get_rect().get_width(), plateWidth);
            EXPECT_LE(rect->get_rect().get_height(), plateHeight);
        }
    }
    screen->actionToggles[1]->toggle->set_isOn(true);
    EXPECT_EQ(screen->GetActionToggleEvent(), std::string(lit::kPreActionFold) + lit::kScreenActionEventSuffix);
    screen->ClearActionToggles();
    EXPECT_FALSE(screen->IsAnyActionToggleOn());
}

// A won pot at a shown hand: the winner's seat, dealt backs, turns them up beside its result and
// the hand's name; a shown hand that lost turns up too. Without the seats' result label the award
// drew nothing, and the winner's backs stayed down at the showdown.
TEST(Table2Scene, AShowdownTurnsUpTheWinnersBacksBesideHisResult)
{
    BuiltSecondTable built;
    gametest::GameScope& scope = built.scope;
    ScriptRef<api::GameObject> root = built.root;
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    PokerTableView* view = root->GetComponent<PokerTableView>().Get();
    view->SeatPlayer(1, "dana", "", "", 2, 1500.0, 0.0, 0.0);
    view->SeatPlayer(3, "erin", "", "", 2, 2200.0, 0.0, 0.0);
    view->RefreshSeats();
    view->Deal(1, { PlayingCard{ 1, 1 }, PlayingCard{ 2, 13 } });
    scope.Frames(100, 0.02);
    PlayerSeatView* winner = screen->GetSeatView(3);
    ASSERT_EQ(Slots(winner), (std::vector<std::string>{ "down", "down" }));

    // Her two cards, then the board, as the showdown sends a shown hand.
    const Game::TableViews::CardList board = { PlayingCard{ 3, 12 }, PlayingCard{ 4, 12 }, PlayingCard{ 1, 5 }, PlayingCard{ 2, 7 }, PlayingCard{ 3, 9 } };
    Game::TableViews::CardList erin = { PlayingCard{ 1, 1 }, PlayingCard{ 2, 13 } };
    erin.insert(erin.end(), board.begin(), board.end());
    view->AwardPot(1, 3, erin, 400.0, 400.0, 2600.0);
    view->ShowHandName(3, erin);
    EXPECT_EQ(Slots(winner), (std::vector<std::string>{ "13", "12" })) << "the winner's cards face up, the board left out";
    ASSERT_TRUE(winner->resultPanel);
    EXPECT_TRUE(winner->resultPanel->get_gameObject()->get_activeSelf());
    EXPECT_NE(gametest::Utf8(winner->resultLabel->get_text()).find("2,600"), std::string::npos);
    ASSERT_TRUE(winner->handNameLabel);
    EXPECT_TRUE(winner->handNameLabel->get_gameObject()->get_activeSelf());

    // The new hand's reset clears the result, the name and the cards again.
    view->ClearSeatMarks();
    EXPECT_FALSE(winner->resultPanel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(winner->handNameLabel->get_gameObject()->get_activeSelf());
}
namespace lit = GameLiterals::TableViews;

TypedObjectRef Reply(std::function<void(TypedObject&)> fill)
{
    TypedObjectRef data = TypedObject::NewInstance();
    fill(*data);
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyResultCode, 0);
    reply->PutObject(lit::kKeyReplyData, data);
    return reply;
}

TypedObjectRef BoardDeal(std::vector<int32_t> codes)
{
    return Reply([&](TypedObject& d) {
        d.PutInt(lit::kKeySeat, lit::kBoardSeat);
        d.PutIntArray(lit::kKeyCards, codes);
    });
}

// The felt between the seats as a hand runs: the hand's number over the table, the board's
// streets turned up in its slots as the server deals them to no seat, and the pots' total on the
// pot's badge; the next hand clears the board and the badge and shows its own number.
// A seat's turn shows its countdown bar on the plate: it starts three quarters full, empties as
// the turn runs, is coloured by its fill (the alpha kept) and goes once the turn ends.
TEST(Table2Scene, ASeatsTurnShowsItsCountdownBarColouredByWhatIsLeft)
{
    BuiltSecondTable built;
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    PokerTableView* view = built.root->GetComponent<PokerTableView>().Get();
    view->SeatPlayer(1, "dana", "", "", 2, 1500.0, 0.0, 0.0);
    view->RefreshSeats();
    PlayerSeatView* seat = screen->GetSeatView(1);
    ASSERT_TRUE(Game::IsAlive(seat->countdownRing.Get())) << "the seat carries a countdown";
    api::GameObject* bar = seat->countdownRing->get_gameObject().Get();
    EXPECT_FALSE(bar->get_activeSelf()) << "hidden until the seat's turn";

    view->StartTurn(1, 10.0f);
    built.scope.Frames(2, 0.02);
    EXPECT_TRUE(bar->get_activeInHierarchy());
    OrvexEngine::UI::Image* image = bar->GetComponent<OrvexEngine::UI::Image>().Get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->get_type(), OrvexEngine::UI::Image::Type::Filled);
    const float early = image->get_fillAmount();
    EXPECT_GT(early, 0.7f);
    EXPECT_LE(early, 0.75f);
    built.scope.Frames(200, 0.02);
    const float later = image->get_fillAmount();
    EXPECT_LT(later, early) << "the bar empties as the turn runs";
    EXPECT_GT(later, 0.0f);
    // Coloured through the ramp by what is left (the colour follows the fill of the frame before:
    // the ramp recolours before the turn's tween moves the fill on).
    const api::Color* ramp = &seat->countdownRing->colors->At<api::Color>(0);
    const api::Color expected = Game::RampColor(ramp, 3, later);
    const api::Color shown = image->get_color();
    EXPECT_NEAR(shown.r, expected.r, 0.01);
    EXPECT_NEAR(shown.g, expected.g, 0.01);
    EXPECT_NEAR(shown.b, expected.b, 0.01);
    EXPECT_FLOAT_EQ(shown.a, 1.0f);

    view->StopTurn();
    built.scope.Frames(1, 0.02);
    EXPECT_FALSE(bar->get_activeInHierarchy()) << "the countdown goes with the turn";
}

// A player's fold from the server ends that seat's hand: its dealt cards fly as backs from the
// scene's pool to the dealer's point and hide, and a later deal to the seat shows nothing until
// the next hand resets it. A bet leaves the cards where they are.
TEST(Table2Scene, AFoldFromTheServerFliesTheSeatsCardsAwayAndEndsItsHand)
{
    struct Case
    {
        int32_t code; // the server's action code
        bool folds;
    };
    for (const Case& c : { Case{ 4, true }, Case{ 6, false } })
    {
        SCOPED_TRACE(c.code);
        BuiltSecondTable built(true);
        PokerTableScreen* screen = built.screen;
        ASSERT_NE(screen, nullptr);
        PokerTableView* view = built.StartedView();
        Game::TableViews::TableNetController* link = view->GetController();
        ASSERT_NE(link, nullptr);
        view->SeatPlayer(1, "dana", "", "", 2, 1500.0, 0.0, 0.0);
        view->RefreshSeats();
        view->Deal(1, { PlayingCard{ 1, 1 }, PlayingCard{ 2, 13 } });
        built.scope.Frames(100, 0.02);
        PlayerSeatView* seat = screen->GetSeatView(1);
        ASSERT_EQ(Slots(seat), (std::vector<std::string>{ "13", "12" }));
        const bindingstest::Raised raised = bindingstest::Catch([&] {
            link->OnCommand(std::string(lit::kCmdPlayerAction), Reply([&](TypedObject& d) {
                                d.PutInt(lit::kKeyAction, c.code);
                                d.PutInt(lit::kKeySeat, 1);
                                d.PutDouble(lit::kKeyAmount, c.folds ? 0.0 : 100.0);
                            }));
        });
        EXPECT_FALSE(raised.raised) << raised.className << " " << raised.message;
        built.scope.Frames(60, 0.02);
        EXPECT_EQ(seat->folded, c.folds);
        EXPECT_EQ(Slots(seat), c.folds ? (std::vector<std::string>{ "off", "off" }) : (std::vector<std::string>{ "13", "12" }));
        EXPECT_FALSE(built.quiet.Contains("Exception")) << "the seat's fold has its muck point, its back and its pool";
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(lit::kSeatCardPool);
        ASSERT_NE(pool, nullptr);
        EXPECT_EQ(pool->SpawnedCount(), 0u) << "the flown backs went back to the pool";
        seat->ShowCardAt(0, PlayingCard{ 3, 4 });
        EXPECT_EQ(Slots(seat)[0], c.folds ? "off" : "3") << "a folded seat takes no cards";
    }
}

// A player who comes to the table in the middle of a hand: the local dealer's state answer, as
// the server sends it, shows a back for each card of every other seat still in the hand, none at
// the seat that folded, and the asker's own cards face up when he holds some.
TEST(Table2Scene, AMidHandJoinerSeesTheBacksOfTheSeatsStillInTheHand)
{
    struct Case
    {
        const char* asker; // a watcher, or a player seated in the hand
        int32_t ownSeat;   // the asker's seat (1-based), 0 for none
    };
    for (const Case& c : { Case{ "wes", 0 }, Case{ "bo", 3 } })
    {
        SCOPED_TRACE(c.asker);
        // Three players at seats 1, 3 and 5; the first hand's first to act (after the big blind,
        // seat 5) is seat 1, who folds.
        gameserver::TableRules rules;
        rules.smallBlind = 10;
        rules.bigBlind = 20;
        rules.minBuyIn = 1000;
        rules.maxBuyIn = 5000;
        gameserver::TableDealer dealer(rules);
        ASSERT_EQ(dealer.Sit("ann", 1500, false, 0, 0), 0);
        ASSERT_EQ(dealer.Sit("bo", 1500, false, 0, 2), 2);
        ASSERT_EQ(dealer.Sit("cy", 1500, false, 0, 4), 4);
        dealer.Advance(0);
        ASSERT_TRUE(dealer.InHand());
        ASSERT_EQ(dealer.TurnSeat(), 0);
        ASSERT_TRUE(dealer.Act("ann", { gameserver::RequestKind::Fold, 0 }, 0));

        BuiltSecondTable built(true);
        PokerTableScreen* screen = built.screen;
        ASSERT_NE(screen, nullptr);
        PokerTableView* view = built.StartedView();
        Game::TableViews::TableNetController* link = view->GetController();
        ASSERT_NE(link, nullptr);
        for (const gameserver::SpokenReply& r : gameserver::Table2ScreenSpeaker::State(dealer, "Second table", c.asker))
        {
            EXPECT_EQ(r.user, c.asker);
            link->OnCommand(r.command, r.params);
        }
        built.scope.Frames(100, 0.02);
        EXPECT_FALSE(view->GetDealer()->busy);
        auto own = [&](int32_t seat) {
            std::vector<std::string> faces;
            for (gameserver::Card card : dealer.Seats()[size_t(seat - 1)].hole)
                faces.push_back(std::to_string(card % 13 + 1)); // the slot's rank: the two 1 ... the ace 13
            return faces;
        };
        const std::vector<std::string> backs{ "down", "down" }, none{ "off", "off" };
        EXPECT_EQ(Slots(screen->GetSeatView(1)), none) << "the folded seat";
        EXPECT_EQ(Slots(screen->GetSeatView(3)), c.ownSeat == 3 ? own(3) : backs);
        EXPECT_EQ(Slots(screen->GetSeatView(5)), backs);
        for (int32_t seat : { 2, 4, 6 })
            EXPECT_FALSE(screen->GetSeatView(seat)->get_gameObject()->get_activeSelf()) << "seat " << seat;
        for (int32_t seat : { 1, 3, 5 })
            EXPECT_TRUE(screen->GetSeatView(seat)->get_gameObject()->get_activeSelf()) << "seat " << seat;
    }
}

// A player who watches the table without a seat: each hand the local dealer deals shows him a
// back for each card of every seat dealt in, as a seated player's own deal does.
TEST(Table2Scene, AWatcherWithoutASeatSeesTheBacksOfEachHandDealt)
{
    constexpr const char kRoom[] = "Second table";
    std::vector<gameserver::SpokenReply> pushed;
    auto ledger = std::make_shared<gameserver::Ledger>();
    gameserver::TableHouse house{ ledger };
    gameserver::DealerScreens screens{ house, *ledger, [&pushed](const std::string& user, const std::string& command, const std::shared_ptr<TypedObject>& params) {
                                          pushed.push_back({ user, command, params });
                                      } };
    gameserver::TableRules rules;
    rules.smallBlind = 10;
    rules.bigBlind = 20;
    rules.minBuyIn = 1000;
    rules.maxBuyIn = 5000;
    ASSERT_TRUE(house.AddTable(kRoom, rules, 0));
    std::vector<gameserver::TableScreenReply> state;
    ASSERT_TRUE(screens.Request("wes", kRoom, lit::kCmdTableState, {}, &state, 0));
    // Three players at seats 1, 3 and 5; the hand is dealt as the table's clock runs.
    for (const auto& [name, seat] : { std::pair{ "ann", 0 }, std::pair{ "bo", 2 }, std::pair{ "cy", 4 } })
        ASSERT_EQ(house.Sit(kRoom, name, 1500, 0, seat), seat);
    screens.Tick(0);
    ASSERT_TRUE(house.Dealer(kRoom)->InHand());

    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    for (const gameserver::TableScreenReply& r : state)
        link->OnCommand(r.command, r.params);
    for (const gameserver::SpokenReply& r : pushed)
        if (r.user == "wes")
            link->OnCommand(r.command, r.params);
    built.scope.Frames(100, 0.02);
    EXPECT_FALSE(view->GetDealer()->busy);
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        const bool dealt = seat % 2 == 1;
        EXPECT_EQ(screen->GetSeatView(seat)->get_gameObject()->get_activeSelf(), dealt);
        if (dealt)
        {
            EXPECT_EQ(Slots(screen->GetSeatView(seat)), (std::vector<std::string>{ "down", "down" }));
        }
    }
}

TEST(Table2Scene, TheBoardThePotAndTheHandsNumberShowAsTheServerDealsThem)
{
    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    PokerTableView* view = built.root->GetComponent<PokerTableView>().Get();
    // The link finds its context as it starts.
    built.scope.Frames(2, 0.02);
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(view->boardSlots.size(), 5u);
    ASSERT_TRUE(view->potBadge);
    const auto command = [&](const char* name, TypedObjectRef reply) {
        const bindingstest::Raised raised = bindingstest::Catch([&] { link->OnCommand(std::string(name), reply); });
        EXPECT_FALSE(raised.raised) << name << ": " << raised.className << " " << raised.message;
    };
    const auto code = [](int32_t suit, int32_t rank) { return suit * 100000 + rank; };
    const auto potText = [&] { return gametest::Utf8(view->potLabel->get_text()); };
    view->SeatPlayer(1, "dana", "", "", 2, 1500.0, 0.0, 0.0);
    view->SeatPlayer(3, "erin", "", "", 2, 2200.0, 0.0, 0.0);

    command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
    command(lit::kCmdTableNumber, Reply([](TypedObject& d) { d.PutInt(lit::kKeyTableNumber, 7); }));
    EXPECT_EQ(gametest::Utf8(screen->numberText->get_text()), std::string(lit::kScreenNumberPrefix) + "7");
    EXPECT_EQ(tableviewstest::SlotsOf(view->boardSlots), (std::vector<std::string>(5, "off")));
    EXPECT_FALSE(view->potBadge->get_gameObject()->get_activeSelf()) << "no pot before the bets";

    // The blinds and calls go into the pot; the flop, then the turn.
    command(lit::kCmdPlayerAction, Reply([](TypedObject& d) {
                d.PutInt(lit::kKeyAction, 5);
                d.PutInt(lit::kKeySeat, 1);
                d.PutDouble(lit::kKeyAmount, 120.0);
            }));
    command(lit::kCmdPots, Reply([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 240 }); }));
    EXPECT_TRUE(view->potBadge->get_gameObject()->get_activeSelf());
    EXPECT_EQ(potText(), Game::Localization::Get(lit::kLocScreenPot) + " 240");
    // The queen, five and nine, face up in the first three slots; then the two beside them.
    command(lit::kCmdDeal, BoardDeal({ code(1, 12), code(2, 5), code(3, 9) }));
    EXPECT_EQ(tableviewstest::SlotsOf(view->boardSlots), (std::vector<std::string>{ "11", "4", "8", "off", "off" }));
    command(lit::kCmdDeal, BoardDeal({ code(4, 2) }));
    EXPECT_EQ(tableviewstest::SlotsOf(view->boardSlots), (std::vector<std::string>{ "11", "4", "8", "1", "off" })) << "the turn beside the flop";
    command(lit::kCmdPots, Reply([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 600, 150 }); }));
    EXPECT_EQ(potText(), Game::Localization::Get(lit::kLocScreenPot) + " 750") << "the pots' total";
    EXPECT_EQ(Slots(screen->GetSeatView(1))[0], "off") << "a board deal deals no seat";

    command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
    command(lit::kCmdTableNumber, Reply([](TypedObject& d) { d.PutInt(lit::kKeyTableNumber, 8); }));
    EXPECT_EQ(gametest::Utf8(screen->numberText->get_text()), std::string(lit::kScreenNumberPrefix) + "8");
    EXPECT_EQ(tableviewstest::SlotsOf(view->boardSlots), (std::vector<std::string>(5, "off")));
    EXPECT_FALSE(view->potBadge->get_gameObject()->get_activeSelf());
}

// A showdown's result as the server sends it: the winner's pill, both shown hands turned up with
// their names. It stays through the pause between
// hands (three seconds of frames, past the screen's own next-hand step a second after the
// showdown) and goes with the next hand's command. The next-hand step cleared it after a second,
// long before the server's next deal: the player saw the board alone and never who won.
TEST(Table2Scene, AShowdownsResultStaysThroughThePauseUntilTheNextHand)
{
    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    ASSERT_NE(view, nullptr);
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    const auto command = [&](const char* name, TypedObjectRef reply) {
        const bindingstest::Raised raised = bindingstest::Catch([&] { link->OnCommand(std::string(name), reply); });
        EXPECT_FALSE(raised.raised) << name << ": " << raised.className << " " << raised.message;
    };
    const auto code = [](int32_t suit, int32_t rank) { return suit * 100000 + rank; };
    view->SeatPlayer(1, "dana", "", "", 2, 1500.0, 0.0, 0.0);
    view->SeatPlayer(3, "erin", "", "", 2, 2200.0, 0.0, 0.0);
    view->RefreshSeats();
    command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
    command(lit::kCmdDeal, BoardDeal({ code(3, 12), code(4, 12), code(1, 5), code(2, 7), code(3, 9) }));
    // Each shown hand: its two cards, then the board. Erin's aces and queens beat dana's queens.
    const std::vector<int32_t> board = { code(3, 12), code(4, 12), code(1, 5), code(2, 7), code(3, 9) };
    auto cardsOf = [&](int32_t a, int32_t b) {
        std::vector<int32_t> cards = { a, b };
        cards.insert(cards.end(), board.begin(), board.end());
        return cards;
    };
    const std::vector<int32_t> erin = cardsOf(code(1, 14), code(2, 14)), dana = cardsOf(code(1, 3), code(2, 4));
    command(lit::kCmdShowdown, Reply([&](TypedObject& d) {
                d.PutInt(lit::kKeyPotIndex, 1);
                d.PutDouble(lit::kKeyPotTaken, 400.0);
                TypedObjectRef winner = TypedObject::NewInstance();
                winner->PutInt(lit::kKeySeat, 3);
                winner->PutDouble(lit::kKeyWon, 400.0);
                winner->PutDouble(lit::kKeyResultAmount, 2600.0);
                winner->PutInt(lit::kKeyHandRank, 2);
                winner->PutIntArray(lit::kKeyCards, erin);
                auto winners = TypedArray::NewInstance();
                winners->AddObject(winner);
                d.PutArray(lit::kKeyWinners, winners);
                auto hands = TypedArray::NewInstance();
                for (const auto& [seat, cards] : { std::pair{ 3, erin }, std::pair{ 1, dana } })
                {
                    TypedObjectRef hand = TypedObject::NewInstance();
                    hand->PutInt(lit::kKeySeat, seat);
                    hand->PutIntArray(lit::kKeyCards, cards);
                    hands->AddObject(hand);
                }
                d.PutArray(lit::kKeyHands, hands);
            }));
    PlayerSeatView* winner = screen->GetSeatView(3);
    PlayerSeatView* loser = screen->GetSeatView(1);
    const auto resultShown = [&] {
        return winner->resultPanel->get_gameObject()->get_activeSelf() && winner->handNameLabel->get_gameObject()->get_activeSelf() &&
               loser->handNameLabel->get_gameObject()->get_activeSelf() && Slots(winner) == std::vector<std::string>{ "13", "13" } &&
               Slots(loser) == std::vector<std::string>{ "2", "3" };
    };
    ASSERT_TRUE(resultShown()) << "the showdown shows its result";
    EXPECT_NE(gametest::Utf8(winner->resultLabel->get_text()).find("2,600"), std::string::npos);
    for (int frame = 1; frame <= 30; ++frame)
    {
        built.scope.Frame(0.1);
        ASSERT_TRUE(resultShown()) << "the result went before the next hand, frame " << frame << " (0.1 s each)";
    }
    command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
    EXPECT_FALSE(winner->resultPanel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(winner->handNameLabel->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(loser->handNameLabel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Slots(winner), (std::vector<std::string>{ "off", "off" }));
    EXPECT_EQ(Slots(loser), (std::vector<std::string>{ "off", "off" }));
}

// An announcement the server pushes shows on the scene's banner, the name in capitals over the
// amount, and the banner hides itself a few seconds later.
TEST(Table2Scene, AnAnnouncementShowsOnTheScenesBannerAndHidesItself)
{
    namespace lit = GameLiterals::TableViews;
    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    link->OnCommand(std::string(lit::kCmdAnnouncement), Reply([](TypedObject& d) {
                        d.PutInt(lit::kKeyAnnouncementKind, 1);
                        d.PutText(lit::kKeyUserName, "erin");
                        d.PutDouble(lit::kKeyAmount, 25000.0);
                    }));
    Game::TableViews::AnnouncementBanner* banner = screen->announcementBanner.Get();
    ASSERT_NE(banner, nullptr) << "the scene holds an announcement banner";
    ASSERT_TRUE(banner->bannerRoot->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(gametest::Utf8(banner->nameText->get_text()), "ERIN");
    EXPECT_EQ(gametest::Utf8(banner->amountText->get_text()), Game::NumberText::FormatAmountText(25000.0));
    built.scope.Frames(200, 0.02);
    EXPECT_FALSE(banner->bannerRoot->get_gameObject()->get_activeSelf()) << "hidden after the shake and its pause";
}

// A table notice from the server scrolls through the scene's ticker under the caption, its line
// breaks joined into the one line, and the ticker clears and hides itself after its passes.
TEST(Table2Scene, ATableNoticeScrollsThroughTheScenesTickerAndClearsItself)
{
    namespace lit = GameLiterals::TableViews;
    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    link->OnCommand(std::string(lit::kCmdTableNotice), Reply([](TypedObject& d) { d.PutText(lit::kKeyNotice, "Happy hour\nat table 7"); }));
    Game::TableViews::TickerText* ticker = screen->tickerText.Get();
    ASSERT_NE(ticker, nullptr) << "the scene holds a ticker";
    EXPECT_TRUE(ticker->tickerRoot->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(ticker->GetText(), std::string("Happy hour") + lit::kNoticeLineBreak + "at table 7");
    built.scope.Frames(3, 0.02);
    const float start = ticker->scroller->get_localPosition().x;
    built.scope.Frames(50, 0.1);
    EXPECT_LT(ticker->scroller->get_localPosition().x, start) << "it runs from the right to the left";
    built.scope.Frames(450, 0.1);
    EXPECT_EQ(ticker->GetText(), "");
    EXPECT_FALSE(ticker->tickerRoot->get_gameObject()->get_activeSelf());
}

// After a hand the seated player whose stack is below the maximum buy-in is offered the scene's
// top-up panel with the minimum, the middle and the maximum, laid out clear of every seat (its
// plate, cards, result and hand name), the free seats, the board, the pot and the pre-selected
// actions; a tap on the middle asks the server for those chips and closes the panel.
TEST(Table2Scene, AfterAHandTheSeatedPlayerTopsUpThroughAPanelClearOfTheSeatsAndTheBoard)
{
    BuiltSecondTable built(true, true);
    PokerTableScreen* screen = built.screen;
    ASSERT_NE(screen, nullptr);
    PokerTableView* view = built.StartedView();
    ASSERT_NE(view->GetController(), nullptr);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    PokerTableModel* model = view->GetModel();
    model->minBuyIn = 1000;
    model->maxBuyIn = 5000;
    view->SeatPlayer(2, "dana", "", "", 2, 800.0, 0.0, 0.0);
    view->OnHandFinished();

    Game::TableViews::TopUpPanel* panel = screen->topUpPanel.Get();
    ASSERT_NE(panel, nullptr) << "the scene holds a top-up panel";
    ASSERT_TRUE(panel->IsOpen());
    EXPECT_TRUE(panel->get_gameObject()->get_activeInHierarchy());
    const auto text = [](api::UI::Button* button) { return gametest::Utf8(button->GetComponentInChildren<api::UI::Text>()->get_text()); };
    EXPECT_EQ(text(panel->firstAmountButton.Get()), Game::NumberText::FormatAmountText(1000.0));
    EXPECT_EQ(text(panel->secondAmountButton.Get()), Game::NumberText::FormatAmountText(3000.0));
    EXPECT_EQ(text(panel->thirdAmountButton.Get()), Game::NumberText::FormatAmountText(5000.0));

    const tabletest::Box box = tabletest::WorldBox(panel->get_transform().Get());
    ASSERT_GT(box.right - box.left, 100.0f) << "the panel is laid out";
    ASSERT_GT(box.top - box.bottom, 10.0f) << "the panel is laid out";
    EXPECT_TRUE(tabletest::Inside(box, tabletest::WorldBox(built.canvas->get_transform().Get()))) << "on the screen";
    for (int32_t number = 1; number <= kSecondTableSeats; ++number)
    {
        PlayerSeatView* seat = screen->seatViews[size_t(number - 1)].Get();
        std::vector<api::Transform*> parts = { seat->get_transform().Get(), seat->resultPanel->get_transform().Get(), seat->handNameLabel->get_transform().Get(),
                                               screen->seatAnchors[size_t(number - 1)]->get_transform().Get() };
        for (const auto& card : seat->cards)
            parts.push_back(card->get_transform().Get());
        for (size_t k = 0; k < parts.size(); ++k)
            EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(parts[k]))) << "seat " << number << " part " << k << " (plate, result, hand name, free seat, cards)";
    }
    for (const char* name : { "Board", "Pot", "AutoActions" })
    {
        ScriptRef<api::Transform> part = built.canvas->get_transform()->Find(ScriptStringNew(name).Get());
        ASSERT_TRUE(IsAlive(part.Get())) << name;
        EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(part.Get()))) << name;
    }

    built.client->sent.clear();
    panel->secondAmountButton->get_onClick()->Invoke();
    const auto requests = built.client->Of(GameLiterals::TableViews::kCmdBuyChips);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->Parameters->GetInt(GameLiterals::TableViews::kKeyChips), 3000);
    EXPECT_FALSE(panel->IsOpen());
}

// An offer the player lets pass goes with its hand: the next hand closes the panel, its amounts
// gone, and a tap on a stale amount asks for nothing.
TEST(Table2Scene, ANewHandClosesTheLastHandsTopUpOffer)
{
    BuiltSecondTable built(true);
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    PokerTableModel* model = view->GetModel();
    model->minBuyIn = 1000;
    model->maxBuyIn = 5000;
    view->SeatPlayer(2, "dana", "", "", 2, 800.0, 0.0, 0.0);
    view->OnHandFinished();
    Game::TableViews::TopUpPanel* panel = built.screen->topUpPanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsOpen());

    const bindingstest::Raised raised = bindingstest::Catch([&] { link->OnCommand(std::string(lit::kCmdNewHand), Reply([](TypedObject&) {})); });
    ASSERT_FALSE(raised.raised) << raised.className << " " << raised.message;
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(panel->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(gametest::Utf8(panel->secondAmountButton->GetComponentInChildren<api::UI::Text>()->get_text()), "");
    built.client->sent.clear();
    panel->secondAmountButton->get_onClick()->Invoke();
    EXPECT_TRUE(built.client->Of(GameLiterals::TableViews::kCmdBuyChips).empty());

    view->OnHandFinished();
    EXPECT_TRUE(panel->IsOpen()) << "the end of the new hand offers it again";
}

// The offer is for the seat the player holds: standing up closes it, and another player's
// stand-up leaves it open.
TEST(Table2Scene, StandingUpClosesTheTopUpOfferOfTheSeatLeft)
{
    BuiltSecondTable built(true);
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    PokerTableModel* model = view->GetModel();
    model->minBuyIn = 1000;
    model->maxBuyIn = 5000;
    view->SeatPlayer(2, "dana", "", "", 2, 800.0, 0.0, 0.0);
    view->SeatPlayer(4, "erin", "", "", 2, 900.0, 0.0, 0.0);
    view->OnHandFinished();
    Game::TableViews::TopUpPanel* panel = built.screen->topUpPanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsOpen());
    const auto standUp = [&](int32_t seat, const char* user) {
        const bindingstest::Raised raised = bindingstest::Catch([&] {
            link->OnCommand(std::string(lit::kCmdStandUp), Reply([&](TypedObject& d) {
                                d.PutInt(lit::kKeySeat, seat);
                                d.PutText(lit::kKeyUserName, user);
                            }));
        });
        EXPECT_FALSE(raised.raised) << raised.className << " " << raised.message;
    };

    standUp(4, "erin");
    EXPECT_TRUE(panel->IsOpen()) << "another player's stand-up";
    standUp(2, "dana");
    EXPECT_FALSE(panel->IsOpen());
    EXPECT_FALSE(panel->get_gameObject()->get_activeInHierarchy());
    built.client->sent.clear();
    panel->firstAmountButton->get_onClick()->Invoke();
    EXPECT_TRUE(built.client->Of(GameLiterals::TableViews::kCmdBuyChips).empty());

    view->SeatPlayer(5, "dana", "", "", 2, 700.0, 0.0, 0.0);
    view->OnHandFinished();
    EXPECT_TRUE(panel->IsOpen()) << "the new seat is offered a top-up after its first hand";
}

// The bots' names carry their room's ("bot1@Second table"): such a name, measured with a font
// of the game's metrics, stays in its seat's name box and its plate at every seat.
using Table2SceneNames = tabletest::GameFontFixture;

TEST_F(Table2SceneNames, ALongNameStaysInTheSeatsNameBoxAndPlate)
{
    BuiltSecondTable built;
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        PlayerSeatView* view = built.screen->GetSeatView(seat);
        OrvexEngine::UI::Text* name = view->nameLabel.Get();
        name->set_text(ScriptStringNew("bot1@Second table").Get());
        name->set_font(Font());
        const tabletest::Box drawn = tabletest::DrawnBox(name);
        EXPECT_GT(drawn.right, drawn.left) << "the name is drawn";
        EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(name->get_transform().Get()), tabletest::kGlyphSlack))) << "the name's box";
        EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(view->get_transform().Get()))) << "the plate";
    }
}

// An action's bubble as it pops in (2.3 times its size) over a seat still grown by its turn's
// pulse, measured with a font of the game's metrics: at every seat, for each of the bubble's
// words, the bubble and its word lie on the screen. Over the left side seat the bubble ran past
// the screen's left edge.
TEST_F(Table2SceneNames, AnActionsBubbleStaysOnTheScreenAsItPopsInOverAGrownSeat)
{
    BuiltSecondTable built(false, true);
    const tabletest::Box screenBox = tabletest::WorldBox(built.canvas->get_transform().Get());
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        PlayerSeatView* view = built.screen->GetSeatView(seat);
        view->get_gameObject()->SetActive(true);
        view->PulseScale(true);
        built.scope.Frames(20, 0.02);
        ASSERT_GT(view->get_transform()->get_localScale().x, 1.2f) << "the turn's pulse grows the seat";
        for (const char* word : { "CALL", "CHECK", "RAISE", "ALL IN", "FOLD", "BET" })
        {
            SCOPED_TRACE(word);
            view->ShowBubble(word);
            ASSERT_GT(view->bubble->get_localScale().x, 2.0f) << "the bubble pops in large";
            ScriptRef<api::UI::Text> text = view->bubble->GetComponentInChildren<api::UI::Text>();
            ASSERT_TRUE(text);
            text->set_font(Font());
            EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(view->bubble.Get()), screenBox)) << "the bubble";
            EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(text.Get()), screenBox)) << "its word";
        }
    }
}

// A seat's action word at rest over a seat its turn's pulse still grows, measured with a font of
// the game's metrics: at every seat, for each of the bubble's words, the word lies clear of the
// caption's limits line under the header, and the bubble lies on the screen, clear of the seat's
// own cards and of its plate's name and figure. Above the top middle seat's plate the grown word
// lay over the limits; above a lower seat's it lay over the tops of the seat's cards.
TEST_F(Table2SceneNames, AnActionsWordOverAGrownSeatLeavesTheLimitsLineAndTheSeatsCardsInView)
{
    BuiltSecondTable built(false, true);
    ScriptRef<api::UI::Text> caption = built.screen->captionText;
    ASSERT_TRUE(caption);
    caption->set_text(ScriptStringNew("LIMITS 10 / 20 / 1,000 / 5,000").Get());
    caption->set_font(Font());
    const tabletest::Box limits = tabletest::DrawnBox(caption.Get());
    ASSERT_GT(limits.right, limits.left) << "the limits are drawn";
    const tabletest::Box screenBox = tabletest::WorldBox(built.canvas->get_transform().Get());
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        PlayerSeatView* view = built.screen->GetSeatView(seat);
        view->get_gameObject()->SetActive(true);
        for (const auto& card : view->GetCards())
            card->get_gameObject()->SetActive(true);
        view->nameLabel->set_text(ScriptStringNew("bot1@Second table").Get());
        view->nameLabel->set_font(Font());
        view->stackLabel->set_text(ScriptStringNew("5,580").Get());
        view->stackLabel->set_font(Font());
        view->PulseScale(true);
        built.scope.Frames(20, 0.02);
        ASSERT_GT(view->get_transform()->get_localScale().x, 1.2f) << "the turn's pulse grows the seat";
        for (const char* word : { "CALL", "CHECK", "RAISE", "ALL IN", "FOLD", "BET" })
        {
            SCOPED_TRACE(word);
            view->ShowBubble(word);
            built.scope.Frames(60, 0.02);
            ASSERT_NEAR(view->bubble->get_localScale().x, 1.0f, 0.01f) << "the bubble has settled";
            ScriptRef<api::UI::Text> text = view->bubble->GetComponentInChildren<api::UI::Text>();
            ASSERT_TRUE(text);
            text->set_font(Font());
            const tabletest::Box bubbleBox = tabletest::WorldBox(view->bubble.Get());
            EXPECT_TRUE(tabletest::Apart(tabletest::DrawnBox(text.Get()), limits)) << "the word and the limits";
            EXPECT_TRUE(tabletest::Inside(bubbleBox, screenBox)) << "the bubble and the screen";
            for (const auto& card : view->GetCards())
                EXPECT_TRUE(tabletest::Apart(bubbleBox, tabletest::WorldBox(card->get_transform().Get()))) << "the bubble and a card";
            EXPECT_TRUE(tabletest::Apart(bubbleBox, tabletest::DrawnBox(view->nameLabel.Get()))) << "the bubble and the seat's name";
            EXPECT_TRUE(tabletest::Apart(bubbleBox, tabletest::DrawnBox(view->stackLabel.Get()))) << "the bubble and the seat's figure";
        }
        view->PulseScale(false);
        built.scope.Frames(20, 0.02);
    }
}

// At the showdown an all-in seat's word still shows where its hand's name comes: the name takes
// its place, the word hidden, at every seat.
TEST_F(Table2SceneNames, AShownHandsNameTakesThePlaceOfAWordStillShowing)
{
    BuiltSecondTable built(false, true);
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        PlayerSeatView* view = built.screen->GetSeatView(seat);
        view->get_gameObject()->SetActive(true);
        view->ShowBubble("ALL IN");
        built.scope.Frames(60, 0.02);
        ASSERT_TRUE(view->bubble->get_gameObject()->get_activeSelf());
        view->ShowHandName("Two pair");
        EXPECT_TRUE(view->handNameLabel->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(view->bubble->get_gameObject()->get_activeSelf()) << "the word under the hand's name";
    }
}

// A won pot's result at every seat, measured with a font of the game's metrics: its pill lies
// clear of the table's information line ("SECOND TABLE   STAKE 20   BUY-IN 1K - 5K") and of the
// board's cards. Under the upper middle seat's plate the pill lay over the line's top.
TEST_F(Table2SceneNames, AWonPotsResultLeavesTheTablesInformationAndTheBoardInView)
{
    BuiltSecondTable built(false, true);
    PokerTableView* view = built.root->GetComponent<PokerTableView>().Get();
    ASSERT_NE(view, nullptr);
    ScriptRef<api::UI::Text> info = built.screen->infoText;
    ASSERT_TRUE(info);
    info->set_text(ScriptStringNew("SECOND TABLE   STAKE 20   BUY-IN 1K - 5K").Get());
    info->set_font(Font());
    const tabletest::Box line = tabletest::DrawnBox(info.Get());
    ASSERT_GT(line.right, line.left) << "the information is drawn";
    ASSERT_EQ(view->boardSlots.size(), 5u);
    for (const auto& card : view->boardSlots)
        card->get_gameObject()->SetActive(true);
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        PlayerSeatView* seatView = built.screen->GetSeatView(seat);
        seatView->get_gameObject()->SetActive(true);
        seatView->ShowResult({}, 5020.0, 5020.0);
        ASSERT_TRUE(seatView->resultPanel->get_gameObject()->get_activeInHierarchy()) << "the result shows";
        seatView->resultLabel->set_font(Font());
        const tabletest::Box pill = tabletest::WorldBox(seatView->resultPanel->get_transform().Get());
        EXPECT_TRUE(tabletest::Apart(pill, line)) << "the result and the information";
        EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(seatView->resultLabel.Get()), tabletest::Grown(pill, tabletest::kGlyphSlack))) << "the result's lines on its pill";
        for (const auto& card : view->boardSlots)
            EXPECT_TRUE(tabletest::Apart(pill, tabletest::WorldBox(card->get_transform().Get()))) << "the result and a board card";
    }
    for (const auto& card : view->boardSlots)
        EXPECT_TRUE(tabletest::Apart(line, tabletest::WorldBox(card->get_transform().Get()))) << "the information and a board card";
}

// A chat line at every seat at once, in a font of the game's metrics, at 640 x 480 and at 960 x
// 720: during a hand (every seat's cards and action word, the flop and the pot's badge shown),
// with each seat in turn grown at its turn, and while a showdown's results stand (every seat's won
// pot, its cards face up and its hand's name, the whole board and the pot's badge), each seat's
// balloon lies on the screen with its whole line inside it, clear of the header's line (the hand's
// number, the limits, the balance) and of the table's information, of every seat's plate, cards,
// word, hand's name and result, of every place a bet pile or the dealer button takes, of the
// board's cards, the pot's badge and every other seat's balloon. Under an upper seat's plate the
// balloon lay over its won pot's result; grown with its seat at its turn, an upper seat's reached
// the header's line and the lower middle seat's the pot's badge.
TEST_F(Table2SceneNames, AChatBalloonLeavesEveryResultPlateCardAndThePotInView)
{
    struct Moment
    {
        std::string name;
        bool showdown;
        int32_t grown; // the seat grown at its turn; 0: none
    };
    // The showdown last: its results stand until the next hand's deal, before any seat's turn.
    std::vector<Moment> moments = { { "during a hand", false, 0 } };
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        moments.push_back({ "during a hand, seat " + std::to_string(seat) + " grown at its turn", false, seat });
    moments.push_back({ "while a showdown's results stand", true, 0 });
    for (const float scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE(scale > 1.0f ? "960 x 720" : "640 x 480");
        BuiltSecondTable built(false, true, 0, scale);
        PokerTableScreen* screen = built.screen;
        PokerTableView* view = built.StartedView();
        ASSERT_NE(view, nullptr);
        const auto drawnLine = [&](ScriptRef<api::UI::Text> text, const char* line) {
            text->set_text(ScriptStringNew(line).Get());
            text->set_font(Font());
            return tabletest::DrawnBox(text.Get());
        };
        const tabletest::Box limits = drawnLine(screen->captionText, "LIMITS 10 / 20 / 1,000 / 5,000");
        const tabletest::Box info = drawnLine(screen->infoText, "SECOND TABLE   20 STAKE   BUY-IN 1K - 5K");
        const tabletest::Box number = drawnLine(screen->numberText, "Hand #12");
        const tabletest::Box balance = drawnLine(screen->amountText, "9,000");
        ASSERT_GT(limits.right, limits.left) << "the limits are drawn";
        ASSERT_GT(info.right, info.left) << "the information is drawn";
        const tabletest::Box screenBox = tabletest::WorldBox(built.canvas->get_transform().Get());
        for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
            view->SeatPlayer(seat, "bot" + std::to_string(seat) + "@Second table", "", "", 2, 5000.0, 0.0, 0.0);
        view->RefreshSeats();
        ASSERT_EQ(view->boardSlots.size(), 5u);
        ASSERT_TRUE(IsAlive(view->potBadge.Get()));
        const std::string chatLine = "nice hand, well played";
        for (const Moment& moment : moments)
        {
            SCOPED_TRACE(moment.name);
            for (size_t slot = 0; slot < view->boardSlots.size(); ++slot)
                view->boardSlots[slot]->get_gameObject()->SetActive(moment.showdown || slot < 3);
            view->potBadge->get_gameObject()->SetActive(true);
            view->potLabel->set_text(ScriptStringNew("1,240").Get());
            for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
            {
                PlayerSeatView* seatView = screen->GetSeatView(seat);
                seatView->PulseScale(seat == moment.grown);
                if (moment.showdown)
                {
                    seatView->HideBubble();
                    seatView->ShowResult({}, 620.0, 5580.0);
                    seatView->resultLabel->set_font(Font());
                    seatView->ShowHandName("Three of a kind");
                }
                else
                {
                    seatView->ShowBubble("ALL IN");
                }
                for (const auto& card : seatView->GetCards())
                    card->get_gameObject()->SetActive(true);
                view->ShowChat(seat, chatLine);
                seatView->chatLabel->set_font(Font());
            }
            built.scope.Frames(60, 0.02);
            if (moment.grown != 0)
            {
                ASSERT_GT(screen->GetSeatView(moment.grown)->get_transform()->get_localScale().x, 1.2f) << "the turn's pulse grows the seat";
            }
            struct Part
            {
                std::string what;
                tabletest::Box box;
            };
            const auto named = [](const std::string& what, int32_t number) { return what + " " + std::to_string(number); };
            const auto shown = [](const auto& ref) { return IsAlive(ref.Get()) && ref->get_gameObject()->get_activeInHierarchy(); };
            std::vector<Part> covered = { { "the limits line", limits }, { "the hand's number", number }, { "the balance", balance }, { "the table's information", info } };
            ASSERT_EQ(screen->seatChipMovers.size(), size_t(kSecondTableSeats));
            for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
            {
                PlayerSeatView* seatView = screen->GetSeatView(seat);
                covered.push_back({ named("the plate of seat", seat), tabletest::WorldBox(seatView->get_transform().Get()) });
                for (const auto& card : seatView->GetCards())
                    if (shown(card))
                        covered.push_back({ named("a card of seat", seat), tabletest::WorldBox(card->get_transform().Get()) });
                const std::pair<const char*, api::Component*> marks[] = { { "the word of seat", seatView->bubble.Get() },
                                                                          { "the hand's name of seat", seatView->handNameLabel.Get() },
                                                                          { "the result of seat", seatView->resultPanel.Get() } };
                for (const auto& [what, part] : marks)
                    if (part != nullptr && part->get_gameObject()->get_activeInHierarchy())
                        covered.push_back({ named(what, seat), tabletest::WorldBox(part->get_transform().Get()) });
                // The dealer button rests at any seat's anchor; a pile of six chips (three bets a round).
                // The world's length of a canvas point, read from a chip's width.
                tabletest::Box pile = tabletest::WorldBox(screen->seatChipMovers[size_t(seat - 1)]->get_transform().Get());
                const float point = (pile.right - pile.left) / Game::TableViews::kSecondTableChipSize;
                const api::Vector3 anchor = seatView->GetDealerAnchorPosition();
                const float button = 10.0f * point;
                covered.push_back({ named("the dealer button's place at seat", seat), tabletest::Box{ anchor.x - button, anchor.y - button, anchor.x + button, anchor.y + button } });
                pile.top += 5.0f * Game::TableViews::kSecondTableBetStep * point;
                covered.push_back({ named("the bet of seat", seat), pile });
            }
            for (size_t slot = 0; slot < view->boardSlots.size(); ++slot)
                if (shown(view->boardSlots[slot]))
                    covered.push_back({ named("board card", int32_t(slot + 1)), tabletest::WorldBox(view->boardSlots[slot]->get_transform().Get()) });
            covered.push_back({ "the pot's badge", tabletest::WorldBox(view->potBadge->get_transform().Get()) });
            for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
            {
                SCOPED_TRACE(named("the balloon of seat", seat));
                PlayerSeatView* seatView = screen->GetSeatView(seat);
                ASSERT_TRUE(seatView->chatBalloon->get_gameObject()->get_activeInHierarchy()) << "the balloon shows";
                const tabletest::Box balloon = tabletest::WorldBox(seatView->chatBalloon->get_transform().Get());
                EXPECT_TRUE(tabletest::Inside(balloon, screenBox)) << "the screen";
                EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(seatView->chatLabel.Get()), tabletest::Grown(balloon, tabletest::kGlyphSlack))) << "its line";
                const tabletest::DrawnLayout line = tabletest::LaidOut(seatView->chatLabel.Get());
                EXPECT_EQ(line.lines, 1) << "its line on one line";
                EXPECT_EQ(line.characters, int32_t(chatLine.size())) << "its line whole";
                for (const Part& part : covered)
                    EXPECT_TRUE(tabletest::Apart(balloon, part.box)) << part.what;
                for (int32_t other = seat + 1; other <= kSecondTableSeats; ++other)
                    EXPECT_TRUE(tabletest::Apart(balloon, tabletest::WorldBox(screen->GetSeatView(other)->chatBalloon->get_transform().Get())))
                        << named("the balloon of seat", other);
            }
        }
    }
}

// A seat at its turn, grown by its pulse, at every seat: its plate stays on the screen, the dealer
// button resting at it lies clear of the grown plate and on the screen, and its action word,
// popping in at its largest, lies on the screen and clear of the limits line under the header.
// The left seat's grown plate ran off the screen's edge, the dealer button lay over the grown
// plate's name, and an upper seat's word over the limits.
TEST_F(Table2SceneNames, ASeatAtItsTurnKeepsItsPlateTheDealerButtonAndItsWordClear)
{
    BuiltSecondTable built(false, true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    ASSERT_NE(view, nullptr);
    ScriptRef<api::UI::Text> caption = screen->captionText;
    ASSERT_TRUE(caption);
    caption->set_text(ScriptStringNew("LIMITS 10 / 20 / 1,000 / 5,000").Get());
    caption->set_font(Font());
    const tabletest::Box limits = tabletest::DrawnBox(caption.Get());
    ASSERT_GT(limits.right, limits.left) << "the limits are drawn";
    const tabletest::Box screenBox = tabletest::WorldBox(built.canvas->get_transform().Get());
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        view->SeatPlayer(seat, "bot" + std::to_string(seat) + "@Second table", "", "", 2, 5000.0, 0.0, 0.0);
        view->RefreshSeats();
        PlayerSeatView* seatView = screen->GetSeatView(seat);
        ASSERT_TRUE(seatView->get_gameObject()->get_activeInHierarchy());
        view->StartTurn(seat, 20.0f);
        view->MoveDealer(seat);
        built.scope.Frames(40, 0.02);
        const tabletest::Box plate = tabletest::WorldBox(seatView->get_transform().Get());
        ASSERT_GT(plate.right - plate.left, 130.0f) << "the turn grows the plate";
        EXPECT_TRUE(tabletest::Inside(plate, screenBox)) << "the grown plate and the screen";
        const tabletest::Box dealer = tabletest::WorldBox(screen->dealerButton->get_transform().Get());
        EXPECT_TRUE(tabletest::Apart(dealer, plate)) << "the dealer button and the grown plate";
        EXPECT_TRUE(tabletest::Inside(dealer, screenBox)) << "the dealer button and the screen";
        seatView->ShowBubble("FOLD");
        const tabletest::Box word = tabletest::WorldBox(seatView->bubble->get_transform().Get());
        EXPECT_TRUE(tabletest::Inside(word, screenBox)) << "the word and the screen";
        EXPECT_TRUE(tabletest::Apart(word, limits)) << "the word and the limits";
        view->StopTurn();
        built.scope.Frames(60, 0.02);
    }
}

// Each seat's parts as a hand shows them, every seat taken by a long name and its cards shown,
// the board's five cards and the pot's badge too: at rest, and with each seat in turn grown by
// its turn's pulse and the dealer button resting at it, no seat's card lies over any seat's
// plate, name or chips figure, a board card, the pot's badge or the dealer button; and no seat's
// shown hand's name lies over another seat's. Laid over the plate's upper half, every seat's
// cards covered its name's line, and the upper middle seat's hand's name lay over the upper
// right seat's.
TEST(Table2Scene, EverySeatsCardsAndHandsNameLieClearOfTheSeatsTheBoardAndThePot)
{
    BuiltSecondTable built(false, true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    ASSERT_NE(view, nullptr);
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        view->SeatPlayer(seat, "bot" + std::to_string(seat) + "@Second table", "", "", 2, 5000.0, 0.0, 0.0);
    view->RefreshSeats();
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        PlayerSeatView* seatView = screen->GetSeatView(seat);
        ASSERT_TRUE(seatView->get_gameObject()->get_activeInHierarchy()) << "seat " << seat;
        for (const auto& card : seatView->GetCards())
            card->get_gameObject()->SetActive(true);
        seatView->ShowHandName("Three of a kind");
    }
    ASSERT_EQ(view->boardSlots.size(), 5u);
    for (const auto& card : view->boardSlots)
        card->get_gameObject()->SetActive(true);
    ASSERT_TRUE(IsAlive(view->potBadge.Get()));
    view->potBadge->get_gameObject()->SetActive(true);
    const auto named = [](const std::string& what, int32_t number) { return what + " " + std::to_string(number); };
    // 0: every seat at rest; n: seat n grown at its turn.
    for (int32_t grown = 0; grown <= kSecondTableSeats; ++grown)
    {
        SCOPED_TRACE(grown == 0 ? std::string("every seat at rest") : named("grown seat", grown));
        if (grown != 0)
        {
            screen->GetSeatView(grown)->PulseScale(true);
            built.scope.Frames(20, 0.02);
            ASSERT_GT(screen->GetSeatView(grown)->get_transform()->get_localScale().x, 1.2f) << "the turn's pulse grows the seat";
        }
        // The dealer button at rest at the grown seat (its slide there over by the frames above).
        if (grown != 0)
        {
            view->MoveDealer(grown);
            built.scope.Frames(20, 0.02);
        }
        struct Part
        {
            std::string what;
            tabletest::Box box;
        };
        std::vector<Part> covered;
        for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        {
            PlayerSeatView* seatView = screen->GetSeatView(seat);
            covered.push_back({ named("the plate of seat", seat), tabletest::WorldBox(seatView->get_transform().Get()) });
            covered.push_back({ named("the name of seat", seat), tabletest::WorldBox(seatView->nameLabel->get_transform().Get()) });
            covered.push_back({ named("the chips figure of seat", seat), tabletest::WorldBox(seatView->stackLabel->get_transform().Get()) });
        }
        for (size_t slot = 0; slot < view->boardSlots.size(); ++slot)
            covered.push_back({ named("board card", int32_t(slot + 1)), tabletest::WorldBox(view->boardSlots[slot]->get_transform().Get()) });
        covered.push_back({ "the pot's badge", tabletest::WorldBox(view->potBadge->get_transform().Get()) });
        if (grown != 0)
        {
            ASSERT_TRUE(screen->dealerButton->get_gameObject()->get_activeInHierarchy()) << "the dealer button shows";
            covered.push_back({ named("the dealer button at seat", grown), tabletest::WorldBox(screen->dealerButton->get_transform().Get()) });
        }
        for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        {
            PlayerSeatView* seatView = screen->GetSeatView(seat);
            const auto& cards = seatView->GetCards();
            for (size_t slot = 0; slot < cards.size(); ++slot)
                for (const Part& part : covered)
                    EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(cards[slot]->get_transform().Get()), part.box))
                        << "card " << slot + 1 << " of seat " << seat << " and " << part.what;
            const tabletest::Box handName = tabletest::WorldBox(seatView->handNameLabel->get_transform().Get());
            for (int32_t other = seat + 1; other <= kSecondTableSeats; ++other)
                EXPECT_TRUE(tabletest::Apart(handName, tabletest::WorldBox(screen->GetSeatView(other)->handNameLabel->get_transform().Get())))
                    << "the hand's names of seats " << seat << " and " << other;
        }
        if (grown != 0)
        {
            screen->GetSeatView(grown)->PulseScale(false);
            built.scope.Frames(20, 0.02);
        }
    }
}

// The top-up strip says what its three amounts are: a caption in the strip's words ("Top up"),
// drawn inside the strip and clear of every amount button, whose own texts are the amounts. The
// strip showed three bare figures.
TEST_F(Table2SceneNames, TheTopUpStripSaysWhatItsAmountsOffer)
{
    BuiltSecondTable built(true, true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    ASSERT_NE(view->GetController(), nullptr);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    PokerTableModel* model = view->GetModel();
    model->minBuyIn = 1000;
    model->maxBuyIn = 5000;
    view->SeatPlayer(2, "dana", "", "", 2, 800.0, 0.0, 0.0);
    view->OnHandFinished();
    Game::TableViews::TopUpPanel* panel = screen->topUpPanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsOpen());
    std::vector<api::UI::Button*> buttons = { panel->firstAmountButton.Get(), panel->secondAmountButton.Get(), panel->thirdAmountButton.Get() };
    // The strip's shown texts that are no amount button's.
    std::vector<api::UI::Text*> captions;
    ScriptRef<ScriptArray> texts = panel->GetComponentsInChildren<api::UI::Text>(false);
    for (size_t i = 0; i < ScriptArrayLength(texts.Get()); ++i)
    {
        auto* text = static_cast<api::UI::Text*>(texts->At<ScriptObject*>(uint32_t(i)));
        if (std::none_of(buttons.begin(), buttons.end(), [&](api::UI::Button* b) { return text->get_transform()->IsChildOf(b->get_transform().Get()); }))
            captions.push_back(text);
    }
    ASSERT_EQ(captions.size(), 1u) << "one caption";
    EXPECT_EQ(gametest::Utf8(captions[0]->get_text()), Game::Localization::Get(lit::kLocTopUpCaption));
    captions[0]->set_text(ScriptStringNew("Top up").Get());
    captions[0]->set_font(Font());
    const tabletest::Box drawn = tabletest::DrawnBox(captions[0]);
    ASSERT_GT(drawn.right, drawn.left) << "the caption is drawn";
    EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(panel->get_transform().Get()))) << "the strip";
    for (api::UI::Button* button : buttons)
        EXPECT_TRUE(tabletest::Apart(drawn, tabletest::WorldBox(button->get_transform().Get()))) << gametest::Utf8(button->get_name());
}

// At the player's turn nothing lies over his action buttons (fold, check or call, raise): every
// graphic of the laid-out table drawn after a button (the pre-selected actions' plates at the
// lower left among them) is clear of it, and each pre-action's caption, in a font of the game's
// metrics, is drawn inside its plate. The fold plate once reached over the fold button's left end.
TEST_F(Table2SceneNames, AtThePlayersTurnNothingLiesOverAnActionButton)
{
    BuiltSecondTable built(false, true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    ASSERT_NE(view, nullptr);
    view->ShowOptions(9, 1500.0, 0.0, 100.0, 1500.0);
    ASSERT_TRUE(screen->IsActionPanelShown());

    // The canvas's shown graphics in the order they are drawn: a node before its children, the
    // children in order.
    std::vector<api::Transform*> drawn;
    std::function<void(api::Transform*)> walk = [&](api::Transform* node) {
        if (!node->get_gameObject()->get_activeInHierarchy())
            return;
        if (node->GetComponent<api::UI::Image>() || node->GetComponent<api::UI::Text>())
            drawn.push_back(node);
        for (int32_t i = 0; i < node->get_childCount(); ++i)
            walk(node->GetChild(i).Get());
    };
    walk(built.canvas->get_transform().Get());
    for (const char* name : { "Fold", "CheckOrCall", "Raise" })
    {
        SCOPED_TRACE(name);
        ScriptRef<api::Transform> button = screen->actionPanel->get_transform()->Find(ScriptStringNew(name).Get());
        ASSERT_TRUE(IsAlive(button.Get()));
        ASSERT_TRUE(button->get_gameObject()->get_activeInHierarchy()) << "the turn shows the button";
        const auto at = std::find(drawn.begin(), drawn.end(), button.Get());
        ASSERT_NE(at, drawn.end());
        const tabletest::Box box = tabletest::WorldBox(button.Get());
        for (auto later = at + 1; later != drawn.end(); ++later)
        {
            if ((*later)->IsChildOf(button.Get()))
                continue;
            EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(*later)))
                << gametest::Utf8((*later)->get_parent()->get_name()) << "/" << gametest::Utf8((*later)->get_name()) << " lies over it";
        }
    }

    // The captions as the game's English texts read them.
    struct Case
    {
        const char* name;
        const char* caption;
    };
    namespace lit = GameLiterals::TableViews;
    const Case cases[] = { { lit::kPreActionCall, "Call any" }, { lit::kPreActionFold, "Fold" }, { lit::kPreActionCallAmount, "Call amount" } };
    ASSERT_EQ(screen->actionToggles.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        Game::NamedToggleItem* item = screen->actionToggles[i].Get();
        ASSERT_EQ(item->GetName(), cases[i].name);
        ScriptRef<api::Transform> label = item->toggle->get_transform()->Find(ScriptStringNew("Label").Get());
        ASSERT_TRUE(IsAlive(label.Get()));
        ScriptRef<api::UI::Text> text = label->GetComponent<api::UI::Text>();
        ASSERT_TRUE(text);
        text->set_text(ScriptStringNew(cases[i].caption).Get());
        text->set_font(Font());
        const tabletest::Box glyphs = tabletest::DrawnBox(text.Get());
        EXPECT_GT(glyphs.right, glyphs.left) << "the caption is drawn";
        EXPECT_TRUE(tabletest::Inside(glyphs, tabletest::WorldBox(item->get_transform().Get()))) << "its plate";
    }
}

// A new hand from the server clears the last hand's words on every seat, whatever the action:
// an all-in's "ALL IN" once stayed on the seat of a bot holding thousands of chips hands later.
TEST(Table2Scene, ANewHandClearsTheLastHandsActionWords)
{
    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    const auto command = [&](const char* name, TypedObjectRef reply) {
        const bindingstest::Raised raised = bindingstest::Catch([&] { link->OnCommand(std::string(name), reply); });
        EXPECT_FALSE(raised.raised) << name << ": " << raised.className << " " << raised.message;
    };
    // Every action code of the server that shows a word (the blinds' two show none), a seat each.
    const int32_t codes[] = { 1, 4, 5, 6, 7, 8, 9 };
    for (size_t i = 0; i < std::size(codes); ++i)
    {
        const int32_t code = codes[i];
        SCOPED_TRACE(code);
        const int32_t seat = int32_t(i) % kSecondTableSeats + 1;
        view->SeatPlayer(seat, "p" + std::to_string(seat), "", "", 2, 5000.0, 0.0, 0.0);
        view->RefreshSeats();
        command(lit::kCmdPlayerAction, Reply([&](TypedObject& d) {
                    d.PutInt(lit::kKeyAction, code);
                    d.PutInt(lit::kKeySeat, seat);
                    d.PutDouble(lit::kKeyAmount, code == 1 ? 0.0 : 100.0);
                }));
        PlayerSeatView* seatView = screen->GetSeatView(seat);
        ASSERT_TRUE(seatView->bubble->get_gameObject()->get_activeSelf()) << "the action shows its word";
        built.scope.Frames(60, 0.02);
        command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
        built.scope.Frames(2, 0.02);
        EXPECT_FALSE(seatView->bubble->get_gameObject()->get_activeInHierarchy()) << "the new hand shows no word";
        EXPECT_EQ(gametest::Utf8(seatView->bubble->GetComponentInChildren<api::UI::Text>(true)->get_text()), "");
    }
}

// The pre-selected call of the amount names the amount the seated player owes as the bets come
// ("Call 20"), takes its choice back when a raise changes the amount, and goes, plate and all,
// once nothing is owed. It read "Call amount" with no amount at every bet.
TEST(Table2Scene, TheCallOfTheAmountNamesWhatThePlayerOwes)
{
    namespace tl = GameLiterals::TableScreen;
    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ASSERT_EQ(screen->actionToggles.size(), 3u);
    Game::NamedToggleItem* item = screen->actionToggles[2].Get();
    ASSERT_EQ(item->GetName(), lit::kPreActionCallAmount);
    const auto caption = [&] { return gametest::Utf8(item->toggle->GetComponentInChildren<api::UI::Text>(true)->get_text()); };
    const auto shown = [&] { return item->get_gameObject()->get_activeInHierarchy(); };
    // The pre-selected actions' group shows only while she can act on it: seated, dealt and not
    // folded (it offered "Call any" and "Fold" before she sat and after her fold).
    ScriptRef<api::Transform> group = built.canvas->get_transform()->Find(ScriptStringNew("AutoActions").Get());
    ASSERT_TRUE(IsAlive(group.Get()));
    const auto groupShown = [&] { return group->get_gameObject()->get_activeInHierarchy(); };
    EXPECT_FALSE(groupShown()) << "before she sits";
    // Before the player has a seat the choice names no amount, and so does not show: shown, it
    // read a bare "Call amount". Another seat's bet owes her nothing either.
    EXPECT_FALSE(shown()) << "shown to a player not seated, as \"" << caption() << "\"";
    view->SeatPlayer(1, "erin", "", "", 2, 5000.0, 0.0, 0.0);
    view->SeatPlayer(3, "finn", "", "", 2, 5000.0, 0.0, 0.0);
    view->RefreshSeats();
    link->OnCommand(std::string(lit::kCmdPlayerAction), Reply([&](TypedObject& d) {
                        d.PutInt(lit::kKeyAction, 6);
                        d.PutInt(lit::kKeySeat, 1);
                        d.PutDouble(lit::kKeyAmount, 20.0);
                    }));
    EXPECT_FALSE(shown()) << "shown to a player not seated, as \"" << caption() << "\"";
    link->OnCommand(std::string(lit::kCmdNewHand), Reply([](TypedObject&) {}));
    view->SeatPlayer(2, "dana", "", "", 2, 1000.0, 0.0, 0.0);
    view->RefreshSeats();
    EXPECT_FALSE(groupShown()) << "seated, before her cards";
    const auto act = [&](int32_t code, int32_t seat, double amount) {
        const bindingstest::Raised raised = bindingstest::Catch([&] {
            link->OnCommand(std::string(lit::kCmdPlayerAction), Reply([&](TypedObject& d) {
                                d.PutInt(lit::kKeyAction, code);
                                d.PutInt(lit::kKeySeat, seat);
                                d.PutDouble(lit::kKeyAmount, amount);
                            }));
        });
        EXPECT_FALSE(raised.raised) << raised.className << " " << raised.message;
        built.scope.Frames(3, 0.02);
    };
    view->Deal(2, { PlayingCard{ 1, 1 }, PlayingCard{ 2, 13 } });
    EXPECT_FALSE(groupShown()) << "her cards still in the air";
    // Another seat's bet while her cards fly: she holds none yet.
    act(6, 1, 20.0);
    EXPECT_FALSE(groupShown()) << "a bet while her cards are still in the air";
    built.scope.Frames(100, 0.02);
    EXPECT_TRUE(groupShown()) << "dealt into the hand";
    const std::string call = Game::Localization::Get(tl::kLocCall);

    EXPECT_TRUE(shown());
    EXPECT_EQ(caption(), call + " 20");
    item->toggle->set_isOn(true);
    act(6, 3, 60.0);
    EXPECT_TRUE(shown());
    EXPECT_EQ(caption(), call + " 60") << "the raise's amount";
    EXPECT_FALSE(item->toggle->get_isOn()) << "a call of 20 is no call of 60";
    act(5, 2, 60.0);
    EXPECT_FALSE(shown()) << "nothing owed, no call of an amount";
    ScriptRef<api::Transform> plate = built.canvas->get_transform()->Find(ScriptStringNew("AutoActions").Get())->Find(
        ScriptStringNew((std::string(lit::kPreActionCallAmount) + ".plate").c_str()).Get());
    ASSERT_TRUE(IsAlive(plate.Get()));
    EXPECT_FALSE(plate->get_gameObject()->get_activeSelf()) << "its plate goes with it";
    EXPECT_TRUE(groupShown());
    screen->actionToggles[0]->toggle->set_isOn(true);
    act(6, 3, 150.0);
    act(4, 2, 0.0); // her fold
    EXPECT_FALSE(groupShown()) << "after her fold";
    EXPECT_FALSE(screen->IsAnyActionToggleOn()) << "the choice left on goes with it";
    // The street's end puts the seats' words back; she stays out of the hand.
    view->ResetActions();
    act(6, 3, 300.0);
    EXPECT_FALSE(groupShown()) << "a later street's bet after her fold";
    link->OnCommand(std::string(lit::kCmdNewHand), Reply([](TypedObject&) {}));
    built.scope.Frames(3, 0.02);
    EXPECT_FALSE(groupShown()) << "the next hand, before her cards";
}

// The check-or-call button says what a press does, from the first turn on: the server's options
// write its caption (a call of 10 reads "CALL 10", a check "CHECK", a call of the whole stack
// "ALL IN") and it stays so once the button's label has started and when the panel shows again
// at a later turn. Its label's own localised key once put "Check" back over a call of 10.
TEST(Table2Scene, TheCallButtonSaysWhatItDoesAtEveryTurn)
{
    namespace lit = GameLiterals::TableViews;
    BuiltSecondTable built(true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    const auto word = [](const char* key) { return Game::UpperCaseRoot(Game::Localization::Get(key)); };
    struct Case
    {
        int32_t option; // the server's option code
        double call;
        double raiseMinimum, raiseMaximum;
        std::string caption;
    };
    const Case cases[] = {
        { 2, 10.0, 30.0, 990.0, word(lit::kLocScreenAmountLabel) + " 10" },
        { 3, 20.0, 0.0, 0.0, word(lit::kLocScreenAmountLabel) + " 20" },
        { 4, 0.0, 20.0, 990.0, word(lit::kLocScreenResultDefault) },
        { 1, 0.0, 0.0, 0.0, word(lit::kLocScreenResultDefault) },
        { 5, 990.0, 0.0, 0.0, word(lit::kLocScreenAllIn) },
        { 2, 10.0, 30.0, 990.0, word(lit::kLocScreenAmountLabel) + " 10" },
    };
    ScriptRef<api::Transform> button = screen->actionPanel->get_transform()->Find(ScriptStringNew("CheckOrCall").Get());
    ASSERT_TRUE(IsAlive(button.Get()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option);
        const bindingstest::Raised raised = bindingstest::Catch([&] {
            link->OnCommand(std::string(lit::kCmdYourOptions), Reply([&](TypedObject& d) {
                                d.PutInt(lit::kKeyOption, c.option);
                                d.PutText(lit::kKeyNoteA, std::string());
                                d.PutDouble(lit::kKeyActionAmount, c.call);
                                d.PutDouble(lit::kKeyRaiseLimitA, c.raiseMinimum);
                                d.PutDouble(lit::kKeyRaiseLimitB, c.raiseMaximum);
                            }));
        });
        ASSERT_FALSE(raised.raised) << raised.className << " " << raised.message;
        built.scope.Frames(3, 0.02);
        ASSERT_TRUE(button->get_gameObject()->get_activeInHierarchy()) << "the turn shows the button";
        EXPECT_EQ(gametest::Utf8(button->GetComponentInChildren<api::UI::Text>()->get_text()), c.caption);
        // The turn answered: the panel goes until the next one.
        screen->ShowActionPanel(false);
        built.scope.Frames(1, 0.02);
    }
}

// The automatic call of the options' amount, against the local game server: with its toggle on,
// an options message with a call of 37.6 sends the server one call of 37 (rounded down) and shows
// no action panel; the toggle goes off. The server's own first turn is answered by the call
// button and its hand played out first.
TEST(Table2Scene, TheAutomaticCallOfTheAmountSendsTheServerTheOptionsCallRoundedDown)
{
    namespace lit = GameLiterals::TableViews;
    using Script = gameserver::Table2ScreenScript;
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer();
    ASSERT_TRUE(server);
    BuiltSecondTable built(false, false, int32_t(server->Port()));
    ASSERT_TRUE(built.signedIn);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    ASSERT_NE(view, nullptr);
    auto until = [&](const std::function<bool()>& done) { return gametest::FramesUntil(built.scope, done, 0.002); };
    auto actions = [&] { return gameserver::CommandRecords(server->GameRecords("dana"), lit::kCmdPlayerAction); };

    ASSERT_TRUE(until([&] { return screen->IsActionPanelShown(); })) << "the server's turn";
    view->OnUiEvent(lit::kEvtCall, nullptr, nullptr);
    ASSERT_TRUE(until([&] { return actions().size() == 1; }));
    const Game::TableViews::SeatModel* own = view->GetModel()->SeatRecord(Script::kUserSeat);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(until([&] { return own->stack == Script::kStartChips + Script::kScriptedCall; })) << "the hand paid out";
    ASSERT_FALSE(screen->IsActionPanelShown());

    ASSERT_EQ(screen->actionToggles.size(), 3u);
    Game::NamedToggleItem* toggle = screen->actionToggles[2].Get();
    ASSERT_EQ(toggle->GetName(), lit::kPreActionCallAmount);
    toggle->toggle->set_isOn(true);
    TypedObjectRef options = TypedObject::NewInstance();
    options->PutInt(lit::kKeyOption, 3);
    options->PutText(lit::kKeyNoteA, std::string());
    options->PutDouble(lit::kKeyActionAmount, 37.6);
    options->PutDouble(lit::kKeyRaiseLimitA, 0.0);
    options->PutDouble(lit::kKeyRaiseLimitB, 0.0);
    ASSERT_TRUE(server->PushExtension("dana", lit::kCmdYourOptions, gameserver::TableScreenScript::Envelope(0, {}, options)));
    ASSERT_TRUE(until([&] { return actions().size() == 2; }));
    EXPECT_EQ(gameserver::ValueTexts(actions()[1].values),
              (std::vector<std::string>{ std::string(lit::kKeyAction) + ":8=" + lit::kActionCall, std::string(lit::kKeyActionAmount) + ":4=37" }));
    EXPECT_FALSE(screen->IsActionPanelShown());
    EXPECT_FALSE(screen->IsAnyActionToggleOn());
    built.scope.Frames(5, 0.02);
    EXPECT_EQ(actions().size(), 2u) << "one call";
}
// The seats' bets as the server sends them: three bets from every seat fly two chips each from
// the seat's chips figure to its bet place and rest there, piled, on the felt, clear of every
// seat's plate, name and cards (each seat grown at its turn too), of the board, the pot's badge
// and the dealer button at every seat. The pots message takes them into the pot: nothing rests
// at any bet place after it, nor after a new hand that follows a round's bets. The scene's seats
// had no chips at all, and the gather flew new chips past the resting ones, which stayed.
TEST(Table2Scene, EverySeatsBetRestsOnTheFeltClearOfTheSeatsAndGoesWithTheGatherAndTheNewHand)
{
    BuiltSecondTable built(true, true);
    PokerTableScreen* screen = built.screen;
    PokerTableView* view = built.StartedView();
    Game::TableViews::TableNetController* link = view->GetController();
    ASSERT_NE(link, nullptr);
    const auto command = [&](const char* name, TypedObjectRef reply) {
        const bindingstest::Raised raised = bindingstest::Catch([&] { link->OnCommand(std::string(name), reply); });
        EXPECT_FALSE(raised.raised) << name << ": " << raised.className << " " << raised.message;
    };
    const auto bet = [&](int32_t seat, double amount) {
        command(lit::kCmdPlayerAction, Reply([&](TypedObject& d) {
                    d.PutInt(lit::kKeyAction, 6);
                    d.PutInt(lit::kKeySeat, seat);
                    d.PutDouble(lit::kKeyAmount, amount);
                }));
    };
    // The chips shown at a seat's bet place.
    const auto chipsAt = [&](int32_t seat) {
        std::vector<tabletest::Box> chips;
        api::Transform* place = screen->GetSeatChipMover(seat)->container.Get();
        for (int32_t i = 0; i < place->get_childCount(); ++i)
            if (ScriptRef<api::Transform> chip = place->GetChild(i); chip->get_gameObject()->get_activeInHierarchy())
                chips.push_back(tabletest::WorldBox(chip.Get()));
        return chips;
    };
    ASSERT_EQ(screen->SeatChipMovers().size(), size_t(kSecondTableSeats));
    command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        view->SeatPlayer(seat, "p" + std::to_string(seat), "", "", 2, 5000.0, 0.0, 0.0);
    view->RefreshSeats();
    for (int32_t round = 0; round < 3; ++round)
        for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
            bet(seat, 100.0);
    built.scope.Frames(150, 0.02);

    ScriptRef<api::Transform> felt = built.canvas->get_transform()->Find(ScriptStringNew("Felt").Get());
    ASSERT_TRUE(felt);
    // The felt's green, inside its rim.
    const tabletest::Box table = tabletest::Grown(tabletest::WorldBox(felt.Get()), -30.0f);
    std::vector<std::pair<std::string, tabletest::Box>> resting;
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        const std::vector<tabletest::Box> chips = chipsAt(seat);
        EXPECT_EQ(chips.size(), 6u) << "two chips a bet";
        const float* at = Game::TableViews::kSecondTableBetPlaces[seat - 1];
        for (const tabletest::Box& chip : chips)
        {
            EXPECT_NEAR((chip.left + chip.right) / 2.0f, at[0], 0.5f) << "on its bet place";
            EXPECT_TRUE(tabletest::Inside(chip, table)) << "on the felt";
            resting.push_back({ "seat " + std::to_string(seat) + "'s chip", chip });
        }
    }
    ASSERT_FALSE(resting.empty());
    // Every chip against every seat's plate, name, stack and cards, each seat grown at its turn
    // in turn, and against the board and the pot's badge.
    const auto expectClear = [&](const std::string& what, const tabletest::Box& box) {
        for (const auto& [chip, chipBox] : resting)
            EXPECT_TRUE(tabletest::Apart(chipBox, box)) << chip << " and " << what;
    };
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
    {
        PlayerSeatView* seatView = screen->GetSeatView(seat);
        for (bool grown : { false, true })
        {
            seatView->PulseScale(grown);
            built.scope.Frames(20, 0.02);
            const std::string at = "seat " + std::to_string(seat) + (grown ? " grown" : "");
            expectClear(at + "'s plate", tabletest::WorldBox(seatView->get_transform().Get()));
            expectClear(at + "'s name", tabletest::WorldBox(seatView->nameLabel->get_transform().Get()));
            expectClear(at + "'s stack", tabletest::WorldBox(seatView->stackLabel->get_transform().Get()));
            for (const auto& card : seatView->cards)
                expectClear(at + "'s card", tabletest::WorldBox(card->get_transform().Get()));
        }
        seatView->PulseScale(false);
        built.scope.Frames(20, 0.02);
        view->MoveDealer(seat);
        built.scope.Frames(30, 0.02);
        expectClear("the dealer button at seat " + std::to_string(seat), tabletest::WorldBox(screen->dealerButton->get_transform().Get()));
    }
    for (const auto& card : view->boardSlots)
        expectClear("a board card", tabletest::WorldBox(card->get_transform().Get()));
    expectClear("the pot's badge", tabletest::WorldBox(view->potBadge->get_transform().Get()));

    // The pots: the bets fly to the pot's badge and no chip stays at a bet place.
    command(lit::kCmdPots, Reply([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 1800 }); }));
    built.scope.Frames(150, 0.02);
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        EXPECT_TRUE(chipsAt(seat).empty()) << "seat " << seat << "'s chips after the gather";
    // A round's bets, then the next hand: none of them stays.
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        bet(seat, 50.0);
    built.scope.Frames(150, 0.02);
    EXPECT_EQ(chipsAt(1).size(), 2u);
    command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
    built.scope.Frames(150, 0.02);
    for (int32_t seat = 1; seat <= kSecondTableSeats; ++seat)
        EXPECT_TRUE(chipsAt(seat).empty()) << "seat " << seat << "'s chips after the new hand";
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(lit::kSeatChipPool);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->SpawnedCount(), 0u) << "every chip back in the pool";
}

// A won pot's chips fly from the pot's badge to the winner's chips figure, a shown hand's award
// and an uncontested one alike, and go back to the pool as they land: every chip of the flight is
// seen on its way between the two, then at the seat, and at the end none lies at the pot, at a
// bet place or anywhere else. The award paid the pot out with no chip moving.
TEST(Table2Scene, AWonPotsChipsFlyFromThePotsBadgeToTheWinnersSeatAndGoBackToThePool)
{
    struct Case
    {
        const char* what;
        bool handShown; // the showdown names the winner's hand (else the pot goes uncontested)
    };
    for (const Case& c : { Case{ "a shown hand", true }, Case{ "no hand shown", false } })
    {
        SCOPED_TRACE(c.what);
        BuiltSecondTable built(true, true);
        PokerTableScreen* screen = built.screen;
        PokerTableView* view = built.StartedView();
        ASSERT_NE(view, nullptr);
        Game::TableViews::TableNetController* link = view->GetController();
        ASSERT_NE(link, nullptr);
        const auto command = [&](const char* name, TypedObjectRef reply) {
            const bindingstest::Raised raised = bindingstest::Catch([&] { link->OnCommand(std::string(name), reply); });
            EXPECT_FALSE(raised.raised) << name << ": " << raised.className << " " << raised.message;
        };
        const int32_t winnerSeat = 3;
        view->SeatPlayer(1, "dana", "", "", 2, 1500.0, 0.0, 0.0);
        view->SeatPlayer(winnerSeat, "erin", "", "", 2, 2200.0, 0.0, 0.0);
        view->RefreshSeats();
        command(lit::kCmdNewHand, Reply([](TypedObject&) {}));
        command(lit::kCmdPots, Reply([](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 400 }); }));
        built.scope.Frames(5, 0.02);
        ASSERT_TRUE(view->potBadge->get_gameObject()->get_activeInHierarchy()) << "the pot shows before the award";
        const api::Vector3 pot = view->potBadge->get_transform()->get_position();
        PlayerSeatView* winnerView = screen->GetSeatView(winnerSeat);
        const api::Vector3 seat = winnerView->chipPoint->get_position();
        // The seat's chips figure, where the won chips come to rest.
        const tabletest::Box figure = tabletest::WorldBox(winnerView->stackLabel->get_transform().Get());
        ASSERT_GT(api::Vector3::Distance(pot, seat), 50.0f);

        const std::vector<int32_t> cards = { 100014, 200014, 300012, 400012, 100005, 200007, 300009 };
        command(lit::kCmdShowdown, Reply([&](TypedObject& d) {
                    d.PutInt(lit::kKeyPotIndex, 1);
                    d.PutDouble(lit::kKeyPotTaken, 400.0);
                    TypedObjectRef winner = TypedObject::NewInstance();
                    winner->PutInt(lit::kKeySeat, winnerSeat);
                    winner->PutDouble(lit::kKeyWon, 400.0);
                    winner->PutDouble(lit::kKeyResultAmount, 2600.0);
                    if (c.handShown)
                    {
                        winner->PutInt(lit::kKeyHandRank, 2);
                        winner->PutIntArray(lit::kKeyCards, cards);
                    }
                    auto winners = TypedArray::NewInstance();
                    winners->AddObject(winner);
                    d.PutArray(lit::kKeyWinners, winners);
                    d.PutArray(lit::kKeyHands, TypedArray::NewInstance());
                }));

        // Every shown chip of every pile, frame by frame (the clock driven, 0.02 s a frame) until
        // none is shown: each one either waits at the pot, flies on the line from it to the seat
        // (within half a chip of it: the chips land piled a step apart), or has landed on the
        // seat's chips figure.
        struct Seen
        {
            bool flew = false;
            bool landed = false;
        };
        std::map<api::Transform*, Seen> seen;
        const api::Vector3 path = seat - pot;
        bool settled = false;
        for (int32_t frame = 0; frame < 500 && !settled; ++frame)
        {
            built.scope.Frame(0.02);
            settled = true;
            for (const auto& pile : screen->SeatChipMovers())
            {
                api::Transform* place = pile->container.Get();
                for (int32_t i = 0; i < place->get_childCount(); ++i)
                {
                    ScriptRef<api::Transform> chip = place->GetChild(i);
                    if (!chip->get_gameObject()->get_activeInHierarchy())
                        continue;
                    settled = false;
                    const api::Vector3 at = chip->get_position();
                    const api::Vector3 fromPot = at - pot;
                    // Where along the line the chip is (0 at the pot, 1 at the seat) and how far
                    // off it.
                    const float along = api::Vector3::Dot(fromPot, path) / path.get_sqrMagnitude();
                    const float off = api::Vector3::Distance(at, pot + path * along);
                    Seen& record = seen[chip.Get()];
                    if (std::abs(at.x - seat.x) < 0.5f && at.y >= figure.bottom && at.y <= figure.top)
                        record.landed = true;
                    else if (api::Vector3::Distance(at, pot) < 0.5f)
                        continue; // waiting for its turn to fly
                    else if (off < Game::TableViews::kSecondTableChipSize / 2.0f && along > 0.0f && along < 1.1f)
                        record.flew = true;
                    else
                        ADD_FAILURE() << "a chip off the way from the pot to the seat, frame " << frame << " at " << at.x << "," << at.y;
                }
            }
        }
        EXPECT_TRUE(settled) << "chips still shown";
        EXPECT_EQ(seen.size(), size_t(lit::kSeatChipCount)) << "the award's chips";
        for (const auto& [chip, record] : seen)
        {
            EXPECT_TRUE(record.flew) << "a chip never seen on its way to the seat";
            EXPECT_TRUE(record.landed) << "a chip never seen at the seat";
        }
        GameKits::SpawnPool* chips = GameKits::PoolRegistry::TryGet(lit::kSeatChipPool);
        ASSERT_NE(chips, nullptr);
        EXPECT_EQ(chips->SpawnedCount(), 0u) << "every chip back in the pool";
        EXPECT_FALSE(view->potBadge->get_gameObject()->get_activeInHierarchy()) << "the paid pot's badge";
    }
}
} // namespace table2scenetests
