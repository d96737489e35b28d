// The first table screen's scene as the art kit lays it out: the context and its three parts
// found through the hub, nine seats each with its view and empty-seat button, the board, the
// pots and the action bar in the view's fields, and the network view awake on a scene's
// connection (or warning without one); the turn's controls (fold, call, the raise panel with its
// slider) reach the server with the amount chosen, the acting seat's timer runs and every seat
// lies on the screen; a seat back in from sitting out reads white, and a received sticker shows
// its picture on its seat for a moment.
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Helpers/GameUtilityLiterals.h"

#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/Shared/StickerPanel.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Tables/Shared/Testing/SeatChipsCaptionCheck.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Content/Scripts/ContentGameScreens.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/FirstScreen/SeatPlayerState.h"
#include "Game/Tables/FirstScreen/TableNetView.h"
#include "Game/Tables/FirstScreen/TableSeatModel.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace tablescreenscenetests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableScreen;

// A reply of the server's, its data under the data key, done (status 0) unless said otherwise.
TypedObjectRef Reply(const TypedObjectRef& data, int32_t status = 0)
{
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyStatus, status);
    reply->PutObject(lit::kKeyData, data);
    return reply;
}

// A hand's result as the server sends it at a showdown: seat 3 took the one pot of 400 (3,600 in
// its stack after) with a hand of `handRank`, its best five `best`, its own two cards the first
// two of them; no hand shown but the winner's.
// Sends the table's net view a reply of that command, its data filled by the caller.
std::function<void(const char*, const std::function<void(TypedObject&)>&)> ReplySender(ScriptRef<Game::TableNetView> net)
{
    return [net](const char* command, const std::function<void(TypedObject&)>& fill) {
        TypedObjectRef data = TypedObject::NewInstance();
        fill(*data);
        net->OnExtensionReply(command, Reply(data));
    };
}

TypedObjectRef SeatThreeWins(int32_t handRank, const std::vector<int32_t>& best)
{
    TypedObjectRef winner = TypedObject::NewInstance();
    winner->PutInt(lit::kKeySeat, 3);
    winner->PutInt(lit::kKeyHandRank, handRank);
    winner->PutIntArray(lit::kKeyCards, std::vector<int32_t>{ best[0], best[1] });
    winner->PutIntArray(lit::kKeyBestCards, best);
    winner->PutDouble(lit::kKeyWinAmount, 400);
    winner->PutDouble(lit::kKeyWinChips, 3600);
    TypedArrayRef winners = TypedArray::NewInstance();
    winners->AddObject(std::move(winner));
    TypedObjectRef data = TypedObject::NewInstance();
    data->PutInt(lit::kKeyPot, 1);
    data->PutDouble(lit::kKeyPotAmount, 400);
    data->PutArray(lit::kTextWinners, winners);
    data->PutArray(lit::kKeyShownHands, TypedArray::NewInstance());
    return Reply(data);
}

struct BuiltScreen
{
    tablescreentest::SceneLoadRecorder loads;
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> canvas;
    Game::TableView* view = nullptr;
    Game::MessageHub* hub = nullptr;

    // ownCanvas: the controls on a canvas object of their own beside the screen's root, as the
    // game's scene builds them (a closed control there is found by the presenter only through
    // the view).
    explicit BuiltScreen(bool withConnection, bool ownCanvas = false)
    {
        Game::UIManager::GetInstance()->HideLoading(true);
        if (withConnection)
        {
            manager = scope.AddScript<Game::ConnectionManager>(gametest::GameClass("ConnectionManager"));
            auto recorder = std::make_unique<tablescreentest::RequestRecorder>();
            client = recorder.get();
            manager->client = std::move(recorder);
            manager->SetConnectionKind(Game::kConnectionKindServerClient);
        }
        root = scope.MakeObject("Table Screen");
        canvas = ownCanvas ? scope.MakeObject("Table Canvas") : root;
        view = Game::BuildTableScreen(root.Get(), canvas.Get());
        hub = root->GetComponent<Game::MessageHub>().Get();
        scope.Frame(0.02); // the parts start
    }
    Game::ConnectionManager* manager = nullptr;
    tablescreentest::RequestRecorder* client = nullptr;
};

// The table screen built on a canvas of the game's size, with no connection and its parts not
// yet started, for the tests that measure where its parts and words lie on the game's screen.
struct GameSizedScreen
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> canvas;
    Game::TableView* view = nullptr;

    // scale: above 0, the canvas draws its points at that many pixels each, as a window of that
    // many times the game's size scales it (1.5 in a 960 x 720 window).
    explicit GameSizedScreen(float scale = 0.0f)
    {
        Game::UIManager::GetInstance()->HideLoading(true);
        root = scope.MakeObject("Table Screen");
        canvas = Game::Kit::Node("Canvas", nullptr, Game::Kit::Centre(0.0f, 0.0f, Game::Kit::kLayoutWidth, Game::Kit::kLayoutHeight));
        if (scale > 0.0f)
            canvas->AddComponent<api::Canvas>()->set_scaleFactor(scale);
        view = Game::BuildTableScreen(root.Get(), canvas.Get());
    }
};

TEST(TableScreenScene, TheScreensPartsAreWiredToTheContextAndTheView)
{
    BuiltScreen screen(true);
    ASSERT_NE(screen.view, nullptr);
    ASSERT_NE(screen.hub, nullptr);
    EXPECT_EQ(Game::ContextView<Game::TableView>(screen.hub).Get(), screen.view);
    EXPECT_TRUE(Game::ContextModel<Game::TableSeatModel>(screen.hub));
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);

    ASSERT_EQ(screen.view->GetSeatViews().size(), size_t(Game::kTableScreenSeats));
    ASSERT_EQ(screen.view->GetEmptySeatButtons().size(), size_t(Game::kTableScreenSeats));
    for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        Game::PlayerSeatView* seatView = screen.view->GetSeatView(seat);
        ASSERT_NE(seatView, nullptr);
        EXPECT_FALSE(seatView->get_gameObject()->get_activeSelf()) << "a free seat shows its button, not its view";
        EXPECT_EQ(seatView->GetCardViews().size(), 2u);
        EXPECT_TRUE(seatView->nameLabel && seatView->chipsLabel);
        EXPECT_TRUE(tabletest::HasChipsCaption(seatView->chipsLabel.Get()));
        // The avatar's picture and the frame round it (the ring inside the picture's node).
        ASSERT_NE(seatView->GetAvatarImage(), nullptr);
        ASSERT_NE(seatView->GetAvatarFrame(), nullptr);
        EXPECT_EQ(seatView->GetAvatarFrame()->get_transform()->get_parent().Get(), seatView->GetAvatarImage()->get_transform().Get());
        api::Component* button = screen.view->GetEmptySeatButton(seat);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->get_gameObject()->get_activeSelf());
        ScriptRef<Game::EmptySeatButton> empty = button->get_gameObject()->GetComponent<Game::EmptySeatButton>();
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->GetSeatNumber(), seat);
    }
    EXPECT_EQ(screen.view->GetBoardCards().size(), size_t(Game::kTableScreenBoardSlots));
    for (const auto& slot : screen.view->GetBoardCards())
        EXPECT_TRUE(slot->cardSet) << "every slot shows the deck's faces";
    EXPECT_NE(screen.view->GetPotNode(1), nullptr);
    EXPECT_TRUE(screen.view->firstActionButton && screen.view->secondActionButton);
    EXPECT_FALSE(screen.view->firstActionButton->get_gameObject()->get_activeInHierarchy()) << "the action bar waits for the turn";
    EXPECT_TRUE(screen.view->myTurnNode);
    // Every chip pile (the pots, the seats' bets) draws from the screen's one pool.
    EXPECT_TRUE(GameKits::PoolRegistry::Contains(Game::kTableScreenChipPool));
    for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
    {
        Game::ChipStack* bet = screen.view->GetSeatView(seat)->GetBetStack();
        ASSERT_NE(bet, nullptr) << seat;
        EXPECT_EQ(gametest::Utf8(bet->poolName.Get()), Game::kTableScreenChipPool);
    }
    EXPECT_EQ(gametest::Utf8(screen.view->GetPotNode(1)->poolName.Get()), Game::kTableScreenChipPool);

    // The network view found the scene's connection and asked for the table's state.
    ASSERT_NE(screen.client, nullptr);
    EXPECT_EQ(screen.client->Of(lit::kCmdTableState).size(), 1u);
    // A snapshot's seat count lays the nine seats out and seats the players in the records.
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SeatPlayer(2, "ann", "Ann", "", 2, 3200, 0, 0);
    EXPECT_EQ(presenter->Seat(2).playerName.value_or(""), "ann");
    EXPECT_EQ(presenter->Seat(2).GetSeatView(screen.hub), screen.view->GetSeatView(2));

    // Collected pots clear the player's pre-selected action on the view.
    screen.view->preActionCheck->SetOn(true);
    ASSERT_TRUE(screen.view->HasSelectedPreAction());
    TypedObjectRef data = TypedObject::NewInstance();
    data->PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 400 });
    const TypedObjectRef reply = Reply(data);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    net->OnExtensionReply(lit::kCmdCollectPots, reply);
    EXPECT_FALSE(screen.view->HasSelectedPreAction());
}

TEST(TableScreenScene, WithoutAConnectionTheNetworkViewWarnsAndTheScreenStillBuilds)
{
    LogCapture log;
    BuiltScreen screen(false);
    ASSERT_NE(screen.view, nullptr);
    EXPECT_TRUE(log.Contains("ConnectionManager"));
    EXPECT_EQ(screen.view->GetSeatViews().size(), size_t(Game::kTableScreenSeats));
}

// The screen's button and the named child's click, as a finger's tap would press it.
void Click(api::GameObject* root, const char* name)
{
    ScriptRef<api::Transform> at = root->get_transform()->Find(ScriptStringNew(name).Get());
    ASSERT_TRUE(at) << name;
    ScriptRef<api::UI::Button> button = at->GetComponent<api::UI::Button>();
    ASSERT_TRUE(button) << name;
    button->get_onClick()->Invoke();
}

// The meter, the sticker button and panel and the empty seats are the screen's own: the
// controller fills the meter, the sticker button opens the panel whose tap sends the sticker,
// and a free seat's tap asks for the balance to sit down with.
TEST(TableScreenScene, TheMeterTheStickersAndTheFreeSeatsReachTheController)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    ScriptRef<Game::HandRankView> meter = screen.root->GetComponentInChildren<Game::HandRankView>(true);
    ASSERT_TRUE(meter);
    ASSERT_TRUE(meter->bar && meter->captionLabel);
    EXPECT_EQ(meter->bar->get_type(), api::UI::Image::Type::Filled);
    presenter->ShowBestHand(5, {});
    screen.scope.Frames(30, 0.05); // the bar's one-second fill
    EXPECT_EQ(ScriptStringToUtf8(meter->captionLabel->get_text().Get()), Game::Localization::Get(Game::HandRankView::NameKey(5)));
    EXPECT_NEAR(meter->bar->get_fillAmount(), 0.5f, 1e-3f);
    presenter->ShowBestHand(-999, {});
    EXPECT_EQ(meter->bar->get_fillAmount(), 0.0f);

    ScriptRef<Game::StickerPanel> panel = screen.root->GetComponentInChildren<Game::StickerPanel>(true);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());
    std::vector<std::string> expected;
    for (const auto& sticker : Game::kTableScreenStickers)
        expected.push_back(sticker[0]);
    ASSERT_EQ(panel->stickers.size(), expected.size());
    // The test program has no art kit: small pictures stand in for the kit's icons.
    for (Game::StickerEntry& entry : panel->stickers)
        entry.texture = api::Texture2D::New(4, 4);
    Click(screen.root.Get(), "Stickers");
    ASSERT_TRUE(panel->get_gameObject()->get_activeSelf());
    ASSERT_TRUE(panel->gridParent);
    std::vector<std::string> names;
    for (int32_t i = 0; i < panel->gridParent->get_transform()->get_childCount(); ++i)
        names.push_back(ScriptStringToUtf8(panel->gridParent->get_transform()->GetChild(i)->get_gameObject()->get_name().Get()));
    EXPECT_EQ(names, expected);
    screen.client->sent.clear();
    Click(screen.root.Get(), "StickerPanel/Grid/Trophy");
    const auto stickers = screen.client->Of(lit::kCmdSticker);
    ASSERT_EQ(stickers.size(), 1u);
    EXPECT_EQ(stickers[0]->Parameters->GetText(lit::kKeySticker).value_or(""), panel->StickerId("Trophy"));
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());

    screen.client->sent.clear();
    Click(screen.root.Get(), "EmptySeat4");
    EXPECT_TRUE(presenter->IsSitPending());
    EXPECT_EQ(presenter->pendingSeat, 4);
    EXPECT_EQ(screen.client->Of(lit::kCmdGetBalance).size(), 1u);
}
// The signed-in player "dana" seated at seat 3 of nine, her 20 s turn started, with a call of 20
// and raises of 40 to 1,000 offered; null when the screen has no presenter.
ScriptRef<Game::TablePresenter> StartDanasTurn(BuiltScreen& screen)
{
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    if (!presenter)
        return presenter;
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SetTurnSeconds(20);
    presenter->SeatPlayer(3, "dana", "Dana", "", 2, 1000, 0, 0);
    presenter->StartTurnTimer(3, 0.0f);
    presenter->ShowActionOptions(9, 1000, 20, 40, 1000);
    return presenter;
}

