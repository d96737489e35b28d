// The three-card table screen's scene as the art kit lays it out: the context's parts found
// through the hub, six seats with three card slots and an empty-seat button each, and the
// screen's buttons, the sticker panel and the chat line reaching the server as the requests the
// controller makes of them.
#include "Game/Tables/ThreeCardScreen/ThreeCardScreenScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Tables/ThreeCardScreen/AltTableController.h"
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"
#include "Game/Tables/ThreeCardScreen/AltTableSeatModel.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/Services/SoundController.h"
#include "Game/Tables/FirstScreen/ChatInputElement.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "Game/Tables/ThreeCardScreen/StickerPanel2.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"

#include <algorithm>
#include "Game/Tables/Shared/Testing/SeatChipsCaptionCheck.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/UIFramework/Components/FadePanel.h"
#include "Game/UIFramework/Components/WebPagePanel.h"
#include "Platform/WebView/WebView.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ServerClient/Data/TypedObject.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace threecardscreenscenetests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::ThreeCardTable;

struct BuiltScreen
{
    tablescreentest::SceneLoadRecorder loads;
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> canvas;
    Game::AltTableView* view = nullptr;
    Game::MessageHub* hub = nullptr;
    Game::ConnectionManager* manager = nullptr;
    tablescreentest::RequestRecorder* client = nullptr;

    // On a canvas of the game's size (a child of root) when asked, else on root itself; scale:
    // above 0, that canvas draws its points at that many pixels each, as a window of that many
    // times the game's size scales it (1.5 in a 960 x 720 window).
    explicit BuiltScreen(bool onGameCanvas = false, float scale = 0.0f)
    {
        Game::UIManager::GetInstance()->HideLoading(true);
        manager = scope.AddScript<Game::ConnectionManager>(gametest::GameClass("ConnectionManager"));
        auto recorder = std::make_unique<tablescreentest::RequestRecorder>();
        client = recorder.get();
        manager->client = std::move(recorder);
        manager->SetConnectionKind(Game::kConnectionKindServerClient);
        root = scope.MakeObject("ThreeCard Screen");
        if (onGameCanvas)
        {
            root->SetActive(false);
            canvas = Kit::Node("Canvas", root.Get(), Kit::Centre(0.0f, 0.0f, Kit::kLayoutWidth, Kit::kLayoutHeight));
            if (scale > 0.0f)
                canvas->AddComponent<api::Canvas>()->set_scaleFactor(scale);
        }
        view = Game::BuildThreeCardScreen(root.Get(), onGameCanvas ? canvas.Get() : root.Get());
        root->SetActive(true);
        hub = root->GetComponent<Game::MessageHub>().Get();
        scope.Frame(0.02); // the parts start
    }
    // The named child's button, clicked as a finger's tap would.
    void Click(const char* path)
    {
        ScriptRef<api::Transform> at = root->get_transform()->Find(ScriptStringNew(path).Get());
        ASSERT_TRUE(at) << path;
        ScriptRef<api::UI::Button> button = at->GetComponent<api::UI::Button>();
        ASSERT_TRUE(button) << path;
        button->get_onClick()->Invoke();
    }
};

// Shows a node and everything under it.
void Reveal(api::Transform* node)
{
    node->get_gameObject()->SetActive(true);
    for (int32_t i = 0; i < node->get_childCount(); ++i)
        Reveal(node->GetChild(i).Get());
}

// The table as full as it gets: every seat with all its parts (cards, plate, name, figures, words
// and badges) and the named parts of the screen, each with the nodes above it.
void RevealPlay(api::Transform* canvas, const std::vector<std::string>& parts)
{
    std::vector<std::string> shown;
    for (int32_t seat = 1; seat <= Game::kThreeCardSeats; ++seat)
        shown.push_back("Table/Seat" + std::to_string(seat));
    shown.insert(shown.end(), parts.begin(), parts.end());
    for (const std::string& path : shown)
    {
        ScriptRef<api::Transform> node = canvas->Find(ScriptStringNew(path.c_str()).Get());
        ASSERT_TRUE(node) << path;
        for (api::Transform* up = node.Get(); up != nullptr && up != canvas; up = up->get_parent().Get())
            up->get_gameObject()->SetActive(true);
        Reveal(node.Get());
    }
}

// The graphics (images and texts) shown on the canvas whose boxes meet the element's, the
// element's own and the background and felt under everything left out, each as "parent/name";
// `compared` counts the graphics read.
std::vector<std::string> GraphicsUnder(api::Transform* canvas, api::Transform* element, size_t* compared = nullptr)
{
    const tabletest::Box box = tabletest::WorldBox(element);
    std::vector<std::string> under;
    std::function<void(api::Transform*)> walk = [&](api::Transform* node) {
        if (!node->get_gameObject()->get_activeInHierarchy() || node == element)
            return;
        if (node->GetComponent<api::UI::Image>() || node->GetComponent<api::UI::Text>() || node->GetComponent<api::UI::RawImage>())
        {
            const std::string name = gametest::Utf8(node->get_name());
            if (name != "Background" && name != "Felt")
            {
                if (compared != nullptr)
                    ++*compared;
                if (!tabletest::Apart(box, tabletest::WorldBox(node)))
                    under.push_back(gametest::Utf8(node->get_parent()->get_name()) + "/" + name);
            }
        }
        for (int32_t i = 0; i < node->get_childCount(); ++i)
            walk(node->GetChild(i).Get());
    };
    walk(canvas);
    return under;
}

TEST(ThreeCardScreenScene, TheContextsPartsAndTheSixSeatsAreWired)
{
    BuiltScreen screen;
    ASSERT_NE(screen.view, nullptr);
    EXPECT_TRUE(Game::ContextController<Game::AltTableController>(screen.hub));
    EXPECT_TRUE(Game::ContextModel<Game::AltTableSeatModel>(screen.hub));
    EXPECT_EQ(Game::ContextView<Game::AltTableView>(screen.hub).Get(), screen.view);
    ScriptRef<Game::AltTableNetView> net = screen.root->GetComponentInChildren<Game::AltTableNetView>(true);
    ASSERT_TRUE(net);
    EXPECT_EQ(net->context.Get(), screen.hub);
    EXPECT_TRUE(screen.client->Of(lit::kCmdTableState).size() == 1u) << "the network view asks for the table as it starts";
    ASSERT_EQ(screen.view->GetSeatViews().size(), size_t(Game::kThreeCardSeats));
    ASSERT_EQ(screen.view->GetEmptySeatButtons().size(), size_t(Game::kThreeCardSeats));
    for (int32_t n = 1; n <= Game::kThreeCardSeats; ++n)
    {
        SCOPED_TRACE(n);
        Game::AltSeatView* seat = screen.view->GetSeatView(n);
        ASSERT_NE(seat, nullptr);
        ASSERT_EQ(seat->GetCardSlots().size(), 3u);
        for (const auto& slot : seat->GetCardSlots())
            EXPECT_TRUE(slot->cardSet && slot->image);
        EXPECT_TRUE(seat->nameLabel && seat->chipsLabel && seat->timerRing && seat->statusNode && seat->actionLabelNode && seat->stickerImage && seat->betChips);
        EXPECT_TRUE(tabletest::HasChipsCaption(seat->chipsLabel.Get()));
        EXPECT_FALSE(seat->get_gameObject()->get_activeSelf()) << "a free seat shows its button only";
        auto* button = static_cast<Game::AltEmptySeatButton*>(screen.view->GetEmptySeatButtons()[size_t(n) - 1].Get());
        EXPECT_EQ(button->SeatNumber(), n);
    }
    EXPECT_TRUE(screen.view->handStrength && screen.view->handStrength->fillImage && screen.view->handStrength->nameLabel);
    EXPECT_EQ(screen.view->handStrength->fillImage->get_type(), api::UI::Image::Type::Filled);
    EXPECT_TRUE(screen.view->sitInDialog && screen.view->winBanner && screen.view->seatedButton && screen.view->stickerPanel);
    EXPECT_EQ(screen.view->preActionItems.size(), 4u);
    EXPECT_EQ(screen.view->autoRebuyToggles.size(), 3u);
    // The sound switch is a round button with the kit's speaker on it, no tick box beside it (a
    // blank white box with no caption) and no empty text.
    ASSERT_TRUE(screen.view->soundToggle);
    ScriptRef<api::Transform> sound = screen.view->soundToggle->get_transform();
    ASSERT_TRUE(screen.view->soundToggle->GetComponent<api::UI::Image>());
    EXPECT_EQ(screen.view->soundToggle->GetComponent<api::UI::Image>()->get_sprite().Get(), Game::Kit::LoadSprite(Game::Kit::kRound).Get());
    for (const auto& [child, art] : { std::pair{ lit::kChildSoundOn, Game::Kit::kIconSoundOn }, std::pair{ lit::kChildSoundOff, Game::Kit::kIconSoundOff } })
    {
        ScriptRef<api::Transform> icon = sound->Find(ScriptStringNew(child).Get());
        ASSERT_TRUE(icon) << child;
        ASSERT_TRUE(icon->GetComponent<api::UI::Image>()) << child;
        EXPECT_EQ(icon->GetComponent<api::UI::Image>()->get_sprite().Get(), Game::Kit::LoadSprite(art).Get()) << child;
    }
    EXPECT_FALSE(sound->Find(ScriptStringNew("Box").Get())) << "a tick box beside the speaker";
    EXPECT_FALSE(sound->Find(ScriptStringNew("Label").Get())) << "an empty caption beside the switch";
    // Seated, the stand-up button and its outline are lit; not seated, both are off.
    screen.view->SetSeatedButtonEnabled(false);
    EXPECT_FALSE(screen.view->seatedButton->get_gameObject()->GetComponent<api::UI::Outline>()->get_enabled());
}