// A turn of the signed-in player at seat 3 of nine: the action bar shows fold, call and raise;
// raise opens the raise panel bounded by the turn's raises, the slider's amount is the raise
// sent, and the bar closes so a second tap sends nothing; the acting seat's timer ring runs.
TEST(TableScreenScene, TheTurnsControlsSendTheActionChosenOnce)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = StartDanasTurn(screen);
    ASSERT_TRUE(presenter);
    ASSERT_TRUE(screen.view->myTurnNode->get_gameObject()->get_activeSelf());
    for (const char* button : { "ActionBar/Fold", "ActionBar/FirstAction", "ActionBar/SecondAction" })
        EXPECT_TRUE(screen.root->get_transform()->Find(ScriptStringNew(button).Get())->get_gameObject()->get_activeSelf()) << button;

    Game::PlayerSeatView* seat = screen.view->GetSeatView(3);
    ASSERT_TRUE(seat->timerRing && seat->timerRoot);
    EXPECT_TRUE(seat->timerRoot->get_gameObject()->get_activeSelf());
    const float full = seat->timerRing->GetFill();
    screen.scope.Frames(20, 0.1); // 2 of the turn's 20 s
    EXPECT_LT(seat->timerRing->GetFill(), full) << "the ring empties as the turn runs";
    EXPECT_GT(seat->timerRing->GetFill(), 0.0f);

    screen.client->sent.clear();
    Click(screen.root.Get(), "ActionBar/SecondAction");
    Game::RaiseSliderPanel* panel = screen.view->raisePanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->get_gameObject()->get_activeInHierarchy()) << "raise opens the panel";
    screen.scope.Frame(0.02); // the panel's first showing binds its slider and field
    EXPECT_EQ(panel->amountSlider->get_minValue(), 40.0f);
    EXPECT_EQ(panel->amountSlider->get_maxValue(), 1000.0f);
    panel->amountSlider->set_value(300.0f);
    EXPECT_EQ(gametest::Utf8(panel->amountInput->get_text().Get()), "300");
    Click(screen.root.Get(), "ActionBar/RaisePanel/Confirm");
    const auto actions = screen.client->Of(lit::kCmdPlayerAction);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->Parameters->GetText(lit::kKeyAction).value_or(""), lit::kActionRaise);
    EXPECT_EQ(actions[0]->Parameters->GetInt(lit::kKeyActionAmount), 300);
    EXPECT_FALSE(screen.view->myTurnNode->get_gameObject()->get_activeSelf()) << "the bar closes once the action is out";
    Click(screen.root.Get(), "ActionBar/FirstAction");
    Click(screen.root.Get(), "ActionBar/Fold");
    EXPECT_EQ(screen.client->Of(lit::kCmdPlayerAction).size(), 1u) << "nothing more this turn";
}

// The raise panel's figure is captioned inside its field, clear of the figure, and the slider's
// knob stays on its track at both ends, clear of the cancel and confirm buttons above it (at the
// least amount it stood past the track's left end, over cancel).
TEST(TableScreenScene, TheRaisePanelsFigureIsCaptionedAndItsKnobStaysOnItsTrack)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = StartDanasTurn(screen);
    ASSERT_TRUE(presenter);
    Click(screen.root.Get(), "ActionBar/SecondAction");
    Game::RaiseSliderPanel* panel = screen.view->raisePanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->get_gameObject()->get_activeInHierarchy()) << "raise opens the panel";
    screen.scope.Frame(0.02);
    const auto box = [&](const char* path) {
        ScriptRef<api::Transform> node = screen.root->get_transform()->Find(ScriptStringNew((std::string("ActionBar/RaisePanel/") + path).c_str()).Get());
        EXPECT_TRUE(node) << path;
        return node ? tabletest::WorldBox(node.Get()) : tabletest::Box{};
    };
    for (const float value : { panel->amountSlider->get_minValue(), panel->amountSlider->get_maxValue() })
    {
        SCOPED_TRACE(value);
        panel->amountSlider->set_value(value);
        screen.scope.Frame(0.02);
        const tabletest::Box knob = box("Slider/HandleArea/Handle");
        const tabletest::Box track = box("Slider");
        EXPECT_GE(knob.left, track.left - 0.5f) << "past the track's left end";
        EXPECT_LE(knob.right, track.right + 0.5f) << "past the track's right end";
        EXPECT_TRUE(tabletest::Apart(knob, box("Cancel")));
        EXPECT_TRUE(tabletest::Apart(knob, box("Confirm")));
        EXPECT_TRUE(tabletest::Apart(knob, box("Amount")));
    }
    ScriptRef<api::Transform> caption = screen.root->get_transform()->Find(ScriptStringNew("ActionBar/RaisePanel/Amount/Caption").Get());
    ASSERT_TRUE(caption) << "the figure has no caption";
    ScriptRef<api::UI::Text> captionText = caption->GetComponentInChildren<api::UI::Text>();
    ASSERT_TRUE(captionText);
    EXPECT_FALSE(gametest::Utf8(captionText->get_text().Get()).empty());
    EXPECT_TRUE(tabletest::Inside(box("Amount/Caption"), box("Amount")));
    EXPECT_TRUE(tabletest::Apart(box("Amount/Caption"), box("Amount/Text")));
}

// New options while the raise panel is open: a turn that allows no raise closes it and keeps the
// raise button hidden, whether the player then cancels or not.
TEST(TableScreenScene, OptionsWithoutARaiseCloseAnOpenRaisePanelAndKeepTheRaiseButtonHidden)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = StartDanasTurn(screen);
    ASSERT_TRUE(presenter);
    Click(screen.root.Get(), "ActionBar/SecondAction");
    Game::RaiseSliderPanel* panel = screen.view->raisePanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->get_gameObject()->get_activeInHierarchy()) << "raise opens the panel";
    auto shown = [&](const char* path) { return screen.root->get_transform()->Find(ScriptStringNew(path).Get())->get_gameObject()->get_activeSelf(); };

    presenter->ShowActionOptions(8, 1000, 200, 0, 0); // a call only: no raise this time
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf()) << "the old range's panel closed";
    EXPECT_TRUE(shown("ActionBar/FirstAction"));
    EXPECT_FALSE(shown("ActionBar/SecondAction"));
    panel->Cancel();
    EXPECT_FALSE(shown("ActionBar/SecondAction")) << "a cancel after the close brings no raise back";
}

// The raise button carries its word from the first turn that offers it: a check turn with a
// raise range as the table's first options names it for its bet, later turns keep the word the
// last one wrote (a raise turn's, a bet turn's).
TEST(TableScreenScene, TheRaiseButtonIsNamedFromTheFirstTurnThatOffersIt)
{
    struct Step
    {
        int32_t status;
        double toCall;
        const char* label; // the key of the word the button shows
    };
    const Step steps[] = { { 7, 0, lit::kLocBet }, { 9, 20, lit::kLocRaise }, { 7, 0, lit::kLocRaise }, { 10, 0, lit::kLocBet } };
    // A fresh screen: its first options are a check with raises allowed.
    BuiltScreen fresh(true);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ScriptRef<Game::TablePresenter> first = Game::ContextController<Game::TablePresenter>(fresh.hub);
    ASSERT_TRUE(first);
    first->SetSeatCount(Game::kTableScreenSeats);
    first->SetTurnSeconds(20);
    first->SeatPlayer(3, "dana", "Dana", "", 2, 1000, 0, 0);
    first->StartTurnTimer(3, 0.0f);
    ScriptRef<api::Transform> button = fresh.root->get_transform()->Find(ScriptStringNew("ActionBar/SecondAction").Get());
    ASSERT_TRUE(button);
    ScriptRef<api::UI::Text> text = button->GetComponentInChildren<api::UI::Text>(true);
    ASSERT_TRUE(text);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.status) + " " + step.label);
        first->ShowActionOptions(step.status, 1000, step.toCall, 40, 1000);
        fresh.scope.Frame(0.02);
        EXPECT_TRUE(button->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(gametest::Utf8(text->get_text().Get()), UpperCaseRoot(Game::Localization::Get(step.label)));
    }
}

// The hand meter shows only the strength of a hand in play: none before the first hand (no
// empty bar without a caption), the player's hand from its best-hand report, nothing once he
// folds (the board's later cards report no more), his next hand's again after the reset.
TEST(TableScreenScene, TheHandMeterShowsOnlyAHandInPlay)
{
    BuiltScreen screen(true);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SeatPlayer(3, "dana", "Dana", "", 2, 1000, 0, 0);
    presenter->SeatPlayer(5, "erin", "Erin", "", 2, 1000, 0, 0);
    const auto find = [&](const char* path) { return screen.root->get_transform()->Find(ScriptStringNew(path).Get()); };
    ScriptRef<api::Transform> track = find("HandStrength/Track");
    ScriptRef<api::Transform> caption = find("HandStrength/Caption");
    ASSERT_TRUE(track && caption);
    const auto shown = [&] {
        const std::string text = gametest::Utf8(caption->GetComponent<api::UI::Text>()->get_text().Get());
        return std::pair{ track->get_gameObject()->get_activeInHierarchy(), !text.empty() };
    };
    const Game::CardList pair{ Game::CardEntry::New(1, 5), Game::CardEntry::New(2, 5) };
    EXPECT_EQ(shown(), std::pair(false, false)) << "before any hand";
    presenter->ShowBestHand(1, pair);
    EXPECT_EQ(shown(), std::pair(true, true)) << "his hand";
    presenter->ApplyAction(12, 5, 0.0);
    EXPECT_EQ(shown(), std::pair(true, true)) << "another seat's fold";
    presenter->ApplyAction(12, 3, 0.0);
    EXPECT_EQ(shown(), std::pair(false, false)) << "his fold";
    presenter->ShowBestHand(2, pair);
    EXPECT_EQ(shown(), std::pair(false, false)) << "a report after his fold";
    presenter->ResetHand();
    presenter->ShowBestHand(1, pair);
    EXPECT_EQ(shown(), std::pair(true, true)) << "his next hand";
}

// The acting seat's ring changes every frame as it empties: it draws on a canvas of its own inside
// the table's, so the table's canvas keeps its batches and only the ring's few quads are rebuilt.
TEST(TableScreenScene, TheTurnTimerRingDrawsOnItsOwnCanvasInsideTheTables)
{
    BuiltScreen screen(false);
    screen.root->AddComponent<api::Canvas>(); // the screen's canvas, as the game's scene gives it
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SetTurnSeconds(20);
    presenter->SeatPlayer(3, "dana", "Dana", "", 2, 1000, 0, 0);
    presenter->StartTurnTimer(3, 0.0f);
    screen.scope.Frames(3, 0.1);

    Game::PlayerSeatView* seat = screen.view->GetSeatView(3);
    ASSERT_TRUE(seat->timerRing && seat->timerRing->Fill && seat->nameLabel);
    ScriptRef<api::Canvas> ringCanvas = seat->timerRing->Fill->get_canvas();
    ScriptRef<api::Canvas> seatCanvas = seat->nameLabel->get_canvas();
    ASSERT_TRUE(ringCanvas && seatCanvas);
    EXPECT_NE(ringCanvas.Get(), seatCanvas.Get()) << "the ring has a canvas of its own";
    EXPECT_EQ(ringCanvas->get_gameObject().Get(), seat->timerRoot->get_gameObject().Get());
    EXPECT_FALSE(ringCanvas->get_isRootCanvas()) << "drawn in its place among the table's elements";
    EXPECT_EQ(ringCanvas->get_rootCanvas().Get(), seatCanvas->get_rootCanvas().Get());
    EXPECT_EQ(seat->timerLabel->get_canvas().Get(), ringCanvas.Get()) << "the seconds left go with the ring";
}