// Entering the table: the engine's scene-loaded event builds the screen and resets it (the
// loading overlay up, the ticker empty, the seated button off), a scene loaded beside it resets
// the table again (the auto-rebuy choice cleared too), and once the screen is gone a load
// reaches nothing of it.
TEST(ThreeCardScreenScene, TheTableResetsAsItsSceneFinishesLoading)
{
    tablescreentest::SceneLoadRecorder loads;
    gametest::GameScope scope;
    Game::UIManager* ui = Game::UIManager::GetInstance();
    ui->HideLoading(true);
    auto* manager = scope.AddScript<Game::ConnectionManager>(gametest::GameClass("ConnectionManager"));
    manager->client = std::make_unique<tablescreentest::RequestRecorder>();
    manager->SetConnectionKind(Game::kConnectionKindServerClient);
    ::GameObject* object = nullptr;
    auto* scene = scope.AddScript<Game::ThreeCardScreenScene>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ThreeCardScreenScene"), true, &object);
    ASSERT_EQ(scene->view, nullptr) << "nothing is built before the scene has loaded";
    api::SceneManager::Internal_SceneLoaded(api::SceneManager::GetActiveScene(), api::LoadSceneMode::Single);
    Game::AltTableView* view = scene->view;
    ASSERT_NE(view, nullptr) << "built as its scene finished loading";
    EXPECT_TRUE(ui->IsLoadingShown()) << "the table was reset";
    EXPECT_FALSE(view->seatedButton->get_interactable());
    scope.Frame(0.02); // the parts start; Start builds nothing more
    EXPECT_EQ(scene->view, view);
    // The felt's count-up figure reads 0 under its caption, which says what the figure is.
    EXPECT_EQ(gametest::Utf8(view->countingAmountLabel->get_text().Get()), Game::FormatTableAmount(0.0));
    ScriptRef<api::Transform> caption =
        view->countingAmountLabel->get_transform()->get_parent()->Find(ScriptStringNew(GameLiterals::ThreeCardScene::kCountingCaptionName).Get());
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->get_gameObject()->get_activeInHierarchy());
    ScriptRef<api::UI::Text> captionText = caption->get_gameObject()->GetComponent<api::UI::Text>();
    ASSERT_TRUE(captionText);
    EXPECT_EQ(gametest::Utf8(captionText->get_text().Get()), Game::Localization::Get(GameLiterals::ThreeCardScene::kLocCountingCaption));

    ui->HideLoading(true);
    view->SetTickerText("Double points tonight");
    view->autoRebuyToggles[1]->set_isOn(true);
    ASSERT_EQ(view->GetCheckedAutoRebuyNumber(), 2);
    api::SceneManager::Internal_SceneLoaded(api::SceneManager::GetActiveScene(), api::LoadSceneMode::KeepExisting);
    EXPECT_TRUE(ui->IsLoadingShown());
    EXPECT_EQ(view->ticker->GetText(), "");
    EXPECT_EQ(view->GetCheckedAutoRebuyNumber(), 0);

    ui->HideLoading(true);
    api::Object::DestroyImmediate(scene->get_gameObject().Get());
    api::SceneManager::Internal_SceneLoaded(api::SceneManager::GetActiveScene(), api::LoadSceneMode::KeepExisting);
    EXPECT_FALSE(ui->IsLoadingShown()) << "the destroyed screen no longer listens";
}

// Closing the screen's web page closes the panel's view: a page shown goes, and a page still
// loading when the table closes it does not come up over the table once it arrives.
TEST(ThreeCardScreenScene, ClosingTheWebPageClosesThePanelsView)
{
    BuiltScreen screen;
    testing_http::HttpFixture http;
    http.Handle("/help.html", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.body = "how to play";
        return response;
    });
    Game::WebPagePanel* panel = screen.view->webPagePanel.Get();
    ASSERT_NE(panel, nullptr);
    auto settle = [] {
        webview::WaitForWebViewLoads();
        webview::DeliverWebViewEvents();
    };
    screen.view->ShowWebPage(http.Url("/help.html"));
    settle();
    ASSERT_TRUE(panel->view->IsShown());
    screen.view->CloseWebPage();
    EXPECT_FALSE(panel->view->IsShown());

    screen.view->ShowWebPage(http.Url("/help.html"));
    screen.view->CloseWebPage();
    settle();
    EXPECT_EQ(panel->view->PageText(), "how to play");
    EXPECT_FALSE(panel->view->IsShown()) << "closed while it loaded";
    screen.scope.Frames(int(GameLiterals::UIFramework::kWebPageAnimationSeconds / 0.02f) + 2);
}