// Every seat's plate, and the cards above it, lie inside the 640 x 480 canvas.
// Each seat whole inside the canvas at rest and on its turn, when it is highlighted at a larger
// scale about its centre: its plate, its chat bubble (the widest part) and its cards above.
TEST(TableScreenScene, EverySeatLiesInsideTheScreen)
{
    const float halfWidth = 320.0f, halfHeight = 240.0f;
    const float cardsTop = Game::kTableScreenSeatPlate[1] / 2.0f + 4.0f + Game::Kit::kCardSize[1] * 0.42f / 2.0f;
    const float widest = std::max(Game::kTableScreenSeatPlate[0], Game::kTableScreenSeatBubble[0]) / 2.0f;
    for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
    {
        SCOPED_TRACE(seat);
        const float x = Game::kTableScreenSeatPositions[seat - 1][0], y = Game::kTableScreenSeatPositions[seat - 1][1];
        EXPECT_LE(std::abs(x) + Game::kTableScreenSeatPlate[0] / 2.0f, halfWidth);
        EXPECT_LE(std::abs(x) + widest * Game::PlayerSeatView::kHighlightScale, halfWidth) << "the highlighted seat's bubble past the side";
        // The top bar's labels lie under the player header, 20 high: a highlighted seat's cards
        // stay below them.
        EXPECT_LE(y + cardsTop * Game::PlayerSeatView::kHighlightScale, halfHeight - (::kContentHeaderHeight + 4.0f + 20.0f)) << "the seat's cards over the top bar";
        EXPECT_GE(y - Game::kTableScreenSeatPlate[1] / 2.0f, -halfHeight);
        EXPECT_LE(y + cardsTop, halfHeight);
    }
}
// The raise panel, open on the player's turn, covers no seat's place: no plate, name or chips, no
// cards above a plate, no free seat's button, each seat's also grown on its turn (the own seat
// may be any); nor the fold button left up beside it, nor the sound switch in the corner. Laid
// over the bar's middle it covered the lower right seats' places.
TEST(TableScreenScene, TheRaisePanelLiesClearOfEverySeatsPlaceAndOfTheButtonsBesideIt)
{
    struct Box
    {
        float left, bottom, right, top;
    };
    const auto overlap = [](const Box& a, const Box& b) { return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.top, b.top) > std::max(a.bottom, b.bottom); };
    // A lower right corner's place (offset, size) on the 640 x 480 canvas, from its centre.
    const auto lowerRight = [](const float (&at)[4]) { return Box{ 320.0f + at[0] - at[2], -240.0f + at[1], 320.0f + at[0], -240.0f + at[1] + at[3] }; };
    const Box panel = lowerRight(Game::kTableScreenRaisePanelPlace);
    const float cardHalf[2] = { Game::Kit::kCardSize[0] * 0.42f / 2.0f, Game::Kit::kCardSize[1] * 0.42f / 2.0f };
    const float cardsY = Game::kTableScreenSeatPlate[1] / 2.0f + 4.0f;
    for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
        for (const float scale : { 1.0f, Game::PlayerSeatView::kHighlightScale })
        {
            SCOPED_TRACE("seat " + std::to_string(seat) + " at scale " + std::to_string(scale));
            const float x = Game::kTableScreenSeatPositions[seat - 1][0], y = Game::kTableScreenSeatPositions[seat - 1][1];
            const float plateX = Game::kTableScreenSeatPlate[0] / 2.0f * scale, plateY = Game::kTableScreenSeatPlate[1] / 2.0f * scale;
            EXPECT_FALSE(overlap(panel, { x - plateX, y - plateY, x + plateX, y + plateY })) << "over the seat's plate, name and chips";
            EXPECT_FALSE(overlap(panel, { x + (-8.0f - cardHalf[0]) * scale, y + (cardsY - cardHalf[1]) * scale, x + (10.0f + cardHalf[0]) * scale,
                                          y + (cardsY + cardHalf[1]) * scale }))
                << "over the seat's cards";
            EXPECT_FALSE(overlap(panel, { x - 20.0f, y - 20.0f, x + 20.0f, y + 20.0f })) << "over the free seat's button";
        }
    EXPECT_FALSE(overlap(panel, lowerRight(Game::kTableScreenFoldPlace))) << "over the fold button";
    EXPECT_FALSE(overlap(panel, lowerRight(Game::kTableScreenSoundPlace))) << "over the sound switch";
    EXPECT_GE(panel.left, -320.0f);
    EXPECT_GE(panel.bottom, -240.0f);
    EXPECT_LE(panel.right, 320.0f);
}

// The chat line, open while the player types, and the winning hand's name at the showdown, on a
// canvas of the game's size: neither lies over the other, nor over the pots, their badges and the
// board, nor over a seat's plate, cards, win badge and info line. The chat line, open at any time,
// lies clear of every seat's bet and its badge and chat bubble too, each seat also grown on its
// turn, and of the foot's controls (the action bar, the pre-actions, the auto-rebuy line, the
// top-up offer, the sound switch, the next hand's notice, the meter and the sticker and chat
// buttons); at the showdown the bets are in the pots and no seat has its turn. The chat line lay
// over the felt's middle, over the winning hand's name and the main pot's badge, and the name's
// plate over the foot of the pots' badges.
TEST(TableScreenScene, TheChatLineAndTheWinningHandsNameLieApartAndClearOfThePlay)
{
    GameSizedScreen screen;
    ASSERT_NE(screen.view, nullptr);
    api::Transform* canvas = screen.canvas->get_transform().Get();
    const auto box = [canvas](const std::string& path) {
        ScriptRef<api::Transform> node = canvas->Find(ScriptStringNew(path.c_str()).Get());
        EXPECT_TRUE(node) << path;
        return node ? tabletest::WorldBox(node.Get()) : tabletest::Box{ 0.0f, 0.0f, 0.0f, 0.0f };
    };
    const std::vector<std::string> play = { "Pot1", "Pot2", "Pot1AmountBadge", "Pot2AmountBadge", "Board" };
    const std::vector<std::string> foot = { "ActionBar/Fold", "ActionBar/FirstAction", "ActionBar/SecondAction", "PreActions", "AutoRebuy", "TopUp/Window",
                                            "Sound",          "NextHand",              "HandStrength",           "Stickers",   "ChatButton" };
    const std::vector<std::string> atRest = { "", "/Card1", "/Card2", "/Win", "/Info" };
    const std::vector<std::string> inPlay = { "", "/Card1", "/Card2", "/Win", "/Info", "/Chat", "/ChipAnchor/Bet", "/ChipAnchor/BetAmount" };
    const struct
    {
        const char* path;
        const char* other; // the other of the two
        const std::vector<std::string>* seatParts;
        std::vector<float> seatScales;
        bool clearOfFoot;
    } cases[] = {
        { "ChatLine", "Message", &inPlay, { 1.0f, Game::PlayerSeatView::kHighlightScale }, true },
        { "Message", "ChatLine", &atRest, { 1.0f }, false },
    };
    for (const auto& c : cases)
        for (const float scale : c.seatScales)
        {
            for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
                canvas->Find(ScriptStringNew(("Seat" + std::to_string(number)).c_str()).Get())->set_localScale(api::Vector3(scale, scale, 1.0f));
            const tabletest::Box one = box(c.path);
            std::vector<std::string> others = play;
            others.push_back(c.other);
            for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
                for (const std::string& part : *c.seatParts)
                    others.push_back("Seat" + std::to_string(number) + part);
            if (c.clearOfFoot)
                others.insert(others.end(), foot.begin(), foot.end());
            for (const std::string& other : others)
            {
                SCOPED_TRACE(std::string(c.path) + " and " + other + " at seat scale " + std::to_string(scale));
                EXPECT_TRUE(tabletest::Apart(one, box(other)));
            }
            EXPECT_TRUE(tabletest::Inside(one, tabletest::WorldBox(canvas))) << c.path << " on the screen";
        }
}

// The tests of the words the table screen shows, measured with a font of the game's metrics on
// the screen built on a canvas of the game's size.
class TableScreenSceneWords : public tabletest::GameFontFixture
{
protected:
    // The screen is built once the font is loaded; it goes before the font does.
    void SetUp() override
    {
        GameFontFixture::SetUp();
        if (HasFatalFailure())
            return;
        screen.emplace();
        ASSERT_NE(screen->view, nullptr);
    }
    // The seats' words are shown over a started screen, as a table's are: its parts start, and
    // each seat has its view.
    void StartSeats()
    {
        screen->scope.Frame(0.02);
        ASSERT_EQ(screen->view->GetSeatViews().size(), size_t(Game::kTableScreenSeats));
    }
    // The view of seat `number` (1 first), shown as a seated player's.
    Game::PlayerSeatView* SeatShown(int32_t number)
    {
        Game::PlayerSeatView* seat = screen->view->GetSeatViews()[size_t(number - 1)].Get();
        seat->get_gameObject()->SetActive(true);
        return seat;
    }
    // The text of the seat's action line, measured with the font of the game's metrics.
    ScriptRef<api::UI::Text> SeatWord(Game::PlayerSeatView* seat)
    {
        ScriptRef<api::UI::Text> text = seat->floatingText->GetComponentInChildren<api::UI::Text>(true);
        if (text)
            text->set_font(Font());
        return text;
    }
    std::optional<GameSizedScreen> screen;
};

// The line over a plate that names the seat's last action or its sitting out, on a canvas of the
// game's size and measured with a font of the game's metrics: as it pops in (2.3 times its size)
// over a seat highlighted on its turn, and once settled, at every seat and for each of its words,
// the line and its word lie on the screen, and the settled word lies in the line. "SITTING OUT"
// ran past the line and, popping in over a left side seat, past the screen's left edge.
TEST_F(TableScreenSceneWords, ASeatsActionLineStaysOnTheScreenAsItPopsInAndOnceSettled)
{
    ASSERT_NO_FATAL_FAILURE(StartSeats());
    const tabletest::Box screenBox = tabletest::WorldBox(screen->canvas->get_transform().Get());
    for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
    {
        SCOPED_TRACE(number);
        Game::PlayerSeatView* seat = SeatShown(number);
        seat->get_transform()->set_localScale(api::Vector3(Game::PlayerSeatView::kHighlightScale, Game::PlayerSeatView::kHighlightScale, 1.0f));
        for (const char* word : { "SITTING OUT", "ALL IN", "CHECK", "RAISE", "CALL", "FOLD", "BET" })
        {
            SCOPED_TRACE(word);
            seat->SetSittingOut(true);
            ASSERT_GT(seat->floatingText->get_localScale().x, 2.0f) << "the line pops in large";
            ScriptRef<api::UI::Text> text = SeatWord(seat);
            ASSERT_TRUE(text);
            text->set_text(ScriptStringNew(word).Get());
            EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(seat->floatingText.Get()), screenBox)) << "the line popping in";
            EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(text.Get()), screenBox)) << "its word popping in";
            seat->floatingText->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
            const tabletest::Box line = tabletest::WorldBox(seat->floatingText.Get());
            EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(text.Get()), tabletest::Grown(line, tabletest::kGlyphSlack))) << "the settled word in its line";
            seat->SetSittingOut(false);
        }
    }
}

// A seat's bet figure on its badge by the pile, measured with a font of the game's metrics, stays
// clear of the seat's settled action word at every seat, for each word a bet comes with. At the
// lower middle seat the badge lay under the pile, on the plate's upper edge where the word
// settles ("CALL" over "10").
TEST_F(TableScreenSceneWords, ASeatsBetFigureStaysClearOfItsSettledActionWord)
{
    ASSERT_NO_FATAL_FAILURE(StartSeats());
    for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
    {
        SCOPED_TRACE(number);
        Game::PlayerSeatView* seat = SeatShown(number);
        ScriptRef<api::Transform> badge = seat->chipAnchor->Find(ScriptStringNew("BetAmount").Get());
        ASSERT_TRUE(badge);
        badge->get_gameObject()->SetActive(true);
        ScriptRef<api::UI::Text> figure = badge->GetComponentInChildren<api::UI::Text>(true);
        ScriptRef<api::UI::Text> text = SeatWord(seat);
        ASSERT_TRUE(figure && text);
        seat->floatingText->get_gameObject()->SetActive(true);
        seat->floatingText->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
        figure->set_font(Font());
        figure->set_text(ScriptStringNew("10,000").Get());
        for (const char* word : { "ALL IN", "RAISE", "CALL", "BLIND", "BET" })
        {
            SCOPED_TRACE(word);
            text->set_text(ScriptStringNew(word).Get());
            EXPECT_TRUE(tabletest::Apart(tabletest::DrawnBox(text.Get()), tabletest::DrawnBox(figure.Get())));
        }
    }
}

// A seat's last action word, measured with a font of the game's metrics, settles on the plate in
// the name's place at every seat, for each of its words: clear of the seat's own cards where they
// show above the plate, of its avatar and of its chips figure. The name is hidden while the word
// shows and reads again once the word vanished (a second after it settled) or was taken off. On
// the plate's upper edge the word lay over the lower part of the seat's cards.
TEST_F(TableScreenSceneWords, ASeatsActionWordTakesTheNamesPlaceClearOfItsCardsAvatarAndChips)
{
    ASSERT_NO_FATAL_FAILURE(StartSeats());
    for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
    {
        SCOPED_TRACE(number);
        Game::PlayerSeatView* seat = SeatShown(number);
        for (int32_t slot = 0; slot < int32_t(seat->GetCardViews().size()); ++slot)
            seat->SetCardAt(slot, nullptr);
        ScriptRef<api::Transform> plateNode = seat->get_transform()->Find(ScriptStringNew("Plate").Get());
        ASSERT_TRUE(plateNode);
        const tabletest::Box plate = tabletest::WorldBox(plateNode.Get());
        seat->chipsLabel->set_font(Font());
        seat->chipsLabel->set_text(ScriptStringNew("10,000").Get());
        const tabletest::Box chips = tabletest::DrawnBox(seat->chipsLabel.Get());
        const tabletest::Box avatar = tabletest::WorldBox(seat->GetAvatarImage()->get_transform().Get());
        for (const char* word : { "SITTING OUT", "ALL IN", "CHECK", "RAISE", "CALL", "FOLD", "BET", "BLIND" })
        {
            SCOPED_TRACE(word);
            seat->ShowFloatingText(word);
            EXPECT_FALSE(seat->nameLabel->get_gameObject()->get_activeSelf()) << "the name beside the word";
            ScriptRef<api::UI::Text> text = SeatWord(seat);
            ASSERT_TRUE(text);
            // At rest: the pop's scale ended.
            seat->floatingText->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
            const tabletest::Box drawn = tabletest::DrawnBox(text.Get());
            EXPECT_GT(drawn.right, drawn.left) << "the word is drawn";
            EXPECT_TRUE(tabletest::Inside(drawn, plate)) << "the word's place on the plate";
            EXPECT_TRUE(tabletest::Apart(drawn, chips)) << "the word over the chips";
            EXPECT_TRUE(tabletest::Apart(drawn, avatar)) << "the word over the avatar";
            for (const auto& slot : seat->GetCardViews())
            {
                tabletest::Box shown = tabletest::WorldBox(slot->get_transform().Get());
                shown.bottom = std::max(shown.bottom, plate.top);
                EXPECT_TRUE(tabletest::Apart(drawn, shown)) << "the word over a card";
            }
            seat->HideFloatingText();
            EXPECT_TRUE(seat->nameLabel->get_gameObject()->get_activeSelf()) << "the name after the word";
        }
        // A word left to its own sequence: it settles in a second, vanishes a second later, and
        // the name reads again.
        seat->ShowFloatingText("CALL");
        for (int step = 0; step < 15; ++step)
            screen->scope.Frame(0.1);
        EXPECT_FALSE(seat->nameLabel->get_gameObject()->get_activeSelf()) << "the name beside the settled word";
        for (int step = 0; step < 15; ++step)
            screen->scope.Frame(0.1);
        EXPECT_NEAR(seat->floatingText->get_localScale().x, 0.0f, 1e-4f) << "the word vanished";
        EXPECT_TRUE(seat->nameLabel->get_gameObject()->get_activeSelf()) << "the name after the word vanished";
    }
}