// Each of the screen's buttons sends what the controller makes of its event; a turn's button
// pressed twice sends its one action (a second one the server refused, over a popup).
TEST(ThreeCardScreenScene, TheScreensButtonsReachTheServerAsTheControllersRequests)
{
    BuiltScreen screen;
    screen.view->SetSeatCount(Game::kThreeCardSeats);
    ScriptRef<Game::AltTableController> controller = Game::ContextController<Game::AltTableController>(screen.hub);
    ASSERT_TRUE(controller);
    struct Case
    {
        const char* button;
        const char* command;
        bool turn;       // the player's turn started first
        int32_t presses; // times the button is pressed
    };
    const Case cases[] = {
        { "Table/EmptySeat3", lit::kCmdGetBalance, false, 1 },
        { "MyTurn/FirstAction", lit::kCmdPlayerAction, true, 1 },
        { "MyTurn/FirstAction", lit::kCmdPlayerAction, true, 2 },
        { "MyTurn/Fold", lit::kCmdPlayerAction, true, 2 },
        { "Seated/StandUp", lit::kCmdStandUp, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.button) + " pressed " + std::to_string(c.presses));
        if (c.turn)
            controller->StartMyTurn(10, 1000.0, 0.0, 20.0, 1000.0);
        screen.client->sent.clear();
        for (int32_t press = 0; press < c.presses; ++press)
            screen.Click(c.button);
        std::vector<std::string> commands;
        for (const auto& request : screen.client->sent)
            if (request->Command.value_or("") != lit::kCmdKeepAlive)
                commands.push_back(request->Command.value_or(""));
        EXPECT_EQ(commands, std::vector<std::string>{ c.command });
    }

    // The sticker button opens the panel; a tap on a sticker sends its text and closes it.
    ScriptRef<Game::ThreeCard::StickerPanel> panel = screen.view->stickerPanel;
    ASSERT_EQ(panel->stickers.size(), std::size(Game::kTableScreenStickers));
    // The test program has no art kit: small pictures stand in for the kit's icons.
    for (Game::ThreeCard::StickerDefinition& entry : panel->stickers)
        entry.picture = ScriptRef<api::Object>(api::Texture2D::New(4, 4).Get());
    screen.Click("Stickers");
    ASSERT_TRUE(panel->get_gameObject()->get_activeSelf());
    screen.client->sent.clear();
    screen.Click("StickerPanel/Grid/Trophy");
    const auto stickers = screen.client->Of(lit::kCmdSticker);
    ASSERT_EQ(stickers.size(), 1u);
    EXPECT_EQ(stickers[0]->Parameters->GetText(lit::kKeySticker).value_or(""), panel->stickerSet->StickerText("Trophy"));
    EXPECT_FALSE(panel->get_gameObject()->get_activeSelf());

    // The chat line sends what was typed.
    ScriptRef<Game::ChatInputElement> chat = screen.root->GetComponentInChildren<Game::ChatInputElement>(true);
    ASSERT_TRUE(chat);
    chat->SetText("hello");
    screen.client->sent.clear();
    screen.Click("Chat/Send");
    const auto lines = screen.client->Of(lit::kCmdChat);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->Parameters->GetText(lit::kKeyChatText).value_or(""), "hello");
    // The field's own submit sends a line as the button does.
    chat->SetText("good game");
    chat->inputField->SendOnSubmit();
    const auto submitted = screen.client->Of(lit::kCmdChat);
    ASSERT_EQ(submitted.size(), 2u);
    EXPECT_EQ(submitted[1]->Parameters->GetText(lit::kKeyChatText).value_or(""), "good game");
    EXPECT_EQ(chat->GetText(), "");

    // Leaving while unseated goes back to the lobby.
    screen.Click("Leave");
    EXPECT_EQ(tablescreentest::LoadedScenes(), std::vector<std::string>{ lit::kSceneLobby });
}
// The switches tell the controller when they change: the sound switch mutes the table's effects
// and music while ticked; a rebuy chip ticked asks the server for that amount's rebuy, and
// unticked with none left withdraws it.
TEST(ThreeCardScreenScene, TheSoundAndRebuySwitchesRaiseTheirEventsWhenFlipped)
{
    BuiltScreen screen;
    Game::SoundController* sounds = Game::SoundController::GetInstance();
    ASSERT_NE(sounds, nullptr);
    for (const bool ticked : { true, false })
    {
        SCOPED_TRACE(ticked);
        screen.view->soundToggle->set_isOn(ticked);
        EXPECT_EQ(sounds->effectsMuted, ticked);
        EXPECT_EQ(sounds->musicMuted, ticked);
        // Its speaker shows which: struck through while muted, and only one of the two at a time.
        ScriptRef<api::Transform> sound = screen.view->soundToggle->get_transform();
        EXPECT_EQ(sound->Find(ScriptStringNew(lit::kChildSoundOn).Get())->get_gameObject()->get_activeSelf(), !ticked);
        EXPECT_EQ(sound->Find(ScriptStringNew(lit::kChildSoundOff).Get())->get_gameObject()->get_activeSelf(), ticked);
    }

    Game::AltTableSeatModel* model = Game::ContextModel<Game::AltTableSeatModel>(screen.hub).Get();
    ASSERT_NE(model, nullptr);
    model->autoRebuyAmounts = { 500.0, 1000.0, 5000.0 };
    struct Case
    {
        size_t toggle;
        bool on;
        bool enabled;
        int32_t amount;
    };
    // The first ticked chip names the amount, whichever chip changed.
    const Case cases[] = { { 1, true, true, 1000 }, { 0, true, true, 500 }, { 0, false, true, 1000 }, { 1, false, false, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "chip " << c.toggle + 1 << (c.on ? " ticked" : " unticked"));
        screen.client->sent.clear();
        screen.view->autoRebuyToggles[c.toggle]->set_isOn(c.on);
        const auto sent = screen.client->Of(lit::kCmdAutoRebuy);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->Parameters->GetBool(lit::kKeyEnabled), c.enabled);
        EXPECT_EQ(sent[0]->Parameters->GetInt(lit::kKeyAmount), c.amount);
    }
}

// A player's chat line and the server's news reach the players on the ticker strip.
TEST(ThreeCardScreenScene, ChatLinesAndNewsShowOnTheTicker)
{
    BuiltScreen screen;
    ScriptRef<Game::AltTableNetView> net = screen.root->GetComponentInChildren<Game::AltTableNetView>(true);
    ASSERT_TRUE(net);
    auto reply = [](const char* key, const char* text, const char* name) {
        TypedObjectRef data = TypedObject::NewInstance();
        data->PutText(key, text);
        if (name != nullptr)
            data->PutText(lit::kKeyUserName, name);
        TypedObjectRef r = TypedObject::NewInstance();
        r->PutInt(lit::kKeyStatus, 0);
        r->PutObject(lit::kKeyData, data);
        return r;
    };
    Game::TickerText* ticker = screen.view->ticker.Get();
    ASSERT_NE(ticker, nullptr);
    net->OnExtensionReply(lit::kCmdChat, reply(lit::kKeyChatText, "good luck all", "ann"));
    EXPECT_EQ(ticker->GetText(), std::string("ann") + lit::kTextSeparator + "good luck all");
    ASSERT_TRUE(ticker->root);
    EXPECT_TRUE(ticker->root->get_gameObject()->get_activeInHierarchy());
    net->OnExtensionReply(lit::kCmdTicker, reply(lit::kKeyTickerText, "Double points tonight", nullptr));
    EXPECT_EQ(ticker->GetText(), "Double points tonight");
}

// On the player's turn the raise button opens the raise panel, whose confirm sends the raise with
// the amount chosen; after a fold the top-up offer's middle amount asks the server for it.
TEST(ThreeCardScreenScene, TheRaisePanelAndTheTopUpOfferReachTheServer)
{
    BuiltScreen screen;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ScriptRef<Game::AltTableController> controller = Game::ContextController<Game::AltTableController>(screen.hub);
    ASSERT_TRUE(controller);
    controller->SetSeatCount(Game::kThreeCardSeats);
    controller->SetMinBuyIn(200);
    controller->SetMaxBuyIn(2000);
    controller->SeatPlayer(1, "dana", "Dana", "", 2, 600, 0, 0);
    controller->StartTurnTimer(1, 20.0f);
    controller->StartMyTurn(9, 600, 20, 40, 600);
    screen.Click("MyTurn/SecondAction");
    Game::RaiseSliderPanel* panel = screen.view->raisePanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->get_gameObject()->get_activeInHierarchy()) << "raise opens the panel";
    screen.scope.Frame(0.02); // the panel's first showing binds its slider and field
    panel->amountSlider->set_value(300.0f);
    screen.client->sent.clear();
    screen.Click("MyTurn/RaisePanel/Confirm");
    const auto actions = screen.client->Of(lit::kCmdPlayerAction);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0]->Parameters->GetText(lit::kKeyAction).value_or(""), lit::kActionRaise);
    EXPECT_EQ(actions[0]->Parameters->GetInt(lit::kKeyActionAmount), 300);

    controller->OfferTopUp();
    ScriptRef<api::Transform> offer = screen.root->get_transform()->Find(ScriptStringNew("TopUp/Window").Get());
    ASSERT_TRUE(offer);
    ASSERT_TRUE(offer->get_gameObject()->get_activeSelf()) << "600 of a 2,000 top buy-in: the offer shows";
    screen.Click("TopUp/Window/Middle");
    const auto topUps = screen.client->Of(lit::kCmdTopUp);
    ASSERT_EQ(topUps.size(), 1u);
    EXPECT_EQ(topUps[0]->Parameters->GetInt(lit::kKeyChips), 1100);
    EXPECT_FALSE(offer->get_gameObject()->get_activeSelf());
}
} // namespace threecardscreenscenetests