// A seat's name on a canvas of the game's size drawn at the game's own scale and at the 960 x 720
// window's (1.5 pixels a point), measured with a font of the game's metrics, at every seat: the
// player's name and a bot's with its room's ("bot1@Dealer 1") lie on one line, in the name's box
// and on the plate (a bot's wrapped onto two lines in the larger window), at 9 points at the least:
// shrunk to fit the box, a bot's name was drawn at 6 points, too small to read. A name too long
// for the box at 9 points shows its start and the game's shortening suffix; a short one is whole.
TEST_F(TableScreenSceneWords, ASeatsNameReadsOnOneLineInItsBoxAtEveryWindowScale)
{
    constexpr int32_t kSmallest = 9;
    const std::string suffix = GameLiterals::GameUtility::kTruncateSuffix;
    struct Case
    {
        const char* name;
        bool whole;
    };
    const Case cases[] = { { "ANN", true }, { "bot1@Dealer 1", false }, { "bot2@Dealer 1", false } };
    for (const float scale : { 0.0f, 1.5f })
    {
        screen.emplace(scale);
        ASSERT_NE(screen->view, nullptr);
        for (const Case& c : cases)
            for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
            {
                SCOPED_TRACE(std::string(c.name) + " at seat " + std::to_string(number) + " at scale " + std::to_string(scale));
                Game::PlayerSeatView* seat = screen->view->GetSeatViews()[size_t(number - 1)].Get();
                api::UI::Text* name = seat->nameLabel.Get();
                name->set_font(Font());
                seat->SetNameText(c.name);
                const std::string shown = gametest::Utf8(name->get_text().Get());
                if (c.whole)
                    EXPECT_EQ(shown, c.name);
                else
                {
                    ASSERT_GT(shown.size(), suffix.size());
                    EXPECT_EQ(shown.substr(shown.size() - suffix.size()), suffix) << shown;
                    EXPECT_EQ(std::string(c.name).rfind(shown.substr(0, shown.size() - suffix.size()), 0), 0u) << shown << ": the name's start";
                }
                const tabletest::DrawnLayout laid = tabletest::LaidOut(name);
                EXPECT_EQ(laid.lines, 1) << "the name on one line";
                EXPECT_EQ(laid.characters, int32_t(shown.size())) << "every letter shown drawn";
                EXPECT_GE(tabletest::FirstLineHeight(name), tabletest::FirstLineHeight(name, kSmallest)) << "shrunk below " << kSmallest << " points";
                const tabletest::Box drawn = tabletest::DrawnBox(name);
                EXPECT_GT(drawn.right, drawn.left) << "the name is drawn";
                EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(name->get_transform().Get()), tabletest::kGlyphSlack))) << "the name's box";
                EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(seat->get_transform().Get()))) << "the plate";
            }
    }
}

// The buy-in dialog's range caption, its two captions on one line, measured with a font of the
// game's metrics at the widest ranges: the line stays in its label and in the dialog's window.
TEST_F(TableScreenSceneWords, TheSitInRangeCaptionFitsOnOneLineInItsWindow)
{
    Game::TableView* view = screen->view;
    Game::SitInDialog* dialog = view->sitInDialog.Get();
    ASSERT_NE(dialog, nullptr);
    for (const double maximum : { 5000.0, 200000.0, 2500000.0 })
    {
        SCOPED_TRACE(maximum);
        auto request = std::make_shared<Game::SitInRequest>();
        request->SetMinimum(maximum / 10.0 + 250.0).SetMaximum(maximum + 550.0).SetBalance(maximum).SetStepBase(100.0);
        request->SetOnConfirm([](Game::SitInRequest&) {});
        dialog->Show(request);
        api::UI::Text* range = dialog->rangeLabel.Get();
        range->set_font(Font());
        const std::string text = gametest::Utf8(range->get_text().Get());
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        dialog->window->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
        const tabletest::Box drawn = tabletest::DrawnBox(range);
        EXPECT_GT(drawn.right, drawn.left) << "the caption is drawn";
        EXPECT_LT(drawn.top - drawn.bottom, 2.0f * float(range->get_fontSize())) << "one line: " << text;
        EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(range->get_transform().Get()), tabletest::kGlyphSlack))) << "the label: " << text;
        EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(dialog->window.Get()))) << "the window: " << text;
        dialog->CloseAtOnce();
    }
}

// The buy-in dialog's balance: the bare figure, captioned left of it by the game's own word, both
// drawn apart within the dialog's window at the widest balances. Bare, the figure over the range
// meant nothing to the player.
TEST_F(TableScreenSceneWords, TheSitInBalanceFigureIsCaptionedBesideIt)
{
    Game::TableView* view = screen->view;
    Game::SitInDialog* dialog = view->sitInDialog.Get();
    ASSERT_NE(dialog, nullptr);
    ScriptRef<api::Transform> caption = dialog->window->Find(ScriptStringNew(Game::tableparts::kBalanceCaptionName).Get());
    ASSERT_TRUE(caption);
    ScriptRef<api::UI::Text> captionText = caption->get_gameObject()->GetComponent<api::UI::Text>();
    ASSERT_TRUE(captionText);
    for (const double balance : { 5000.0, 2500000.0, 999999999.0 })
    {
        SCOPED_TRACE(balance);
        auto request = std::make_shared<Game::SitInRequest>();
        request->SetMinimum(100.0).SetMaximum(2000.0).SetBalance(balance).SetStepBase(100.0);
        request->SetOnConfirm([](Game::SitInRequest&) {});
        dialog->Show(request);
        screen->scope.Frame(0.02);
        api::UI::Text* figure = dialog->balanceLabel.Get();
        EXPECT_EQ(gametest::Utf8(figure->get_text().Get()), Game::NumberText::FormatAmountText(balance));
        EXPECT_TRUE(caption->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(gametest::Utf8(captionText->get_text().Get()), Game::Localization::Get("table_balance_caption"));
        figure->set_font(Font());
        captionText->set_font(Font());
        dialog->window->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
        const tabletest::Box figureBox = tabletest::DrawnBox(figure), captionBox = tabletest::DrawnBox(captionText.Get());
        EXPECT_GT(figureBox.right, figureBox.left);
        EXPECT_GT(captionBox.right, captionBox.left);
        EXPECT_LT(captionBox.right, figureBox.left) << "the caption runs into the figure";
        EXPECT_TRUE(tabletest::Inside(figureBox, tabletest::WorldBox(dialog->window.Get())));
        EXPECT_TRUE(tabletest::Inside(captionBox, tabletest::WorldBox(dialog->window.Get())));
        dialog->CloseAtOnce();
    }
}

// The winning hand's name and the top-up offer's caption, measured with a font of the game's
// metrics on a canvas of the game's size, lie whole on their plates, each on one line: the name's
// glyphs stood past its plate's top and foot, the caption's second line past its button's foot.
TEST_F(TableScreenSceneWords, TheWinningHandsNameAndTheTopUpCaptionLieWholeOnTheirPlates)
{
    const ScriptRef<api::GameObject>& canvas = screen->canvas;
    const struct
    {
        const char* text; // the plate's text
        const char* path; // under the canvas
        const char* plate;
    } cases[] = {
        { "Two pair Jacks and Fives", "Message/Text", "Message" },
        { "Three of a kind Sevens", "Message/Text", "Message" },
        { "Full house Queens over Sixes", "Message/Text", "Message" },
        { "Top up from your balance", "TopUp/Window/Caption/Label", "TopUp/Window/Caption" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ScriptRef<api::Transform> plate = canvas->get_transform()->Find(ScriptStringNew(c.plate).Get());
        ScriptRef<api::Transform> node = canvas->get_transform()->Find(ScriptStringNew(c.path).Get());
        ASSERT_TRUE(plate && node);
        ScriptRef<api::UI::Text> text = node->GetComponent<api::UI::Text>();
        ASSERT_TRUE(text);
        text->set_font(Font());
        text->set_text(ScriptStringNew(c.text).Get());
        EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(text.Get()), tabletest::WorldBox(plate.Get())));
        // One line: the caption wrapped to two, its second crowding the button's foot.
        EXPECT_EQ(tabletest::LaidOut(text.Get()).lines, 1);
    }
}

// A seat's win line on a canvas of the game's size, measured with a font of the game's metrics,
// at every seat: it names its two figures, the hand's win over the seat's stack ("20 won" over
// "2,005 chips"; bare, "20 / 2,005" read as a fraction), each on its own line drawn whole on the
// seat's badge, and the badge lies clear of the hand meter, the sticker button and the chat
// button along the lower left corner. The lower left seat's badge lay under the meter and the
// sticker button.
TEST_F(TableScreenSceneWords, ASeatsWinLineNamesItsFiguresWholeOnItsBadgeClearOfTheCornersControls)
{
    Game::TableView* view = screen->view;
    std::vector<std::pair<std::string, tabletest::Box>> corner;
    for (const char* path : { "HandStrength", "Stickers", "ChatButton" })
    {
        ScriptRef<api::Transform> node = screen->canvas->get_transform()->Find(ScriptStringNew(path).Get());
        ASSERT_TRUE(node) << path;
        corner.emplace_back(path, tabletest::WorldBox(node.Get()));
    }
    const tabletest::Box screenBox = tabletest::WorldBox(screen->canvas->get_transform().Get());
    const struct
    {
        double won, total;
        const char* shown;
    } cases[] = { { 20, 2005, "20 won\n2,005 chips" }, { 2344, 4090, "2,344 won\n4,090 chips" }, { 100000, 999999, "100,000 won\n999,999 chips" } };
    for (int32_t number = 1; number <= Game::kTableScreenSeats; ++number)
    {
        SCOPED_TRACE(number);
        Game::PlayerSeatView* seat = view->GetSeatViews()[size_t(number - 1)].Get();
        seat->get_gameObject()->SetActive(true);
        ASSERT_TRUE(seat->resultLabel);
        ASSERT_TRUE(seat->resultRoot);
        seat->resultLabel->set_font(Font());
        const tabletest::Box badge = tabletest::WorldBox(seat->resultRoot->get_transform().Get());
        EXPECT_TRUE(tabletest::Inside(badge, screenBox)) << "the screen";
        for (const auto& [name, box] : corner)
            EXPECT_TRUE(tabletest::Apart(badge, box)) << name << " lies over the badge";
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.shown);
            seat->ShowResult({}, c.won, c.total);
            EXPECT_TRUE(seat->resultRoot->get_gameObject()->get_activeSelf());
            EXPECT_EQ(gametest::Utf8(seat->resultLabel->get_text().Get()), c.shown);
            const tabletest::DrawnLayout laid = tabletest::LaidOut(seat->resultLabel.Get());
            EXPECT_EQ(laid.lines, 2) << "the win over the stack, neither wrapped";
            EXPECT_EQ(size_t(laid.characters), std::string(c.shown).size()) << "cut off the badge";
            // Inside the pill a pixel clear of its rim: the second line's foot stood on the rim
            // and past it, read as a line sticking out of the pill.
            EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(seat->resultLabel.Get()), tabletest::Grown(badge, -1.0f))) << "the badge";
        }
    }
}

// The lower left corner's controls (the hand meter, the sticker and chat buttons) lie clear of the
// action bar's buttons beside them: the chat button's foot lay over the fold button's top.
TEST_F(TableScreenSceneWords, TheCornersControlsLieClearOfTheActionBar)
{
    const ScriptRef<api::GameObject>& canvas = screen->canvas;
    for (const char* control : { "HandStrength", "Stickers", "ChatButton" })
        for (const char* button : { "ActionBar/Fold", "ActionBar/FirstAction", "ActionBar/SecondAction" })
        {
            SCOPED_TRACE(std::string(control) + " and " + button);
            ScriptRef<api::Transform> a = canvas->get_transform()->Find(ScriptStringNew(control).Get());
            ScriptRef<api::Transform> b = canvas->get_transform()->Find(ScriptStringNew(button).Get());
            ASSERT_TRUE(a && b);
            EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(a.Get()), tabletest::WorldBox(b.Get())));
        }
}