namespace threecardscreenscenetests
{
// The amount to call over the action bar is the seated player's: it shows once the player sits
// down and goes when the player leaves the seat.
TEST(ThreeCardScreenScene, TheAmountToCallShowsOnlyWhileThePlayerHoldsASeat)
{
    BuiltScreen screen;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ScriptRef<Game::AltTableController> controller = Game::ContextController<Game::AltTableController>(screen.hub);
    ASSERT_TRUE(controller);
    ScriptRef<api::Transform> callAmount = screen.root->get_transform()->Find(ScriptStringNew("CallAmount").Get());
    ASSERT_TRUE(callAmount);
    EXPECT_FALSE(callAmount->get_gameObject()->get_activeInHierarchy()) << "an onlooker has nothing to call";
    controller->SetSeatCount(Game::kThreeCardSeats);
    controller->SeatPlayer(1, "dana", "Dana", "", 2, 600, 0, 0);
    EXPECT_TRUE(callAmount->get_gameObject()->get_activeInHierarchy());
    controller->UnseatPlayer(1, "dana");
    EXPECT_FALSE(callAmount->get_gameObject()->get_activeInHierarchy());
}

// The chat line on a canvas of the game's size, with every seat's parts shown (plate, avatar,
// name, chips, cards, status, action, win badge, bet, sticker) and the panels of the play (the
// turn's buttons, the amount to call, the pre-actions, the seated bar, the meter, the sticker
// button, the ticker, the top-up offer): it lies on the screen and clear of all of them, bar the
// backdrops (the room's picture, the felt). It lay over the lower seat's chips.
// A seat's last action word, at every seat, stands under the plate, clear of the seat's name,
// chips and cards (on the plate it took the name's place, so no seat could be told apart; on the
// plate's upper edge it lay over the cards' lower corners); the name reads through the hand.
TEST(ThreeCardScreenScene, ASeatsActionWordStandsUnderItsPlateAndKeepsTheName)
{
    BuiltScreen screen(true);
    for (int32_t n = 1; n <= Game::kThreeCardSeats; ++n)
    {
        SCOPED_TRACE(n);
        Game::AltSeatView* seat = screen.view->GetSeatView(n);
        ASSERT_NE(seat, nullptr);
        seat->get_gameObject()->SetActive(true);
        seat->SetName("dana");
        seat->ShowActionLabel("CALL");
        // At rest: the pop's scale ended.
        seat->actionLabelNode->get_transform()->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
        const tabletest::Box word = tabletest::WorldBox(seat->actionLabelNode->get_transform().Get());
        const tabletest::Box plate = tabletest::WorldBox(seat->get_transform()->Find(ScriptStringNew("Plate").Get()).Get());
        EXPECT_TRUE(tabletest::Apart(word, plate)) << "the word under the plate";
        EXPECT_TRUE(tabletest::Apart(word, tabletest::WorldBox(seat->nameLabel->get_transform().Get()))) << "the word over the name";
        EXPECT_TRUE(tabletest::Apart(word, tabletest::WorldBox(seat->chipsLabel->get_transform().Get()))) << "the word over the chips";
        for (const auto& slot : seat->GetCardSlots())
            EXPECT_TRUE(tabletest::Apart(word, tabletest::WorldBox(slot->get_transform().Get()))) << "the word over a card";
        EXPECT_TRUE(seat->nameLabel->get_gameObject()->get_activeInHierarchy()) << "the name beside the word";
        EXPECT_EQ(gametest::Utf8(seat->nameLabel->get_text().Get()), "dana");
        // A hand named under the plate takes the word's place.
        seat->ShowStatus("Points 9");
        EXPECT_FALSE(seat->actionLabelNode->get_gameObject()->get_activeSelf()) << "the word under the hand's name";
        seat->ResetStatus();
        seat->ClearActionLabel();
        EXPECT_TRUE(seat->nameLabel->get_gameObject()->get_activeInHierarchy()) << "the name after the word";
    }
}

// A seat's bet lies toward the felt's middle clear of the seat's own plate and cards, at every
// seat: the lower seat's bet lay over its cards' upper parts.
// A seat's bet lies clear of its plate and cards and of the dealer's button at its anchor, and at
// rest or grown with the seat at its turn, of the rails' rows: the chat line and its send button,
// the auto-rebuy row (an upper side seat's grown pile lay over the send button and the rebuy
// chips; moved above them, the upper left one's lay under the dealer's button).
TEST(ThreeCardScreenScene, ASeatsBetLiesClearOfItsPlateAndCardsAndOfTheRailsRows)
{
    BuiltScreen screen(true);
    api::Transform* canvas = screen.canvas->get_transform().Get();
    std::vector<std::pair<std::string, tabletest::Box>> rails;
    for (const char* path : { "Chat/Line", "Chat/Send", "Seated/AutoRebuyCaption", "Seated/AutoRebuy1", "Seated/AutoRebuy2", "Seated/AutoRebuy3" })
    {
        ScriptRef<api::Transform> node = canvas->Find(ScriptStringNew(path).Get());
        ASSERT_TRUE(node) << path;
        rails.emplace_back(path, tabletest::WorldBox(node.Get()));
    }
    ScriptRef<api::Transform> dealer = canvas->Find(ScriptStringNew("Table/DealerButton").Get());
    ASSERT_TRUE(dealer);
    const tabletest::Box button = tabletest::WorldBox(dealer.Get());
    for (int32_t n = 1; n <= Game::kThreeCardSeats; ++n)
    {
        SCOPED_TRACE(n);
        Game::AltSeatView* seat = screen.view->GetSeatView(n);
        ASSERT_NE(seat, nullptr);
        seat->get_gameObject()->SetActive(true);
        for (const bool turn : { false, true })
        {
            SCOPED_TRACE(turn ? "at its turn" : "at rest");
            seat->SetHighlight(turn);
            screen.scope.Frames(30, 0.02); // the seat's growth
            const tabletest::Box bet = tabletest::WorldBox(seat->GetBetChips()->get_transform().Get());
            EXPECT_TRUE(tabletest::Apart(bet, tabletest::WorldBox(seat->get_transform()->Find(ScriptStringNew("Plate").Get()).Get()))) << "the bet over the plate";
            for (const auto& slot : seat->GetCardSlots())
                EXPECT_TRUE(tabletest::Apart(bet, tabletest::WorldBox(slot->get_transform().Get()))) << "the bet over a card";
            for (const auto& [name, box] : rails)
                EXPECT_TRUE(tabletest::Apart(bet, box)) << "the bet over " << name;
            // The dealer's button, moved to the seat's anchor as hands start (the seats at rest).
            if (!turn)
            {
                const api::Vector3 at = seat->dealerAnchor->get_position();
                const float halfWidth = (button.right - button.left) / 2.0f, halfHeight = (button.top - button.bottom) / 2.0f;
                EXPECT_TRUE(tabletest::Apart(bet, tabletest::Box{ at.x - halfWidth, at.y - halfHeight, at.x + halfWidth, at.y + halfHeight })) << "the bet under the dealer's button";
            }
        }
    }
}

// A word whose node went while it showed: the clear warns of the missing word and stops there,
// the name reading as it did beside the word.
TEST(ThreeCardScreenScene, ClearingAWordWhoseNodeWentWarnsAndLeavesTheName)
{
    BuiltScreen screen(true);
    Game::AltSeatView* seat = screen.view->GetSeatView(1);
    ASSERT_NE(seat, nullptr);
    seat->get_gameObject()->SetActive(true);
    seat->ShowActionLabel("FOLD");
    ASSERT_TRUE(seat->nameLabel->get_gameObject()->get_activeSelf());
    api::Object::DestroyImmediate(seat->actionLabelNode->get_gameObject().Get());
    LogCapture warnings;
    seat->ClearActionLabel();
    EXPECT_TRUE(warnings.Contains(GameLiterals::ThreeCardTable::kLogNoActionLabel));
    EXPECT_TRUE(seat->nameLabel->get_gameObject()->get_activeSelf());
}

TEST(ThreeCardScreenScene, TheChatLineLiesClearOfTheSeatsAndThePanelsOfThePlay)
{
    BuiltScreen screen(true);
    api::Transform* canvas = screen.canvas->get_transform().Get();
    RevealPlay(canvas, { "MyTurn/FirstAction", "MyTurn/SecondAction", "MyTurn/Fold", "CallAmount", "PreActions", "Seated", "HandStrength", "Stickers", "Ticker",
                         "TopUp/Window" });
    ScriptRef<api::Transform> chat = canvas->Find(ScriptStringNew("Chat").Get());
    ASSERT_TRUE(chat);
    EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(chat.Get()), tabletest::WorldBox(canvas))) << "the screen";
    size_t compared = 0;
    EXPECT_EQ(GraphicsUnder(canvas, chat.Get(), &compared), std::vector<std::string>{});
    EXPECT_GT(compared, 60u) << "the seats' and panels' graphics were read";
}