// The top-up offer's window on a canvas of the game's size: its close button and its caption lie
// in the window and clear of each other (the close button lay over the top amount's button); the
// three amounts stay folded until the caption is tapped, then lie in their strip above the
// window, clear of one another and of the window, on the screen; a second tap folds them in.
TEST(TableScreenScene, TheTopUpOffersCaptionFoldsItsAmountsOutClearOfItsWindow)
{
    GameSizedScreen screen;
    ASSERT_NE(screen.view, nullptr);
    ScriptRef<api::GameObject> canvas = screen.canvas;
    ScriptRef<api::Transform> window = canvas->get_transform()->Find(ScriptStringNew("TopUp/Window").Get());
    ASSERT_TRUE(window);
    window->get_gameObject()->SetActive(true);
    const tabletest::Box frame = tabletest::WorldBox(window.Get());
    const tabletest::Box screenBox = tabletest::WorldBox(canvas->get_transform().Get());
    EXPECT_TRUE(tabletest::Inside(frame, screenBox)) << "the screen";
    ScriptRef<api::Transform> close = window->Find(ScriptStringNew("Close").Get());
    ScriptRef<api::Transform> caption = window->Find(ScriptStringNew("Caption").Get());
    ScriptRef<api::Transform> amounts = window->Find(ScriptStringNew("Amounts").Get());
    ASSERT_TRUE(close && caption && amounts);
    EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(close.Get()), frame));
    EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(caption.Get()), frame));
    EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(close.Get()), tabletest::WorldBox(caption.Get())));
    EXPECT_FALSE(amounts->get_gameObject()->get_activeInHierarchy()) << "the amounts show before the caption is tapped";
    Click(window->get_gameObject().Get(), "Caption");
    ASSERT_TRUE(amounts->get_gameObject()->get_activeInHierarchy());
    const tabletest::Box strip = tabletest::WorldBox(amounts.Get());
    EXPECT_TRUE(tabletest::Inside(strip, screenBox)) << "the amounts' strip leaves the screen";
    EXPECT_TRUE(tabletest::Apart(strip, frame)) << "the amounts' strip lies over the window";
    const char* parts[] = { "Low", "Middle", "High" };
    for (size_t i = 0; i < std::size(parts); ++i)
    {
        SCOPED_TRACE(parts[i]);
        ScriptRef<api::Transform> part = amounts->Find(ScriptStringNew(parts[i]).Get());
        ASSERT_TRUE(part);
        const tabletest::Box box = tabletest::WorldBox(part.Get());
        EXPECT_TRUE(tabletest::Inside(box, strip)) << "the strip";
        for (size_t k = i + 1; k < std::size(parts); ++k)
            EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(amounts->Find(ScriptStringNew(parts[k]).Get()).Get()))) << parts[k];
    }
    Click(window->get_gameObject().Get(), "Caption");
    EXPECT_FALSE(amounts->get_gameObject()->get_activeInHierarchy()) << "the second tap left the amounts out";
}

// The balance's caption on the top bar shows beside its figure only: before the table has told
// the balance (it does on a seat request), "Balance" stood there over nothing.
TEST(TableScreenScene, TheBalancesCaptionShowsOnlyBesideItsFigure)
{
    BuiltScreen screen(true);
    ScriptRef<api::Transform> caption = screen.canvas->get_transform()->Find(ScriptStringNew("BalanceCaption").Get());
    ASSERT_TRUE(caption);
    ASSERT_TRUE(screen.view->balanceLabel);
    EXPECT_EQ(gametest::Utf8(screen.view->balanceLabel->get_text().Get()), "");
    EXPECT_FALSE(caption->get_gameObject()->get_activeInHierarchy()) << "a caption over no figure";
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetBalance(8000);
    EXPECT_EQ(gametest::Utf8(screen.view->balanceLabel->get_text().Get()), "8,000");
    EXPECT_TRUE(caption->get_gameObject()->get_activeInHierarchy()) << "the figure is captioned";
}

// The seated player's other controls: the chat line opens from its button and sends what is
// typed, the top-up offer after a hand shows the three amounts and sends the one picked, stand up
// and sit back come from the menu as the seat plays or sits out.
// The local player "dana" seated at seat 3 of six with the chips, at a table of buy-ins 200 to
// 2,000 and a balance of 8,000; the screen's presenter.
ScriptRef<Game::TablePresenter> SeatTheLocalPlayer(BuiltScreen& screen, double chips)
{
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    if (!presenter)
        return presenter;
    presenter->SetSeatCount(6);
    presenter->SetMinBuyIn(200);
    presenter->SetMaxBuyIn(2000);
    presenter->SetBalance(8000);
    presenter->SeatPlayer(3, "dana", "Dana", "", 2, chips, 0, 0);
    screen.scope.Frame(0.02);
    return presenter;
}

TEST(TableScreenScene, ChatTopUpAndTheMenuReachTheServer)
{
    BuiltScreen screen(true, true);
    ScriptRef<Game::TablePresenter> presenter = SeatTheLocalPlayer(screen, 600);
    ASSERT_TRUE(presenter);
    screen.client->sent.clear();

    Click(screen.canvas.Get(), "ChatButton");
    ScriptRef<api::Transform> line = screen.canvas->get_transform()->Find(ScriptStringNew("ChatLine").Get());
    ASSERT_TRUE(line);
    ASSERT_TRUE(line->get_gameObject()->get_activeSelf()) << "the button opens the chat line";
    ScriptRef<api::UI::InputField> field = line->Find(ScriptStringNew("Line").Get())->GetComponent<api::UI::InputField>();
    field->set_text(ScriptStringNew("nice hand").Get());
    Click(screen.canvas.Get(), "ChatLine/Send");
    const auto chats = screen.client->Of(lit::kCmdChat);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0]->Parameters->GetText(lit::kKeyChatText).value_or(""), "nice hand");
    // The field's own submit sends the next line, and the field is emptied for the one after.
    field->set_text(ScriptStringNew("well played").Get());
    field->SendOnSubmit();
    const auto submitted = screen.client->Of(lit::kCmdChat);
    ASSERT_EQ(submitted.size(), 2u);
    EXPECT_EQ(submitted[1]->Parameters->GetText(lit::kKeyChatText).value_or(""), "well played");
    EXPECT_EQ(gametest::Utf8(field->get_text().Get()), "");

    presenter->OfferTopUpIfShort();
    ScriptRef<api::Transform> offer = screen.canvas->get_transform()->Find(ScriptStringNew("TopUp/Window").Get());
    ASSERT_TRUE(offer);
    ASSERT_TRUE(offer->get_gameObject()->get_activeSelf()) << "600 of a 2,000 top buy-in: the offer shows";
    std::vector<std::string> amounts;
    for (const char* button : { "Amounts/Low", "Amounts/Middle", "Amounts/High" })
        amounts.push_back(gametest::Utf8(offer->Find(ScriptStringNew(button).Get())->GetComponentInChildren<api::UI::Text>(true)->get_text().Get()));
    EXPECT_EQ(amounts, (std::vector<std::string>{ "200", "1,100", "2,000" }));
    // The amounts fold out from the offer's caption.
    Click(screen.canvas.Get(), "TopUp/Window/Caption");
    Click(screen.canvas.Get(), "TopUp/Window/Amounts/Middle");
    const auto topUps = screen.client->Of(lit::kCmdTopUp);
    ASSERT_EQ(topUps.size(), 1u);
    EXPECT_EQ(topUps[0]->Parameters->GetInt(lit::kKeyChips), 1100);
    EXPECT_FALSE(offer->get_gameObject()->get_activeSelf());

    // Playing: stand up offered; sitting out: sit back instead.
    presenter->RefreshActionControls();
    EXPECT_TRUE(screen.view->seatedNodeB->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(screen.view->spareNode->get_gameObject()->get_activeSelf());
    presenter->SetSittingOut(3, "dana", true);
    presenter->RefreshActionControls();
    EXPECT_FALSE(screen.view->seatedNodeB->get_gameObject()->get_activeSelf());
    ASSERT_TRUE(screen.view->spareNode->get_gameObject()->get_activeSelf());
    screen.client->sent.clear();
    Click(screen.canvas.Get(), "MenuItems/SitBack");
    EXPECT_EQ(screen.client->Of(lit::kCmdSitBack).size(), 1u);
}

// A player short of chips is offered the top-up; the rebuy's dialog that follows a bust replaces
// the offer instead of opening over it, and its own window shows.
TEST(TableScreenScene, TheRebuyDialogReplacesTheTopUpOffer)
{
    BuiltScreen screen(true, true);
    ScriptRef<Game::TablePresenter> presenter = SeatTheLocalPlayer(screen, 0);
    ASSERT_TRUE(presenter);
    presenter->OfferTopUpIfShort();
    ScriptRef<api::Transform> offer = screen.canvas->get_transform()->Find(ScriptStringNew("TopUp/Window").Get());
    ASSERT_TRUE(offer);
    ASSERT_TRUE(offer->get_gameObject()->get_activeSelf());

    presenter->OpenRebuyDialog(10);
    screen.scope.Frame(0.02);
    ScriptRef<api::Transform> dialog = screen.canvas->get_transform()->Find(ScriptStringNew("SitInDialog/Window").Get());
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->get_gameObject()->get_activeInHierarchy()) << "the rebuy's dialog opens";
    EXPECT_FALSE(offer->get_gameObject()->get_activeSelf()) << "the top-up offer lies under the rebuy's dialog";
}

// The server's news line shows on the ticker strip and scrolls across it right to left; the
// winning hand's name shows over the felt and goes with the next hand.
TEST(TableScreenScene, TheNewsScrollsOnTheTickerAndTheWinningHandIsNamedOnTheFelt)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    TypedObjectRef data = TypedObject::NewInstance();
    data->PutText(lit::kKeyTickerText, "Tonight's freeroll starts at nine");
    net->OnExtensionReply(lit::kCmdTickerText, Reply(data));

    Game::TickerText* ticker = screen.view->ticker.Get();
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->GetText(), "Tonight's freeroll starts at nine");
    ASSERT_TRUE(ticker->root);
    EXPECT_TRUE(ticker->root->get_gameObject()->get_activeInHierarchy()) << "the strip shows while the text runs";
    screen.scope.Frame(0.02);
    const float startX = ticker->movingText->get_localPosition().x;
    screen.scope.Frames(20, 0.1);
    EXPECT_LT(ticker->movingText->get_localPosition().x, startX) << "the text moves leftwards";

    presenter->ShowHandName(5, {});
    ASSERT_TRUE(screen.view->messageNode);
    EXPECT_TRUE(screen.view->messageNode->get_gameObject()->get_activeInHierarchy());
    ScriptRef<api::UI::Text> message = screen.view->messageNode->GetComponentInChildren<api::UI::Text>();
    ASSERT_TRUE(message);
    const Game::HandDescription hand = Game::HandRankView::Describe(5, {});
    EXPECT_EQ(gametest::Utf8(message->get_text().Get()),
              Game::FormatComposite(GameLiterals::TablePresenterTexts::kWinningHandFormat, { Game::Localization::Get(hand.nameKey), hand.detailText }));
    presenter->ResetHand();
    EXPECT_FALSE(screen.view->messageNode->get_gameObject()->get_activeSelf());
}

// A hand's start flies a face-down card from the deal point to every seated player with chips;
// the cards the server shows a seat come up face up once the deal is over; a folding opponent's
// backs fly back to the deal point.
TEST(TableScreenScene, AHandsDealFliesBacksToTheSeatsShowsTheDealtFacesAndAFoldThrowsTheBacksIn)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SeatPlayer(2, "ann", "Ann", "", 2, 3200, 0, 0);
    presenter->SeatPlayer(6, "bo", "Bo", "", 2, 900, 0, 0);
    presenter->SeatPlayer(8, "cy", "Cy", "", 2, 0, 0, 0);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    const auto send = ReplySender(net);
    // The cards under a node that are on screen.
    auto shown = [](api::Transform* node) {
        int count = 0;
        for (int32_t i = 0; node != nullptr && i < node->get_childCount(); ++i)
            if (node->GetChild(i)->get_gameObject()->get_activeSelf())
                ++count;
        return count;
    };
    api::Transform* dealer = screen.root->get_transform()->Find(ScriptStringNew("Dealer").Get()).Get();
    api::Transform* dealPoint = screen.root->get_transform()->Find(ScriptStringNew("DealPoint").Get()).Get();
    ASSERT_NE(dealPoint, nullptr);

    LogCapture log;
    send(lit::kCmdHandStart, [](TypedObject& d) { d.PutInt(lit::kKeyHandNumber, 12); });
    // Ann's own cards come with the deal, before its cards have landed.
    send(lit::kCmdSeatCards, [](TypedObject& d) {
        d.PutInt(lit::kKeySeat, 2);
        d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100012, 200005 });
    });
    int mostInFlight = 0;
    // Flights: a flown card under the dealer node that was not on screen the frame before.
    int flights = 0;
    std::set<api::GameObject*> flying;
    for (int frame = 0; frame < 120; ++frame)
    {
        screen.scope.Frame(0.02);
        mostInFlight = std::max(mostInFlight, shown(dealer));
        std::set<api::GameObject*> now;
        for (int32_t i = 0; dealer != nullptr && i < dealer->get_childCount(); ++i)
            if (api::GameObject* card = dealer->GetChild(i)->get_gameObject().Get(); card->get_activeSelf())
                now.insert(card);
        for (api::GameObject* card : now)
            flights += flying.count(card) == 0 ? 1 : 0;
        flying = now;
    }
    EXPECT_GT(mostInFlight, 0) << "the cards fly across the table";
    EXPECT_EQ(flights, 4) << "as many cards a seat as it has slots (two): a card more would land on no slot";
    EXPECT_EQ(shown(dealer), 0) << "every flown card went back to its pool";
    for (const auto& slot : screen.view->GetSeatView(2)->GetCardViews())
    {
        EXPECT_TRUE(slot->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(slot->GetHidden()) << "the seat's dealt cards show their faces, not the flown backs";
    }
    for (const auto& slot : screen.view->GetSeatView(6)->GetCardViews())
    {
        EXPECT_TRUE(slot->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(slot->GetHidden()) << "an opponent is dealt face down";
    }
    for (const auto& slot : screen.view->GetSeatView(8)->GetCardViews())
        EXPECT_FALSE(slot->get_gameObject()->get_activeSelf()) << "a seat without chips is dealt nothing";

    send(lit::kCmdPlayerAction, [](TypedObject& d) {
        d.PutInt(lit::kKeyAction, 9);
        d.PutInt(lit::kKeySeat, 6);
        d.PutDouble(lit::kKeyAmount, 0.0);
    });
    int mostThrown = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        screen.scope.Frame(0.02);
        mostThrown = std::max(mostThrown, shown(dealPoint));
    }
    EXPECT_GT(mostThrown, 0) << "the folded backs fly to the deal point";
    EXPECT_EQ(shown(dealPoint), 0) << "and go back to their pool as they land";
    for (const auto& slot : screen.view->GetSeatView(6)->GetCardViews())
        EXPECT_FALSE(slot->get_gameObject()->get_activeSelf()) << "the folded seat's slots are empty";
    for (const CapturedLog& entry : log.Entries())
        EXPECT_NE(entry.type, kLogTypeException) << "nothing the deal or the fold does stops with an error: " << entry.message;
}

// The player's turn coming while the hand's cards still fly (the server sends her cards, then her
// turn, at the deal's start): her buttons wait until her own cards lie face up, whether her turn
// comes at once or later in the deal; a turn after the deal shows its buttons at once.
TEST(TableScreenScene, ThePlayersTurnButtonsShowOnlyOverHerOwnCardsFaceUp)
{
    struct Case
    {
        const char* what;
        int framesBeforeTurn; // 20 ms frames between her cards' reply and her turn
    };
    const Case cases[] = { { "her turn with her cards", 0 }, { "her turn mid-deal", 15 }, { "her turn after the deal", 150 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuiltScreen screen(true);
        Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
        ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
        ASSERT_TRUE(presenter);
        presenter->SetSeatCount(Game::kTableScreenSeats);
        presenter->SetTurnSeconds(20);
        presenter->SeatPlayer(3, "dana", "Dana", "", 2, 1000, 0, 0);
        presenter->SeatPlayer(6, "bo", "Bo", "", 2, 900, 0, 0);
        presenter->SeatPlayer(8, "cy", "Cy", "", 2, 900, 0, 0);
        ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
        ASSERT_TRUE(net);
        const auto send = ReplySender(net);
        api::GameObject* bar = screen.view->myTurnNode->get_gameObject().Get();
        Game::PlayerSeatView* own = screen.view->GetSeatView(3);
        // Her two cards on screen with their faces up, turned over all the way (half turned, a
        // card is drawn as a sliver of its back).
        auto ownFacesUp = [&] {
            int up = 0;
            for (const auto& slot : own->GetCardViews())
            {
                const float turned = std::fmod(std::abs(slot->get_transform()->get_eulerAngles().y), 360.0f);
                up += slot->get_gameObject()->get_activeInHierarchy() && !slot->GetHidden() && std::min(turned, 360.0f - turned) < 1.0f ? 1 : 0;
            }
            return up == 2;
        };
        send(lit::kCmdHandStart, [](TypedObject& d) { d.PutInt(lit::kKeyHandNumber, 5); });
        send(lit::kCmdSeatCards, [](TypedObject& d) {
            d.PutInt(lit::kKeySeat, 3);
            d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100012, 200005 });
        });
        bool barSeen = false;
        for (int frame = 0; frame < 300; ++frame)
        {
            if (frame == c.framesBeforeTurn)
            {
                send(lit::kCmdTurnStart, [](TypedObject& d) { d.PutInt(lit::kKeySeat, 3); });
                send(lit::kCmdActionOptions, [](TypedObject& d) {
                    d.PutInt(lit::kKeyOptionType, 3);
                    d.PutDouble(lit::kKeyActionAmount, 5);
                    d.PutDouble(lit::kKeyRaiseMin, 10);
                    d.PutDouble(lit::kKeyRaiseMax, 1000);
                });
            }
            if (bar->get_activeInHierarchy())
            {
                barSeen = true;
                if (!ownFacesUp())
                {
                    ADD_FAILURE() << "the turn's buttons show over her cards still face down or not yet dealt, frame " << frame;
                    break;
                }
            }
            if (barSeen && frame > c.framesBeforeTurn + 5)
                break;
            screen.scope.Frame(0.02);
        }
        EXPECT_TRUE(barSeen) << "her turn's buttons come once her cards are up";
        if (c.framesBeforeTurn >= 150)
        {
            EXPECT_TRUE(bar->get_activeInHierarchy()) << "a turn after the deal shows its buttons at once";
        }
    }
}

// The winner's badge and hand line stay up after the showdown and go as the table is cleared for
// the next hand, and when the seat is filled again.
TEST(TableScreenScene, TheWinnersBadgeGoesWhenTheTableIsClearedAndWhenTheSeatIsFilledAgain)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SeatPlayer(3, "ann", "Ann", "", 2, 3200, 0, 0);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    auto showdown = [&] {
        net->OnExtensionReply(lit::kCmdHandResult, SeatThreeWins(3, { 100005, 200005 }));
        screen.scope.Frame(0.02);
    };
    api::Transform* seat = screen.view->GetSeatView(3)->get_transform().Get();
    api::GameObject* badge = seat->Find(ScriptStringNew("Win").Get())->get_gameObject().Get();
    const struct
    {
        const char* name;
        std::function<void()> next;
    } cases[] = {
        { "the table cleared", [&] { net->OnExtensionReply(lit::kCmdClearTable, Reply(TypedObject::NewInstance())); } },
        { "the seat filled again", [&] { presenter->SeatPlayer(3, "bo", "Bo", "", 2, 900, 0, 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        showdown();
        ASSERT_TRUE(badge->get_activeSelf()) << "the winner's badge shows the pot taken";
        c.next();
        screen.scope.Frame(0.02);
        EXPECT_FALSE(badge->get_activeSelf());
        for (const auto& slot : screen.view->GetSeatView(3)->GetCardViews())
            EXPECT_FALSE(slot->get_gameObject()->get_activeSelf()) << "the shown cards go with it";
    }
}

// The hand a showdown names over the felt is the hand its cards show: the server's best cards
// (suit x 100000 + rank, the ace 14) read back as the ranks on their faces, a pair, three or four
// of a kind and the two-rank hands in the rank's plural, the others by their top card "high".
TEST(TableScreenScene, TheShowdownNamesTheHandTheBestCardsShow)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SeatPlayer(3, "ann", "Ann", "", 2, 3200, 0, 0);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    ASSERT_TRUE(screen.view->messageNode);
    ScriptRef<api::UI::Text> message = screen.view->messageNode->GetComponentInChildren<api::UI::Text>();
    ASSERT_TRUE(message);
    struct Case
    {
        int32_t handRank;
        std::vector<int32_t> best;
        const char* detail; // after the hand's caption
    };
    const Case cases[] = {
        { 0, { 100014, 200011, 300009, 400005, 100003 }, "Ace high" },
        { 1, { 100003, 200003, 300014, 400012, 100009 }, "Threes" },
        { 2, { 100014, 200001, 300002, 400002, 100013 }, "Aces and Twos" },
        { 2, { 100014, 200014, 300013, 400013, 100012 }, "Aces and Kings" },
        { 2, { 100006, 200006, 300010, 400010, 100002 }, "Sixes and Tens" },
        { 3, { 100007, 200007, 300007, 400013, 100004 }, "Sevens" },
        { 4, { 100013, 200012, 300011, 400010, 100009 }, "King high" },
        { 4, { 100005, 200004, 300003, 400002, 100001 }, "Five high" },
        { 5, { 200014, 200010, 200008, 200004, 200002 }, "Ace high" },
        { 6, { 100006, 200006, 300006, 400013, 100013 }, "Sixes over Kings" },
        { 6, { 100012, 200012, 300012, 400006, 100006 }, "Queens over Sixes" },
        { 7, { 100011, 200011, 300011, 400011, 100002 }, "Jacks" },
        { 1, { 100014, 200014, 300013, 400010, 100009 }, "Aces" },
        { 7, { 100002, 200002, 300002, 400002, 100014 }, "Twos" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.detail);
        net->OnExtensionReply(lit::kCmdHandResult, SeatThreeWins(c.handRank, c.best));
        screen.scope.Frame(0.02);
        EXPECT_EQ(gametest::Utf8(message->get_text().Get()), Game::Localization::Get(Game::HandRankView::NameKey(c.handRank)) + " " + c.detail);
        presenter->ResetHand();
    }
}
} // namespace tablescreenscenetests