// The pre-action labels read in one form, the localised text upper-cased as the view writes
// them: from the screen's start, after the view writes them for what is to call, and after the
// panel hides and shows again (the labels' own key lookups wrote them back in the table's case
// as the panel showed, so they flipped between the two forms from one turn to the next).
TEST(ThreeCardScreenScene, ThePreActionLabelsKeepOneFormAsThePanelHidesAndShows)
{
    const auto previousTable = Game::Localization::CurrentTable;
    auto texts = std::make_shared<Game::LocalizationTable>();
    texts->LoadText(std::string("key,a,b,c,d,e,f,g,h\n") + lit::kLocCheck + ",Check,,,,,,,\n" + lit::kLocCheckFold + ",Check/Fold,,,,,,,\n" + lit::kLocCallAny +
                    ",Call any,,,,,,,\n" + lit::kLocCall + ",Call,,,,,,,\n" + lit::kLocFold + ",Fold,,,,,,,\n");
    Game::Localization::CurrentTable = texts;
    {
        BuiltScreen screen;
        const auto labels = [&] {
            std::vector<std::string> out;
            for (const char* item : { "check", "checkFold", "callAny", "callFixed" })
            {
                ScriptRef<api::Transform> label = screen.root->get_transform()->Find(ScriptStringNew((std::string("PreActions/") + item + "/Label").c_str()).Get());
                out.push_back(label ? gametest::Utf8(label->GetComponent<api::UI::Text>()->get_text().Get()) : std::string("(none)"));
            }
            return out;
        };
        const std::vector<std::string> shown = { "CHECK", "CHECK/FOLD", "CALL ANY", "CALL" };
        EXPECT_EQ(labels(), shown) << "as the screen starts";
        screen.view->SetPreActionPanelShown(true);
        screen.view->UpdatePreActions(false, 0.0, 1000.0);
        screen.scope.Frame(0.02);
        EXPECT_EQ(labels(), shown) << "written for nothing to call";
        screen.view->SetPreActionPanelShown(false);
        screen.scope.Frame(0.02);
        screen.view->SetPreActionPanelShown(true);
        screen.scope.Frame(0.02);
        EXPECT_EQ(labels(), shown) << "shown again";
    }
    Game::Localization::CurrentTable = previousTable;
}

// The hand meter's bar shows only under a hand's name: an empty bar with no name before the
// player's cards and after the hand's reset is left off.
TEST(ThreeCardScreenScene, TheHandMetersBarShowsOnlyWithAHand)
{
    BuiltScreen screen;
    ScriptRef<api::Transform> track = screen.root->get_transform()->Find(ScriptStringNew("HandStrength/Track").Get());
    ASSERT_TRUE(track);
    EXPECT_FALSE(track->get_gameObject()->get_activeInHierarchy()) << "before his cards";
    const Game::ThreeCardHand hand{ Game::CardEntry::New(1, 5), Game::CardEntry::New(2, 9) };
    screen.view->ShowHandStrength(&hand);
    EXPECT_TRUE(track->get_gameObject()->get_activeInHierarchy()) << "his cards";
    screen.view->ShowHandStrength(nullptr);
    EXPECT_FALSE(track->get_gameObject()->get_activeInHierarchy()) << "after the hand";
}

// A seat's win line, measured with a font of the game's metrics, at every seat: it names its two
// figures, the hand's win over the seat's stack ("20 won" over "2,005 chips"; bare, "20 / 2,005"
// read as a fraction), each on its own line drawn whole on the seat's badge, and the badge lies
// on the screen clear of the hand meter and the sticker button. Named on one line, it wrapped and
// was cut on the badge.
using ThreeCardScreenSceneWords = tabletest::GameFontFixture;

// A seat's name, measured with a font of the game's metrics, reads whole on one line inside the
// plate at every seat, a bot's long one ("bot1@Three card 2", its room's name in it) too, at a
// size still read; it wrapped onto two lines over the plate's chips line.
TEST_F(ThreeCardScreenSceneWords, ASeatsNameReadsWholeOnOneLineInsideThePlate)
{
    BuiltScreen screen(true);
    for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
    {
        SCOPED_TRACE(number);
        Game::AltSeatView* seat = screen.view->GetSeatView(number);
        seat->get_gameObject()->SetActive(true);
        for (const char* name : { "ANN", "bot1@Three card 2", "bot2@Three card 2" })
        {
            SCOPED_TRACE(name);
            seat->SetName(name);
            seat->nameLabel->set_font(Font());
            const tabletest::DrawnLayout laid = tabletest::LaidOut(seat->nameLabel.Get());
            EXPECT_EQ(laid.lines, 1) << "wrapped";
            EXPECT_EQ(size_t(laid.characters), std::string(name).size()) << "cut";
            const tabletest::Box drawn = tabletest::DrawnBox(seat->nameLabel.Get());
            EXPECT_GE(drawn.top - drawn.bottom, 8.0f) << "too small to read";
            EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(seat->get_transform()->Find(ScriptStringNew("Plate").Get()).Get()))) << "the plate";
        }
    }
}

TEST_F(ThreeCardScreenSceneWords, ASeatsWinLineNamesItsFiguresWholeOnItsBadgeClearOfTheMeterAndTheStickerButton)
{
    BuiltScreen screen(true);
    api::Transform* canvas = screen.canvas->get_transform().Get();
    std::vector<std::pair<std::string, tabletest::Box>> corner;
    for (const char* path : { "HandStrength", "Stickers" })
    {
        ScriptRef<api::Transform> node = canvas->Find(ScriptStringNew(path).Get());
        ASSERT_TRUE(node) << path;
        corner.emplace_back(path, tabletest::WorldBox(node.Get()));
    }
    const tabletest::Box screenBox = tabletest::WorldBox(canvas);
    const struct
    {
        double first, second;
        const char* shown;
    } cases[] = { { 20, 2005, "20 won\n2,005 chips" }, { 2344, 4090, "2,344 won\n4,090 chips" }, { 100000, 999999, "100,000 won\n999,999 chips" } };
    ASSERT_EQ(screen.view->GetSeatViews().size(), size_t(Game::kThreeCardSeats));
    for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
    {
        SCOPED_TRACE(number);
        Game::AltSeatView* seat = screen.view->GetSeatViews()[size_t(number - 1)].Get();
        seat->get_gameObject()->SetActive(true);
        ASSERT_TRUE(seat->winLabel);
        ASSERT_TRUE(seat->winNode);
        seat->winLabel->set_font(Font());
        const tabletest::Box badge = tabletest::WorldBox(seat->winNode->get_transform().Get());
        EXPECT_TRUE(tabletest::Inside(badge, screenBox)) << "the screen";
        for (const auto& [name, box] : corner)
            EXPECT_TRUE(tabletest::Apart(badge, box)) << name << " lies over the badge";
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.shown);
            seat->ShowWin(nullptr, c.first, c.second);
            EXPECT_TRUE(seat->winNode->get_gameObject()->get_activeSelf());
            EXPECT_EQ(gametest::Utf8(seat->winLabel->get_text().Get()), c.shown);
            const tabletest::DrawnLayout laid = tabletest::LaidOut(seat->winLabel.Get());
            EXPECT_EQ(laid.lines, 2) << "the win over the stack, neither wrapped";
            EXPECT_EQ(size_t(laid.characters), std::string(c.shown).size()) << "cut off the badge";
            EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(seat->winLabel.Get()), tabletest::Grown(badge, tabletest::kGlyphSlack))) << "the badge";
        }
    }
}

// The next-hand notice (the fade panel), the extra plate and the seated player's note are on the
// screen, hidden at first: each answers the view's operations and the controller's calls (the
// table's reset hides them, a seat taken shows the note, and the fade panel fades in and out),
// and each, shown, lies on the screen clear of the seats and the panels of the play.
// The panels of the play and the top bar's parts, shown with every seat's parts in the layout
// checks.
const std::vector<std::string> kPlayAndTopBar = { "MyTurn/FirstAction", "MyTurn/SecondAction", "MyTurn/Fold", "CallAmount", "PreActions", "Seated",
                                                  "HandStrength", "Stickers", "Ticker", "Chat", "Number", "Sound", "Leave", "Help", "BalanceCaption",
                                                  "TopUp/Window" };

TEST(ThreeCardScreenScene, TheNoticeTheExtraPlateAndTheSeatedNoteAnswerAndCoverNothingNorDoesTheStandUpButton)
{
    BuiltScreen screen(true);
    Game::AltTableView* view = screen.view;
    ASSERT_TRUE(view->fadePanel);
    ASSERT_TRUE(view->extraNode);
    ASSERT_TRUE(view->seatedInfoNode);
    Game::FadePanel* fade = view->fadePanel.Get();
    ASSERT_TRUE(fade->target);
    api::GameObject* extra = view->extraNode->get_gameObject().Get();
    api::GameObject* info = view->seatedInfoNode->get_gameObject().Get();
    EXPECT_FALSE(fade->target->get_activeInHierarchy());
    EXPECT_FALSE(extra->get_activeInHierarchy());
    EXPECT_FALSE(info->get_activeInHierarchy());

    // The fade panel: shown by the table's event, faded in; its sequence hides it again.
    ScriptRef<Game::AltTableController> controller = Game::ContextController<Game::AltTableController>(screen.hub);
    ASSERT_TRUE(controller);
    controller->OnNotification(lit::kEvtShowFadePanel, nullptr, nullptr);
    screen.scope.Frames(30, 0.02);
    EXPECT_TRUE(fade->target->get_activeInHierarchy());
    EXPECT_FLOAT_EQ(fade->group->get_alpha(), 1.0f);
    view->SetFadePanelShown(false);
    screen.scope.Frames(30, 0.02);
    EXPECT_FALSE(fade->target->get_activeInHierarchy());
    view->PlayFadePanelSequence();
    screen.scope.Frames(30, 0.02);
    EXPECT_TRUE(fade->target->get_activeInHierarchy()) << "the sequence shows it";
    screen.scope.Frames(150, 0.02);
    EXPECT_FALSE(fade->target->get_activeInHierarchy()) << "and hides it after its hold";

    // The extra plate answers its setter; the seated note follows the local player's seat.
    view->SetExtraNodeActive(true);
    EXPECT_TRUE(extra->get_activeInHierarchy());
    view->SetExtraNodeActive(false);
    EXPECT_FALSE(extra->get_activeInHierarchy());
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    controller->SetSeatCount(Game::kThreeCardSeats);
    controller->SeatPlayer(1, "dana", "Dana", "", 2, 600, 0, 0);
    EXPECT_TRUE(info->get_activeInHierarchy()) << "seated";
    ScriptRef<api::UI::Text> note = info->GetComponentInChildren<api::UI::Text>(true);
    ASSERT_TRUE(note);
    EXPECT_EQ(gametest::Utf8(note->get_text().Get()), Game::Localization::Get(GameLiterals::ThreeCardScene::kLocSeatedInfo));
    controller->UnseatPlayer(1, "dana");
    EXPECT_FALSE(info->get_activeInHierarchy()) << "no longer seated";

    // Shown with every seat's parts and the panels of the play, each covers none of them.
    api::Transform* canvas = screen.canvas->get_transform().Get();
    RevealPlay(canvas, kPlayAndTopBar);
    // The seated bar's stand-up button too, which shows with every seat's cards (a seat at the
    // upper left had its cards' tops under the button's foot).
    ScriptRef<api::Transform> standUp = canvas->Find(ScriptStringNew("Seated/StandUp").Get());
    ASSERT_TRUE(standUp);
    for (api::Transform* element :
         { fade->get_transform().Get(), view->extraNode->get_transform().Get(), view->seatedInfoNode->get_transform().Get(), standUp.Get() })
    {
        SCOPED_TRACE(gametest::Utf8(element->get_name()));
        Reveal(element);
        if (fade->group)
            fade->group->set_alpha(1.0f);
        EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(element), tabletest::WorldBox(canvas))) << "the screen";
        EXPECT_EQ(GraphicsUnder(canvas, element), std::vector<std::string>{});
        element->get_gameObject()->SetActive(false);
    }
}

// The screen's controller with every seat taken, the player "dana" at seat 1 (none without one).
ScriptRef<Game::AltTableController> SeatEverySeat(BuiltScreen& screen)
{
    ScriptRef<Game::AltTableController> controller = Game::ContextController<Game::AltTableController>(screen.hub);
    if (!controller)
        return controller;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    controller->SetSeatCount(Game::kThreeCardSeats);
    for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
    {
        const std::string name = number == 1 ? "dana" : "bot" + std::to_string(number) + "@Three card 2";
        controller->SeatPlayer(number, name, name, "", 2, 4000, 0, 0);
    }
    return controller;
}

// The auto-rebuy choices (the three chips and their caption), which show while the player holds a
// seat, lie on the screen clear of every seat's cards, plate, name and figures, each seat taken
// and at rest or grown at its turn, and of the panels of the play and the top bar: under the top
// bar they lay over the upper middle seat's cards and plate. So does the amount to call over the
// turn's buttons, its box read with a long amount in it: right-aligned, the box reached left over
// the bottom seat's plate.
TEST(ThreeCardScreenScene, TheRebuyChoicesLieClearOfEverySeatTakenAtRestOrAtItsTurnAndOfThePlay)
{
    BuiltScreen screen(true);
    ScriptRef<Game::AltTableController> controller = SeatEverySeat(screen);
    ASSERT_TRUE(controller);
    ASSERT_TRUE(screen.view->seatedNode->get_gameObject()->get_activeInHierarchy()) << "the seated player's bar";
    api::Transform* canvas = screen.canvas->get_transform().Get();
    RevealPlay(canvas, kPlayAndTopBar);
    std::vector<ScriptRef<api::Transform>> choices;
    for (const char* path : { "Seated/AutoRebuyCaption", "Seated/AutoRebuy1", "Seated/AutoRebuy2", "Seated/AutoRebuy3", "CallAmount" })
    {
        choices.push_back(canvas->Find(ScriptStringNew(path).Get()));
        ASSERT_TRUE(choices.back()) << path;
    }
    controller->SetCallAmount(true, 10000.0);
    for (const bool turn : { false, true })
    {
        SCOPED_TRACE(turn ? "every seat grown at its turn" : "every seat at rest");
        for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
            screen.view->GetSeatView(number)->SetHighlight(turn);
        screen.scope.Frames(30, 0.02); // the seats' growth
        for (const ScriptRef<api::Transform>& choice : choices)
        {
            SCOPED_TRACE(gametest::Utf8(choice->get_name()));
            EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(choice.Get()), tabletest::WorldBox(canvas))) << "the screen";
            std::vector<std::string> under = GraphicsUnder(canvas, choice.Get());
            // The choices beside one another (their boxes touch the caption's row) are one row.
            under.erase(std::remove_if(under.begin(), under.end(),
                                       [](const std::string& u) { return u.rfind("AutoRebuy", 0) == 0 || u.rfind("Seated/AutoRebuy", 0) == 0; }),
                        under.end());
            EXPECT_EQ(under, std::vector<std::string>{});
        }
    }
}