namespace tablescreenscenetests
{
// The sound switch at the lower right: ticked, it mutes the table's sounds and music; unticked,
// they play again. It is its picture, the speaker while they play and the muted speaker while
// they are muted, on its disc: no box stands blank beside it (a box with the muted speaker for a
// caption read as a control of no meaning while unticked).
TEST(TableScreenScene, TheSoundSwitchMutesAndUnmutesTheTablesSoundsAndMusic)
{
    BuiltScreen screen(true, true);
    ScriptRef<api::Transform> at = screen.canvas->get_transform()->Find(ScriptStringNew("Sound").Get());
    ASSERT_TRUE(at);
    ScriptRef<api::UI::Toggle> sound = at->GetComponent<api::UI::Toggle>();
    ASSERT_TRUE(sound);
    Game::SoundController* sounds = Game::SoundController::GetInstance();
    ASSERT_NE(sounds, nullptr);
    // The images the switch draws: its object's path under the switch and its sprite's path.
    auto drawn = [&] {
        std::map<std::string, std::string> images;
        ScriptRef<ScriptArray> all = at->GetComponentsInChildren<api::UI::Image>(false);
        for (size_t i = 0; all && i < ScriptArrayLength(all.Get()); ++i)
        {
            auto* image = all->At<api::UI::Image*>(uint32_t(i));
            if (!IsAlive(image) || !image->get_enabled() || image->get_canvasRenderer()->GetColor().a <= 0.0f)
                continue;
            std::string path;
            for (api::Transform* node = image->get_transform().Get(); node != nullptr && node != at.Get(); node = node->get_parent().Get())
                path = "/" + gametest::Utf8(node->get_gameObject()->get_name().Get()) + path;
            api::Sprite* sprite = image->get_sprite().Get();
            images[path] = IsAlive(sprite) ? gametest::Utf8(sprite->get_name().Get()) : std::string();
        }
        return images;
    };
    const std::map<std::string, std::string> playing = drawn();
    for (bool muted : { true, false })
    {
        SCOPED_TRACE(muted);
        sound->set_isOn(muted);
        screen.scope.Frame(0.5);
        EXPECT_EQ(sounds->effectsMuted, muted);
        EXPECT_EQ(sounds->musicMuted, muted);
        const std::map<std::string, std::string> images = drawn();
        std::vector<std::string> paths;
        for (const auto& [path, sprite] : images)
            paths.push_back(path);
        EXPECT_EQ(paths, (std::vector<std::string>{ "/Disc", muted ? "/Disc/On" : "/Disc/Off" })) << "the disc and the picture of the state alone";
        if (!muted)
        {
            EXPECT_EQ(images, playing) << "unticked again, it shows what it showed at first";
        }
    }
}

// A second after the hand's result the seated player is told the next hand comes: the notice
// fades in, stays a moment and goes; a player without a seat is not told, and a table cleared
// for a new one takes the notice away at once. The onlooker is "ann", the name an earlier test
// signed in (as the rooms' test tables name their local player): that test's local player goes
// with its scope.
TEST(TableScreenScene, TheNextHandNoticeShowsBetweenHandsOnlyWhileThePlayerHoldsASeat)
{
    {
        gametest::GameScope earlier;
        Game::PlayerRegistry::GetInstance()->SetLocalPlayer("ann", "");
    }
    BuiltScreen screen(true, true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    ScriptRef<api::Transform> notice = screen.canvas->get_transform()->Find(ScriptStringNew("NextHand/Plate").Get());
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->get_gameObject()->get_activeSelf());
    ScriptRef<api::UI::Text> text = notice->GetComponentInChildren<api::UI::Text>(true);
    ASSERT_TRUE(text);
    EXPECT_EQ(gametest::Utf8(text->get_text().Get()), Game::Localization::Get(Game::kTableScreenLocNextHand));

    presenter->SetSeatCount(6);
    presenter->SeatPlayer(2, "ann", "Ann", "", 2, 3200, 0, 0);
    presenter->ScheduleNextHandReset(1.0f);
    screen.scope.Frames(15, 0.1);
    EXPECT_FALSE(notice->get_gameObject()->get_activeSelf()) << "an onlooker is not told";

    ASSERT_TRUE(SeatTheLocalPlayer(screen, 600));
    presenter->ScheduleNextHandReset(1.0f);
    screen.scope.Frames(5, 0.1);
    EXPECT_FALSE(notice->get_gameObject()->get_activeSelf()) << "the result shows first";
    screen.scope.Frames(8, 0.1);
    EXPECT_TRUE(notice->get_gameObject()->get_activeSelf());
    screen.scope.Frames(25, 0.1);
    EXPECT_FALSE(notice->get_gameObject()->get_activeSelf()) << "the notice goes by itself";

    // The next hand's deal takes it down, whether it shows already or is still to come.
    for (const int before : { 13, 5 })
    {
        SCOPED_TRACE("the deal " + std::to_string(before) + " tenths after the result");
        presenter->ScheduleNextHandReset(1.0f);
        screen.scope.Frames(before, 0.1);
        presenter->DealHoleCards();
        EXPECT_FALSE(notice->get_gameObject()->get_activeSelf()) << "the notice stands over the next hand";
        screen.scope.Frames(15, 0.1);
        EXPECT_FALSE(notice->get_gameObject()->get_activeSelf()) << "the notice comes during the next hand";
    }

    presenter->ScheduleNextHandReset(1.0f);
    screen.scope.Frames(13, 0.1);
    ASSERT_TRUE(notice->get_gameObject()->get_activeSelf());
    presenter->ResetTable();
    EXPECT_FALSE(notice->get_gameObject()->get_activeSelf());
}

// The server's auto-rebuy state shows under the fold button: the amount it confirmed, nothing
// once it reports the rebuy off.
TEST(TableScreenScene, TheAutoRebuyTheServerConfirmsIsShownUntilItIsOff)
{
    BuiltScreen screen(true, true);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    ScriptRef<api::Transform> at = screen.canvas->get_transform()->Find(ScriptStringNew("AutoRebuy").Get());
    ASSERT_TRUE(at);
    ScriptRef<api::UI::Text> label = at->GetComponent<api::UI::Text>();
    ASSERT_TRUE(label);
    struct Case
    {
        int32_t status;
        std::string shown;
    };
    for (const Case& c : { Case{ 0, Game::Localization::Get(lit::kLocCallAmount) + " 2,000" }, Case{ 1, "" } })
    {
        SCOPED_TRACE(c.status);
        TypedObjectRef data = TypedObject::NewInstance();
        data->PutDouble(lit::kKeyAmount, 2000.0);
        net->OnExtensionReply(lit::kCmdAutoRebuyState, Reply(data, c.status));
        EXPECT_EQ(gametest::Utf8(label->get_text().Get()), c.shown);
    }
}
// The table's seat count lays the free seats out: a table of six offers its first six seats in
// their places and none of the three past them; a table of nine offers all nine again.
TEST(TableScreenScene, TheSeatCountOffersOnlyTheTablesSeats)
{
    BuiltScreen screen(true, true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    std::vector<api::Vector2> places;
    for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
        places.push_back(static_cast<api::RectTransform*>(screen.view->GetEmptySeatButton(seat)->get_transform().Get())->get_anchoredPosition());
    for (int32_t count : { 6, 9 })
    {
        SCOPED_TRACE(count);
        presenter->SetSeatCount(count);
        presenter->RefreshSeatButtons();
        for (int32_t seat = 1; seat <= Game::kTableScreenSeats; ++seat)
        {
            SCOPED_TRACE(seat);
            api::Component* button = screen.view->GetEmptySeatButton(seat);
            EXPECT_EQ(button->get_gameObject()->get_activeSelf(), seat <= count);
            const api::Vector2 at = static_cast<api::RectTransform*>(button->get_transform().Get())->get_anchoredPosition();
            EXPECT_EQ(at.x, places[size_t(seat) - 1].x);
            EXPECT_EQ(at.y, places[size_t(seat) - 1].y);
        }
    }
}
// Stand up in the menu is the seated player's button: pressable, its outline lit, while the
// player holds a seat; a table cleared for a new one leaves it dark until the player sits again.
TEST(TableScreenScene, StandUpIsPressableOnlyWhileThePlayerHoldsASeat)
{
    BuiltScreen screen(true, true);
    ScriptRef<api::Transform> at = screen.canvas->get_transform()->Find(ScriptStringNew("MenuItems/StandUp").Get());
    ASSERT_TRUE(at);
    ScriptRef<api::UI::Button> standUp = at->GetComponent<api::UI::Button>();
    ScriptRef<api::UI::Outline> outline = at->GetComponent<api::UI::Outline>();
    ASSERT_TRUE(standUp && outline);
    ScriptRef<Game::TablePresenter> presenter = SeatTheLocalPlayer(screen, 600);
    ASSERT_TRUE(presenter);
    presenter->RefreshActionControls();
    EXPECT_TRUE(standUp->get_interactable());
    EXPECT_TRUE(outline->get_enabled());
    presenter->ResetTable();
    EXPECT_FALSE(standUp->get_interactable());
    EXPECT_FALSE(outline->get_enabled());
    presenter->SeatPlayer(3, "dana", "Dana", "", 2, 600, 0, 0);
    EXPECT_TRUE(standUp->get_interactable());
    EXPECT_TRUE(outline->get_enabled());
}
// A pre-action ticked while another player acts runs when the player's turn comes: check or fold
// folds against a bet, call any calls it, check checks when there is nothing to call. Against a
// bet the row offers the call of its amount instead of check, and fold instead of check or fold.
TEST(TableScreenScene, ATickedPreActionIsSentWhenTheTurnComes)
{
    struct Case
    {
        const char* item;
        double toCall;
        const char* action;
        int32_t amount;
    };
    namespace tp = GameLiterals::TablePresenterTexts;
    const Case cases[] = {
        { tp::kAutoCheckFold, 20.0, lit::kActionFold, -1 },
        { tp::kAutoCallAny, 20.0, lit::kActionCall, 20 },
        { tp::kAutoCheck, 0.0, lit::kActionCall, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        BuiltScreen screen(true, true);
        ScriptRef<Game::TablePresenter> presenter = SeatTheLocalPlayer(screen, 1000);
        ASSERT_TRUE(presenter);
        ScriptRef<api::Transform> at = screen.canvas->get_transform()->Find(ScriptStringNew((std::string("PreActions/") + c.item).c_str()).Get());
        ASSERT_TRUE(at);
        ScriptRef<api::UI::Toggle> toggle = at->GetComponent<api::UI::Toggle>();
        ASSERT_TRUE(toggle);
        toggle->set_isOn(true);
        screen.client->sent.clear();
        presenter->StartTurnTimer(3, 0.0f);
        presenter->ShowActionOptions(9, 1000, c.toCall, 40, 1000);
        const auto actions = screen.client->Of(lit::kCmdPlayerAction);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0]->Parameters->GetText(lit::kKeyAction).value_or(""), c.action);
        if (c.amount >= 0)
        {
            EXPECT_EQ(actions[0]->Parameters->GetInt(lit::kKeyActionAmount), c.amount);
        }
        EXPECT_FALSE(toggle->get_isOn()) << "a pre-action runs once";
    }

    BuiltScreen screen(true, true);
    screen.view->ShowPreActions(false, 150, 1000);
    auto shown = [&](const char* item) { return screen.canvas->get_transform()->Find(ScriptStringNew((std::string("PreActions/") + item).c_str()).Get()); };
    EXPECT_FALSE(shown(tp::kAutoCheck)->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(shown(tp::kAutoCallExact)->get_gameObject()->get_activeSelf());
    EXPECT_EQ(gametest::Utf8(shown(tp::kAutoCheckFold)->GetComponentInChildren<api::UI::Text>(true)->get_text().Get()), Game::UpperCaseRoot(Game::Localization::Get(lit::kLocFold)));
}

// A seat sat out and back in: while it sits out the word stands in the name's place and every
// shown graphic is dimmed; back in, every graphic of the seat, the name the word hid included,
// is white again. The hidden name kept the dim colour and read grey once it showed.
TEST(TableScreenScene, ASeatBackInFromSittingOutShowsItsNameWhite)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SeatPlayer(2, "ann", "Ann", "", 2, 3200, 0, 0);
    Game::PlayerSeatView* seat = screen.view->GetSeatView(2);
    ASSERT_TRUE(seat->get_gameObject()->get_activeInHierarchy());
    ASSERT_TRUE(seat->nameLabel && seat->chipsLabel);
    seat->SetSittingOut(true);
    EXPECT_FALSE(seat->nameLabel->get_gameObject()->get_activeSelf()) << "the word in the name's place";
    EXPECT_EQ(seat->nameLabel->get_color(), Game::GlobalSettings::dimColour);
    EXPECT_EQ(seat->chipsLabel->get_color(), Game::GlobalSettings::dimColour);
    seat->SetSittingOut(false);
    ASSERT_TRUE(seat->nameLabel->get_gameObject()->get_activeSelf());
    const api::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(seat->nameLabel->get_color(), white);
    EXPECT_EQ(seat->chipsLabel->get_color(), white);
    EXPECT_FALSE(seat->floatingText->get_gameObject()->get_activeSelf());

    // Sat out while an action word still stands in the name's place: the name is dimmed with the
    // rest, so the word's clearing shows it dim, not white on a dimmed seat.
    seat->ShowActionText(12);
    ASSERT_FALSE(seat->nameLabel->get_gameObject()->get_activeSelf()) << "the action word in the name's place";
    seat->SetSittingOut(true);
    seat->HideFloatingText();
    ASSERT_TRUE(seat->nameLabel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(seat->nameLabel->get_color(), Game::GlobalSettings::dimColour);
}

// A received sticker on the first table: the seat it names shows its sticker over the avatar,
// with the named sticker's picture, for a moment (the panel's entries are pictures, with nothing
// to animate), and then hides it; the other seats show none. The scene gave its seats no sticker
// object, so no sticker ever showed.
TEST(TableScreenScene, AReceivedStickerShowsItsPictureOnItsSeatForAMoment)
{
    BuiltScreen screen(true);
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ASSERT_TRUE(presenter);
    presenter->SetSeatCount(Game::kTableScreenSeats);
    presenter->SeatPlayer(3, "ann", "Ann", "", 2, 3200, 0, 0);
    presenter->SeatPlayer(4, "bob", "Bob", "", 2, 3200, 0, 0);
    ScriptRef<Game::StickerPanel> panel = screen.root->GetComponentInChildren<Game::StickerPanel>(true);
    ASSERT_TRUE(panel);
    // The test program has no art kit: a small picture stands in for the trophy's.
    struct Picture
    {
        ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
        ScriptRef<api::Sprite> sprite = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 4, 4), api::Vector2(0.5f, 0.5f), 100.0f);
        ~Picture()
        {
            api::Object::DestroyImmediate(sprite.Get());
            api::Object::DestroyImmediate(texture.Get());
        }
    } trophy;
    for (Game::StickerEntry& entry : panel->stickers)
        if (entry.name == "Trophy")
            entry.picture = ScriptRef<api::Object>(trophy.sprite.Get());
    for (int32_t number : { 3, 4 })
    {
        Game::PlayerSeatView* seat = screen.view->GetSeatView(number);
        ASSERT_TRUE(seat->stickerObject) << number;
        EXPECT_FALSE(seat->stickerObject->get_gameObject()->get_activeSelf()) << "hidden until one comes";
    }

    TypedObjectRef data = TypedObject::NewInstance();
    data->PutText(lit::kKeySticker, panel->StickerId("Trophy"));
    data->PutInt(lit::kKeySeat, 3);
    const TypedObjectRef reply = Reply(data);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    net->OnExtensionReply(lit::kCmdSticker, reply);

    api::Component* sticker = screen.view->GetSeatView(3)->stickerObject.Get();
    EXPECT_TRUE(sticker->get_gameObject()->get_activeInHierarchy());
    ScriptRef<api::UI::Image> image = sticker->GetComponent<api::UI::Image>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_sprite().Get(), trophy.sprite.Get());
    EXPECT_FALSE(screen.view->GetSeatView(4)->stickerObject->get_gameObject()->get_activeSelf());
    const int held = int(Game::PlayerSeatView::kStickerPictureSeconds / 0.1f);
    screen.scope.Frames(held - 2, 0.1);
    EXPECT_TRUE(sticker->get_gameObject()->get_activeSelf()) << "it stays up a visible moment";
    screen.scope.Frames(4, 0.1);
    EXPECT_FALSE(sticker->get_gameObject()->get_activeSelf()) << "and then goes";
}
} // namespace tablescreenscenetests