// The raise panel opens over the turn's buttons, clear of the ticker along the foot (640 x 480
// canvas, boxes from its centre).
TEST(ThreeCardScreenScene, TheRaisePanelLiesOverTheTurnsButtonsClearOfTheTicker)
{
    struct Box
    {
        float left, bottom, right, top;
    };
    const float* p = Game::kThreeCardRaisePanelPlace;
    const float* t = Game::kThreeCardTickerPlace;
    const Box panel{ 320.0f + p[0] - p[2], -240.0f + p[1], 320.0f + p[0], -240.0f + p[1] + p[3] };
    const Box ticker{ t[0] - t[2] / 2.0f, -240.0f + t[1], t[0] + t[2] / 2.0f, -240.0f + t[1] + t[3] };
    const bool overlap = std::min(panel.right, ticker.right) > std::max(panel.left, ticker.left) && std::min(panel.top, ticker.top) > std::max(panel.bottom, ticker.bottom);
    EXPECT_FALSE(overlap) << "the panel over the ticker";

    BuiltScreen screen;
    ASSERT_NE(screen.view, nullptr);
    Game::RaiseSliderPanel* built = screen.view->raisePanel.Get();
    ASSERT_NE(built, nullptr);
    auto* rect = static_cast<api::RectTransform*>(built->get_transform().Get());
    EXPECT_EQ(rect->get_anchoredPosition().x, p[0]);
    EXPECT_EQ(rect->get_anchoredPosition().y, p[1]);
}

// New options while the raise panel is open close it first: a call-only turn brings back the
// call button the panel stood in place of, never the raise button, a cancel after it neither.
TEST(ThreeCardScreenScene, OptionsWithoutARaiseCloseAnOpenRaisePanelAndKeepTheRaiseButtonHidden)
{
    BuiltScreen screen;
    ASSERT_NE(screen.view, nullptr);
    Game::AltTableView& view = *screen.view;
    view.myTurnNode->get_gameObject()->SetActive(true); // the player's turn: the bar shows
    view.ShowActionOptions(9, 1000.0, 20.0, 40.0, 900.0, 50.0);
    ASSERT_TRUE(view.secondActionButton->get_gameObject()->get_activeSelf());
    view.SetRaisePanelShown(true);
    ASSERT_FALSE(view.secondActionButton->get_gameObject()->get_activeSelf()) << "the panel stands in place of the raise button";
    view.ShowActionOptions(8, 1000.0, 200.0, 0.0, 0.0, 50.0);
    EXPECT_FALSE(view.IsRaisePanelShown());
    EXPECT_TRUE(view.firstActionButton->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(view.secondActionButton->get_gameObject()->get_activeSelf());
    view.raisePanel->Cancel();
    EXPECT_FALSE(view.secondActionButton->get_gameObject()->get_activeSelf());
}
// An open raise panel reckons its pot presets from the pot: the collect reply that gathers the
// round's bets gives it the new pot (the last pot listed).
TEST(ThreeCardScreenScene, TheCollectGivesAnOpenRaisePanelTheNewPot)
{
    BuiltScreen screen;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->Name = "dana";
    ScriptRef<Game::AltTableController> controller = Game::ContextController<Game::AltTableController>(screen.hub);
    ScriptRef<Game::AltTableNetView> net = screen.root->GetComponentInChildren<Game::AltTableNetView>(true);
    ASSERT_TRUE(controller);
    ASSERT_TRUE(net);
    controller->SetSeatCount(Game::kThreeCardSeats);
    controller->SeatPlayer(1, "dana", "Dana", "", 2, 600, 0, 0);
    controller->StartTurnTimer(1, 20.0f);
    controller->StartMyTurn(9, 600, 20, 40, 600);
    screen.Click("MyTurn/SecondAction");
    Game::RaiseSliderPanel* panel = screen.view->raisePanel.Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->get_gameObject()->get_activeInHierarchy()) << "raise opens the panel";
    screen.scope.Frame(0.02);
    ASSERT_EQ(panel->pot, 0.0) << "no pot gathered yet";
    TypedObjectRef data = TypedObject::NewInstance();
    data->PutIntArray(lit::kKeyPots, std::vector<int32_t>{ 180, 60 });
    TypedObjectRef reply = TypedObject::NewInstance();
    reply->PutInt(lit::kKeyStatus, 0);
    reply->PutObject(lit::kKeyData, data);
    net->OnExtensionReply(lit::kCmdCollectBets, reply);
    EXPECT_EQ(panel->pot, 60.0);
    EXPECT_EQ(panel->stack, 600.0) << "the panel keeps the turn's stack and range";
    EXPECT_EQ(panel->minRaise, 40.0);
    EXPECT_EQ(panel->maxRaise, 600.0);
}
} // namespace threecardscreenscenetests

namespace threecardscreenscenetests
{
// The shown graphics (images and texts) under a node, each with its path from the canvas.
std::vector<std::pair<std::string, tabletest::Box>> ShownGraphics(api::Transform* canvas, api::Transform* node)
{
    std::vector<std::pair<std::string, tabletest::Box>> out;
    std::function<void(api::Transform*, const std::string&)> walk = [&](api::Transform* at, const std::string& path) {
        if (!at->get_gameObject()->get_activeInHierarchy())
            return;
        if (at->GetComponent<api::UI::Image>() || at->GetComponent<api::UI::Text>() || at->GetComponent<api::UI::RawImage>())
            out.emplace_back(path, tabletest::WorldBox(at));
        for (int32_t i = 0; i < at->get_childCount(); ++i)
        {
            api::Transform* child = at->GetChild(i).Get();
            walk(child, path + "/" + gametest::Utf8(child->get_name()));
        }
    };
    std::string path;
    for (api::Transform* up = node; up != nullptr && up != canvas; up = up->get_parent().Get())
        path = "/" + gametest::Utf8(up->get_name()) + path;
    walk(node, path.substr(1));
    return out;
}

// The upper middle seat taken, with every seat taken beside it, in both window sizes the Player
// opens: at the hand's end (every seat at rest, its cards, hand name and win badge shown, the
// bets gathered, the middle's message naming the hand) and at its turn (grown, its word and bet
// shown, the last hand's wins gone with the deal), nothing of it (plate, avatar, name, chips,
// cards, word, hand name, badge, bet) lies off the screen or over the table's number and
// information lines, the top bar's buttons and balance, the rails' rows (the chat line, the
// auto-rebuy row), the middle's message or any part of another seat. Above the plate its cards
// and plate covered the number line, and its badge lay under the sound button.
TEST(ThreeCardScreenScene, TheUpperMiddleSeatLiesClearOfTheTopBarTheRailsTheMessageAndEveryOtherSeat)
{
    constexpr int32_t kUpper = 4;
    const std::vector<std::string> kClearOf = { "Number", "Info", "Sound", "Leave", "Help", "BalanceCaption", "Balance", "Seated/StandUp",
                                                "Seated/AutoRebuyCaption", "Seated/AutoRebuy1", "Seated/AutoRebuy2", "Seated/AutoRebuy3", "Chat",
                                                "Table/Message" };
    for (const float scale : { 1.0f, 1.5f })
        for (const bool turn : { false, true })
        {
            SCOPED_TRACE(std::string(scale > 1.0f ? "960 x 720" : "640 x 480") + (turn ? ", at its turn" : ", at the hand's end"));
            BuiltScreen screen(true, scale);
            ScriptRef<Game::AltTableController> controller = SeatEverySeat(screen);
            ASSERT_TRUE(controller);
            api::Transform* canvas = screen.canvas->get_transform().Get();
            RevealPlay(canvas, kPlayAndTopBar);
            ScriptRef<api::Transform> message = canvas->Find(ScriptStringNew("Table/Message").Get());
            ASSERT_TRUE(message);
            // The shown hand's name, which goes as the next hand is dealt.
            if (turn)
                message->get_gameObject()->SetActive(false);
            else
                Reveal(message.Get());
            for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
            {
                Game::AltSeatView* seat = screen.view->GetSeatView(number);
                ASSERT_NE(seat, nullptr);
                // What shows together: a win shows once the bets are gathered, and the deal
                // before a turn takes the last hand's wins away.
                seat->GetBetChips()->get_gameObject()->SetActive(turn);
                if (turn)
                    seat->HideWin();
                else
                {
                    seat->ShowStatus("Points 9");
                    seat->ShowWin(nullptr, 100000, 999999);
                }
            }
            if (turn)
                screen.view->GetSeatView(kUpper)->SetHighlight(true);
            screen.scope.Frames(30, 0.02); // the seat's growth
            const std::vector<std::pair<std::string, tabletest::Box>> upper = ShownGraphics(canvas, screen.view->GetSeatView(kUpper)->get_transform().Get());
            std::vector<std::pair<std::string, tabletest::Box>> around;
            for (int32_t number = 1; number <= Game::kThreeCardSeats; ++number)
                if (number != kUpper)
                    for (const auto& part : ShownGraphics(canvas, screen.view->GetSeatView(number)->get_transform().Get()))
                        around.push_back(part);
            for (const std::string& path : kClearOf)
            {
                ScriptRef<api::Transform> node = canvas->Find(ScriptStringNew(path.c_str()).Get());
                ASSERT_TRUE(node) << path;
                for (const auto& part : ShownGraphics(canvas, node.Get()))
                    around.push_back(part);
            }
            ASSERT_GT(upper.size(), 8u) << "the seat's parts were read";
            ASSERT_GT(around.size(), 60u) << "the other seats' and the bars' parts were read";
            // The bet's place: its pile has no chip in this test.
            std::vector<std::pair<std::string, tabletest::Box>> parts = upper;
            if (turn)
                parts.emplace_back("Table/Seat4/Bet", tabletest::WorldBox(screen.view->GetSeatView(kUpper)->GetBetChips()->get_transform().Get()));
            const tabletest::Box screenBox = tabletest::WorldBox(canvas);
            std::vector<std::string> faults;
            for (const auto& [name, box] : parts)
            {
                if (!tabletest::Inside(box, screenBox))
                    faults.push_back(name + " off the screen");
                for (const auto& [other, otherBox] : around)
                    if (!tabletest::Apart(box, otherBox))
                        faults.push_back(name + " over " + other);
            }
            EXPECT_EQ(faults, std::vector<std::string>{});
        }
}
} // namespace threecardscreenscenetests

namespace threecardscreenscenetests
{
// The box lies clear of each of the canvas's objects at those paths (each one there).
void ExpectApartFrom(const tabletest::Box& box, api::Transform* canvas, std::initializer_list<const char*> paths)
{
    for (const char* path : paths)
    {
        ScriptRef<api::Transform> other = canvas->Find(ScriptStringNew(path).Get());
        EXPECT_TRUE(other) << path;
        if (other)
        {
            EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(other.Get()))) << path;
        }
    }
}

// The table's number and information lines lie in the top row between its buttons, clear of the
// leave, help and stand-up buttons, the sound switch and the balance line: 240 wide, both boxes
// reached under the sound switch, where a long information line was drawn.
TEST(ThreeCardScreenScene, TheNumberAndInformationLinesLieClearOfTheTopRowsButtons)
{
    BuiltScreen screen(true);
    api::Transform* canvas = screen.canvas->get_transform().Get();
    RevealPlay(canvas, kPlayAndTopBar);
    for (const char* line : { "Number", "Info" })
    {
        SCOPED_TRACE(line);
        ScriptRef<api::Transform> node = canvas->Find(ScriptStringNew(line).Get());
        ASSERT_TRUE(node);
        ExpectApartFrom(tabletest::WorldBox(node.Get()), canvas, { "Leave", "Help", "Seated/StandUp", "Sound", "BalanceCaption", "Balance" });
    }
}
} // namespace threecardscreenscenetests

namespace threecardscreenscenetests
{
// A seat's last action word, at rest and grown at the seat's turn, lies clear of the turn's
// buttons, which show at the player's turns: the lower seat's word stood on the buttons' tops,
// its own player's at his turn further down over them.
TEST(ThreeCardScreenScene, ASeatsActionWordLiesClearOfTheTurnsButtons)
{
    BuiltScreen screen(true);
    api::Transform* canvas = screen.canvas->get_transform().Get();
    RevealPlay(canvas, { "MyTurn/FirstAction", "MyTurn/SecondAction", "MyTurn/Fold" });
    for (int32_t n = 1; n <= Game::kThreeCardSeats; ++n)
    {
        SCOPED_TRACE(n);
        Game::AltSeatView* seat = screen.view->GetSeatView(n);
        ASSERT_NE(seat, nullptr);
        seat->ShowActionLabel("CHECK");
        for (const bool turn : { false, true })
        {
            SCOPED_TRACE(turn ? "at its turn" : "at rest");
            seat->SetHighlight(turn);
            screen.scope.Frames(30, 0.02); // the seat's growth, the word's pop ended
            ExpectApartFrom(tabletest::WorldBox(seat->actionLabelNode->get_transform().Get()), canvas, { "MyTurn/FirstAction", "MyTurn/SecondAction", "MyTurn/Fold" });
        }
    }
}
} // namespace threecardscreenscenetests

namespace threecardscreenscenetests
{
// The chat line on the left rail lies clear of each seat grown at its turn, every part of the seat
// shown bar its win (the deal before a turn takes the wins away): the upper left seat's last
// action word, grown under its plate, lay over the field's top.
TEST(ThreeCardScreenScene, TheChatLineLiesClearOfEachSeatGrownAtItsTurn)
{
    BuiltScreen screen(true);
    api::Transform* canvas = screen.canvas->get_transform().Get();
    RevealPlay(canvas, {});
    ScriptRef<api::Transform> chat = canvas->Find(ScriptStringNew("Chat").Get());
    ASSERT_TRUE(chat);
    Reveal(chat.Get());
    for (int32_t n = 1; n <= Game::kThreeCardSeats; ++n)
    {
        SCOPED_TRACE(n);
        Game::AltSeatView* seat = screen.view->GetSeatView(n);
        ASSERT_NE(seat, nullptr);
        seat->HideWin();
        seat->SetHighlight(true);
        screen.scope.Frames(30, 0.02); // the seat's growth
        std::vector<std::string> under;
        const auto seatParts = ShownGraphics(canvas, seat->get_transform().Get());
        const auto chatParts = ShownGraphics(canvas, chat.Get());
        ASSERT_FALSE(seatParts.empty()) << "the seat shows nothing to compare";
        ASSERT_FALSE(chatParts.empty()) << "the chat line shows nothing to compare";
        for (const auto& [path, box] : seatParts)
            for (const auto& [chatPath, chatBox] : chatParts)
                if (!tabletest::Apart(box, chatBox))
                    under.push_back(path + " over " + chatPath);
        EXPECT_EQ(under, std::vector<std::string>{});
        seat->SetHighlight(false);
        screen.scope.Frames(30, 0.02);
    }
}
} // namespace threecardscreenscenetests