namespace tablescreenscenetests
{
// The screen with two players seated, ann at seat 3 and bo at seat 6 with 2,000 each, its
// presenter and the net view the server's replies reach (either null where the scene lacks it).
struct TwoSeatedScreen
{
    BuiltScreen screen{ true };
    ScriptRef<Game::TablePresenter> presenter = Game::ContextController<Game::TablePresenter>(screen.hub);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    TwoSeatedScreen()
    {
        if (!presenter)
            return;
        presenter->SetSeatCount(Game::kTableScreenSeats);
        presenter->SeatPlayer(3, "ann", "Ann", "", 2, 2000, 0, 0);
        presenter->SeatPlayer(6, "bo", "Bo", "", 2, 2000, 0, 0);
    }
};

// The text of the label under the path from the screen's root while it shows; "" while hidden.
std::string ShownText(const BuiltScreen& screen, const std::string& path)
{
    api::Transform* node = screen.root->get_transform()->Find(ScriptStringNew(path.c_str()).Get()).Get();
    if (node == nullptr || !node->get_gameObject()->get_activeInHierarchy())
        return std::string();
    ScriptRef<api::UI::Text> label = node->GetComponentInChildren<api::UI::Text>(true);
    return label ? gametest::Utf8(label->get_text().Get()) : std::string("?");
}

// Nothing of a paid hand stays on the felt: the pot's chips fly to the winner and go, whether the
// pot was won at a showdown or taken uncontested with the uncalled blind handed back, so no chip
// stands in the middle without a figure into the next hand; the winner's bet goes with them, and
// the next hand opens without the pot's badge.
TEST(TableScreenScene, APaidPotLeavesNoChipOnTheFeltIntoTheNextHand)
{
    struct Case
    {
        const char* name;
        bool uncontested;
    };
    for (const Case& c : { Case{ "a showdown", false }, Case{ "uncontested, the blind back", true } })
    {
        SCOPED_TRACE(c.name);
        TwoSeatedScreen table;
        ASSERT_TRUE(table.presenter);
        ASSERT_TRUE(table.net);
        const auto send = ReplySender(table.net);
        auto frames = [&](int count) {
            for (int i = 0; i < count; ++i)
                table.screen.scope.Frame(0.05);
        };
        // Active chips under the middle's piles and the seats' bets.
        auto chipsOnFelt = [&] {
            int count = 0;
            std::vector<Game::ChipStack*> piles;
            for (const auto& pot : table.screen.view->GetPotNodes())
                piles.push_back(pot.Get());
            for (int32_t seat : { 3, 6 })
                piles.push_back(table.screen.view->GetSeatView(seat)->GetBetStack());
            for (Game::ChipStack* pile : piles)
            {
                api::Transform* container = IsAlive(pile) ? pile->container.Get() : nullptr;
                for (int32_t i = 0; container != nullptr && i < container->get_childCount(); ++i)
                    count += container->GetChild(i)->get_gameObject()->get_activeInHierarchy() ? 1 : 0;
            }
            return count;
        };
        send(lit::kCmdClearTable, [](TypedObject&) {});
        send(lit::kCmdHandStart, [](TypedObject& d) { d.PutInt(lit::kKeyHandNumber, 4); });
        for (const auto& [seat, amount] : { std::pair<int32_t, double>{ 6, 5.0 }, std::pair<int32_t, double>{ 3, 10.0 } })
            send(lit::kCmdPlayerAction, [seat = seat, amount = amount](TypedObject& d) {
                d.PutInt(lit::kKeyAction, 5);
                d.PutInt(lit::kKeySeat, seat);
                d.PutDouble(lit::kKeyAmount, amount);
            });
        frames(20);
        if (!c.uncontested)
            send(lit::kCmdPlayerAction, [](TypedObject& d) {
                d.PutInt(lit::kKeyAction, 5);
                d.PutInt(lit::kKeySeat, 6);
                d.PutDouble(lit::kKeyAmount, 5.0);
            });
        send(lit::kCmdCollectPots, [&](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ c.uncontested ? 10 : 20 }); });
        frames(20);
        ASSERT_GT(chipsOnFelt(), 0) << "the pot shows its chips";
        if (c.uncontested)
        {
            TypedObjectRef back = TypedObject::NewInstance();
            back->PutInt(lit::kKeySeat, 3);
            back->PutDouble(lit::kKeyWinAmount, 5);
            back->PutDouble(lit::kKeyWinChips, 2005);
            back->PutBool(lit::kKeyReturned, true);
            TypedObjectRef won = TypedObject::NewInstance();
            won->PutInt(lit::kKeySeat, 3);
            won->PutDouble(lit::kKeyWinAmount, 10);
            won->PutDouble(lit::kKeyWinChips, 2005);
            TypedArrayRef winners = TypedArray::NewInstance();
            winners->AddObject(std::move(back));
            winners->AddObject(std::move(won));
            TypedObjectRef data = TypedObject::NewInstance();
            data->PutInt(lit::kKeyPot, 1);
            data->PutDouble(lit::kKeyPotAmount, 10);
            data->PutArray(lit::kTextWinners, winners);
            data->PutArray(lit::kKeyShownHands, TypedArray::NewInstance());
            table.net->OnExtensionReply(lit::kCmdHandResult, Reply(data));
        }
        else
            table.net->OnExtensionReply(lit::kCmdHandResult, SeatThreeWins(1, { 100005, 200005, 300014, 400012, 100009 }));
        frames(60);
        EXPECT_EQ(chipsOnFelt(), 0) << "the paid pot's chips stay on the felt";
        send(lit::kCmdClearTable, [](TypedObject&) {});
        EXPECT_EQ(ShownText(table.screen, "Pot1AmountBadge"), "") << "the paid pot's figure stands into the next hand";
        send(lit::kCmdHandStart, [](TypedObject& d) { d.PutInt(lit::kKeyHandNumber, 5); });
        frames(20);
        EXPECT_EQ(chipsOnFelt(), 0) << "the paid pot's chips stand into the next hand";
        EXPECT_EQ(ShownText(table.screen, "Pot1AmountBadge"), "");
    }
}
} // namespace tablescreenscenetests

namespace tablescreenscenetests
{
// The winner's seat shows its win, not a word of its betting: an all in the other seat folded to
// showed "ALL IN" beside "30 won" as if it were the word of the win. The loser's fold still reads.
TEST(TableScreenScene, TheWinnersSeatShowsItsWinWithoutItsLastWord)
{
    struct Case
    {
        const char* name;
        int32_t action;
        double amount;
    };
    for (const Case& c : { Case{ "an all in", 8, 2000.0 }, Case{ "a raise", 6, 40.0 } })
    {
        SCOPED_TRACE(c.name);
        TwoSeatedScreen table;
        ASSERT_TRUE(table.presenter);
        ASSERT_TRUE(table.net);
        const auto send = ReplySender(table.net);
        send(lit::kCmdClearTable, [](TypedObject&) {});
        send(lit::kCmdHandStart, [](TypedObject& d) { d.PutInt(lit::kKeyHandNumber, 4); });
        for (const auto& [action, seat, amount] : { std::tuple<int32_t, int32_t, double>{ 2, 6, 10.0 }, std::tuple<int32_t, int32_t, double>{ c.action, 3, c.amount },
                                                    std::tuple<int32_t, int32_t, double>{ 9, 6, 0.0 } })
            send(lit::kCmdPlayerAction, [action = action, seat = seat, amount = amount](TypedObject& d) {
                d.PutInt(lit::kKeyAction, action);
                d.PutInt(lit::kKeySeat, seat);
                d.PutDouble(lit::kKeyAmount, amount);
            });
        table.screen.scope.Frames(10, 0.05);
        ASSERT_NE(ShownText(table.screen, "Seat3/Action"), "") << "the word shows at the action";
        send(lit::kCmdHandResult, [](TypedObject& d) {
            TypedObjectRef winner = TypedObject::NewInstance();
            winner->PutInt(lit::kKeySeat, 3);
            winner->PutDouble(lit::kKeyWinAmount, 10);
            winner->PutDouble(lit::kKeyWinChips, 2010);
            TypedArrayRef winners = TypedArray::NewInstance();
            winners->AddObject(std::move(winner));
            d.PutInt(lit::kKeyPot, 1);
            d.PutDouble(lit::kKeyPotAmount, 10);
            d.PutArray(lit::kTextWinners, winners);
            d.PutArray(lit::kKeyShownHands, TypedArray::NewInstance());
        });
        for (int i = 0; i < 40; ++i)
        {
            table.screen.scope.Frame(0.05);
            ASSERT_EQ(ShownText(table.screen, "Seat3/Action"), "") << "frame " << i << " after the result";
        }
        EXPECT_NE(ShownText(table.screen, "Seat3/Win"), "") << "the win shows";
        EXPECT_NE(ShownText(table.screen, "Seat6/Action"), "") << "the loser's fold still reads";
    }
}

// A bet's pill and a pot's badge never read a bare 0 while they show: the blinds, a call, the
// bets gathered into the pot and the next street's bet, a frame at a time; each pill reads its
// seat's bet and the badge the pot once their counts have settled.
TEST(TableScreenScene, TheBetPillsAndThePotBadgeNeverShowABareZero)
{
    TwoSeatedScreen table;
    ASSERT_TRUE(table.presenter);
    ASSERT_TRUE(table.net);
    auto act = [&](int32_t action, int32_t seat, double amount) {
        TypedObjectRef data = TypedObject::NewInstance();
        data->PutInt(lit::kKeyAction, action);
        data->PutInt(lit::kKeySeat, seat);
        data->PutDouble(lit::kKeyAmount, amount);
        table.net->OnExtensionReply(lit::kCmdPlayerAction, Reply(data));
    };
    const std::vector<std::string> badges = { "Seat3/ChipAnchor/BetAmount", "Seat6/ChipAnchor/BetAmount", "Pot1AmountBadge" };
    auto text = [&](const std::string& badge) { return ShownText(table.screen, badge); };
    int judged = 0;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
        {
            table.screen.scope.Frame(0.02);
            for (const std::string& badge : badges)
            {
                judged += text(badge).empty() ? 0 : 1;
                EXPECT_NE(text(badge), "0") << badge << " shows a bare 0";
            }
        }
    };
    TypedObjectRef start = TypedObject::NewInstance();
    start->PutInt(lit::kKeyHandNumber, 4);
    table.net->OnExtensionReply(lit::kCmdHandStart, Reply(start));
    act(2, 6, 5.0);
    act(2, 3, 10.0);
    frames(5);
    act(5, 6, 5.0); // the call while the blinds still count up
    frames(80);
    EXPECT_EQ(text(badges[0]), "10");
    EXPECT_EQ(text(badges[1]), "10");
    TypedObjectRef pots = TypedObject::NewInstance();
    pots->PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 20 });
    table.net->OnExtensionReply(lit::kCmdCollectPots, Reply(pots));
    frames(150);
    EXPECT_EQ(text(badges[0]), "") << "the gathered bet's pill goes";
    EXPECT_EQ(text(badges[1]), "");
    EXPECT_EQ(text(badges[2]), "20");
    act(7, 3, 10.0);
    frames(80);
    EXPECT_EQ(text(badges[0]), "10");
    EXPECT_GT(judged, 0);
}
} // namespace tablescreenscenetests

namespace tablescreenscenetests
{
// An all in called, the other seat's hand turned up by the server before the board runs out:
// its cards show face up and stay so over the rest of the board.
TEST(TableScreenScene, AHandTurnedUpInPlayShowsFaceUpOverTheBoardsRunOut)
{
    BuiltScreen screen(true, true);
    ScriptRef<Game::TablePresenter> presenter = SeatTheLocalPlayer(screen, 1000);
    ASSERT_TRUE(presenter);
    presenter->SeatPlayer(6, "bo", "Bo", "", 2, 1000, 0, 0);
    ScriptRef<Game::TableNetView> net = screen.root->GetComponentInChildren<Game::TableNetView>(true);
    ASSERT_TRUE(net);
    const auto send = ReplySender(net);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
            screen.scope.Frame(0.05);
    };
    auto faceUp = [&](int32_t seat) {
        int up = 0;
        for (const auto& slot : screen.view->GetSeatView(seat)->GetCardViews())
            up += slot->get_gameObject()->get_activeInHierarchy() && !slot->IsFaceDown() ? 1 : 0;
        return up;
    };
    auto hand = [&](int32_t number) {
        send(lit::kCmdClearTable, [](TypedObject&) {});
        send(lit::kCmdHandStart, [number](TypedObject& d) { d.PutInt(lit::kKeyHandNumber, number); });
        send(lit::kCmdSeatCards, [](TypedObject& d) {
            d.PutInt(lit::kKeySeat, 3);
            d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 100012, 200005 });
        });
        frames(60);
        // Bo all in, called; the round's pots collected.
        for (const auto& [seat, action, amount] : { std::tuple<int32_t, int32_t, double>{ 6, 8, 1000.0 }, { 3, 5, 1000.0 } })
            send(lit::kCmdPlayerAction, [seat = seat, action = action, amount = amount](TypedObject& d) {
                d.PutInt(lit::kKeyAction, action);
                d.PutInt(lit::kKeySeat, seat);
                d.PutDouble(lit::kKeyAmount, amount);
            });
        send(lit::kCmdCollectPots, [](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 2000 }); });
        frames(20);
    };
    hand(4);
    EXPECT_EQ(faceUp(6), 0) << "the other seat's hand showed before it was turned up";
    send(lit::kCmdSeatCards, [](TypedObject& d) {
        d.PutInt(lit::kKeySeat, 6);
        d.PutIntArray(lit::kKeyCards, std::vector<int32_t>{ 300014, 400009 });
    });
    frames(40);
    EXPECT_EQ(faceUp(6), 2) << "the turned-up hand stays face down";
    for (const std::vector<int32_t>& board : { std::vector<int32_t>{ 100002, 200007, 300010 }, std::vector<int32_t>{ 100002, 200007, 300010, 400004 } })
    {
        send(lit::kCmdBoardCards, [&board](TypedObject& d) { d.PutIntArray(lit::kKeyBoardCards, board); });
        send(lit::kCmdCollectPots, [](TypedObject& d) { d.PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 2000 }); });
        frames(5);
        EXPECT_EQ(faceUp(6), 2) << "the hand went down again over the board's " << board.size() << " cards";
    }
}
} // namespace tablescreenscenetests
