// Room 4's scene as the content builds it: every part the room and its deal use is wired, the
// room starts and shows its table on it without an error line, and its buttons reach the room: a
// free seat's button asks for that seat, the seated bar's option and bet send the chosen option,
// the deal leaves the show-hand button on the own seat, and the shown hand's faces lie over the
// seat's card backs. The room's three panels open where the room opens them, a committed
// bet's chips land by the seat's bet, and the chat's opener opens the quick line, whose sent line
// comes back from the game server on 127.0.0.1 over the sender's seat.
#include "Game/Rooms/Room4/RoomController4Scene.h"

#include "Game/Rooms/Room3/Testing/Room3Table.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room4/Testing/Room4Table.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Tables/Shared/Testing/PicturePanelCheck.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/Components/BuyInPanel.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "UI/Controls/Toggle.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace roomcontroller4scenetests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace L = Game::RoomLiterals;
namespace R4 = Game::Room4Literals;
using room3testing::Errors;

struct BuiltRoom
{
    gametest::InputScope keys;
    gametest::GameScope scope;
    // The game server on 127.0.0.1 the session signs in to before the room starts (its client's
    // events then reach the room), when served.
    std::unique_ptr<gametest::ServedLobby> lobby;
    Game::RoomController4* room = nullptr;
    ScriptRef<api::GameObject> root;
    size_t startErrors = 0;
    explicit BuiltRoom(bool served = false)
    {
        if (served)
            lobby = std::make_unique<gametest::ServedLobby>(scope, "ann");
        room3testing::Room3Table::Reset();
        Game::LobbyController::RoomMode = 2;
        Game::RoomController4::BankerSeat = 3;
        // The scene's input module, as the content's canvas preparation makes it.
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        LogCapture logs;
        root = scope.MakeObject("Room4");
        room = Game::BuildRoom4Screen(root.Get(), root.Get());
        scope.Frame(0.02);
        room->RestoreTable();
        startErrors = Errors(logs);
    }
    ~BuiltRoom()
    {
        GameKits::KillAllTweens();
        room->OnDestroy();
        // The room goes with the scene, so that no later test's frames run its steps.
        api::Object::DestroyImmediate(root.Get());
        room3testing::Room3Table::Reset();
        Game::LobbyController::RoomMode = 0;
        Game::UIManager::GetInstance()->HideLoading(true);
    }
    static void Click(api::GameObject* button) { button->GetComponent<ui::Button>()->get_onClick()->Invoke(); }
    void Reply(const std::string& json)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    }
    void Run(double seconds)
    {
        for (double t = 0.0; t < seconds; t += 0.05)
            scope.Frame(0.05);
    }
};

TEST(Room4Scene, EveryPartTheRoomUsesIsWiredAndItStartsWithoutAnError)
{
    BuiltRoom b;
    EXPECT_EQ(b.startErrors, 0u);
    Game::RoomController4* room = b.room;
    ASSERT_EQ(room->seats.size(), size_t(Game::kRoom4SeatCount));
    for (size_t i = 0; i < room->seats.size(); ++i)
    {
        SCOPED_TRACE(i);
        Game::SeatView* seat = room->seats[i].Get();
        ASSERT_TRUE(IsAlive(seat));
        for (api::Object* part : { (api::Object*)seat->nameLabel.Get(), (api::Object*)seat->amountLabel.Get(), (api::Object*)seat->occupiedMarker.Get(),
                                   (api::Object*)seat->sitButton.Get(), (api::Object*)seat->betLabel.Get(), (api::Object*)seat->extraNode2.Get(),
                                   (api::Object*)seat->chipStack.Get(), (api::Object*)seat->chipSprites.Get(), (api::Object*)seat->resultObject.Get(),
                                   (api::Object*)seat->payoutText.Get(), (api::Object*)seat->cards[0].Get(), (api::Object*)seat->cards[1].Get(),
                                   (api::Object*)seat->labelledMarkers[0].Get(), (api::Object*)seat->extraBadge.Get(), (api::Object*)seat->avatar.Get(),
                                   (api::Object*)seat->infoView.Get(), (api::Object*)seat->cardBacks.Get() })
            EXPECT_TRUE(IsAlive(part));
        EXPECT_TRUE(seat->sitButton->get_activeSelf()) << "every seat is free";
        EXPECT_FALSE(seat->cards[0]->get_activeSelf());
        EXPECT_TRUE(IsAlive(seat->cards[0]->GetComponent<ui::Image>().Get())) << "the card places show a face's sprite";
    }
    for (api::Object* part :
         { (api::Object*)room->potText.Get(), (api::Object*)room->roomLabelText.Get(), (api::Object*)room->rulesText.Get(), (api::Object*)room->resultText.Get(),
           (api::Object*)room->roomInfoText.Get(), (api::Object*)room->roundText.Get(), (api::Object*)room->countdownText.Get(),
           (api::Object*)room->playerNameText.Get(), (api::Object*)room->balanceText.Get(), (api::Object*)room->roomCommandButton.Get(),
           (api::Object*)room->optionToggle1.Get(), (api::Object*)room->optionToggle2.Get(), (api::Object*)room->optionToggle3.Get(),
           (api::Object*)room->quickChatInput.Get(), (api::Object*)room->chatInput.Get(), (api::Object*)room->ownCardBacksObject.Get(),
           (api::Object*)room->seatedPanel.Get(), (api::Object*)room->deckFaces.Get(), (api::Object*)room->betRowContainer.Get(),
           (api::Object*)room->winnerPanel.Get(), (api::Object*)room->dealerMarker.Get(), (api::Object*)room->soundOnIcon.Get(),
           (api::Object*)room->soundOffIcon.Get(), (api::Object*)room->specialKindObject.Get(), (api::Object*)room->ownCardImage.Get(),
           (api::Object*)room->handDealView.Get(), (api::Object*)room->infoBubble.Get() })
        EXPECT_TRUE(IsAlive(part));
    // The deck has a face for every card code, the no-card code's too.
    for (int32_t code = 0; code <= R4::kNoCard; ++code)
        EXPECT_NE(Game::dealsteps::FindFace(room->deckFaces.Get(), Game::Room4FaceName(code)), nullptr) << code;
    // The bet rows were read, the toggles' labels hold their amounts, the marker stands at the dealer's.
    EXPECT_EQ(room->betRows.size(), 3u);
    ui::Toggle* toggles[3] = { room->optionToggle1.Get(), room->optionToggle2.Get(), room->optionToggle3.Get() };
    for (int32_t k = 0; k < 3; ++k)
    {
        ScriptRef<api::Transform> label = toggles[k]->get_transform()->Find(scriptapitest::Text(R4::kToggleLabelName).Get());
        ASSERT_TRUE(label) << k;
        EXPECT_EQ(room3testing::Room3Table::Shown(label->get_gameObject()->GetComponent<ui::Text>()), Game::kRoom4OptionAmounts[k]);
    }
    EXPECT_EQ(room->dealerMarker->get_transform()->get_localPosition(), Game::SeatMarkerPosition(3));
    EXPECT_FALSE(room->seatedPanel->get_activeSelf());
    EXPECT_FALSE(room->ownCardBacksObject->get_activeSelf());
}

TEST(Room4Scene, TheSeatOptionAndShowHandButtonsPlayARound)
{
    BuiltRoom b;
    Game::RoomController4* room = b.room;
    Game::UIManager::GetInstance()->HideLoading(true);
    BuiltRoom::Click(room->seats[5]->sitButton.Get());
    EXPECT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown()) << "the free seat is asked for";

    // Seated at seat 5 (the server's answer): the seated bar shows; the second option and the bet
    // button choose it.
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(5000.0);
    LogCapture logs;
    b.Reply(std::string("{\"_cmd\":\"") + L::kRoomCmdPlayerSeated + "\",\"seatNumber\":6,\"amount\":2000,\"playerName\":\"ann\",\"avatarId\":\"\"}");
    ASSERT_EQ(room->ownSeat, 5);
    EXPECT_TRUE(room->seatedPanel->get_activeSelf());
    room->optionToggle2->set_isOn(true);
    BuiltRoom::Click(room->seatedPanel->get_transform()->Find(scriptapitest::Text("Bet").Get())->get_gameObject().Get());
    EXPECT_EQ(room->optionChosen, 1);

    // The bets are in and the deal flies to the own seat: its backs and the show-hand button show.
    b.Reply(std::string("{\"_cmd\":\"") + L::kRoomCmdBetsCommitted + "\",\"playerNames\":[\"\",\"\",\"\",\"\",\"\",\"ann\"],\"amounts\":[0,0,0,0,0,500]}");
    Game::SeatView* seat = room->seats[5].Get();
    for (int frame = 0; frame < 400 && !room->ownCardBacksObject->get_activeSelf(); ++frame)
        b.scope.Frame(0.05);
    EXPECT_TRUE(room->ownCardBacksObject->get_activeSelf()) << "the dealt card landed";
    EXPECT_TRUE(seat->cardBacks->get_activeSelf());

    // The show-hand button asks; the answer turns the tiles face up over their backs.
    BuiltRoom::Click(room->ownCardBacksObject.Get());
    b.Reply(std::string("{\"_cmd\":\"") + R4::kRoomCmdRevealSeatCards + "\",\"seatNumber\":6,\"card1\":23,\"card2\":7,\"points\":11}");
    EXPECT_FALSE(room->ownCardBacksObject->get_activeSelf());
    for (int32_t card = 0; card < 2; ++card)
    {
        SCOPED_TRACE(card);
        api::GameObject* image = seat->cards[size_t(card)].Get();
        EXPECT_TRUE(image->get_activeSelf());
        api::GameObject* face = Game::dealsteps::FindFace(room->deckFaces.Get(), Game::CardFaceName(card == 0 ? 23 : 7));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(image->GetComponent<ui::Image>()->get_sprite().Get(), face->GetComponent<ui::Image>()->get_sprite().Get());
        EXPECT_GT(image->get_transform()->GetSiblingIndex(), seat->cardBacks->get_transform()->GetSiblingIndex()) << "the face is drawn over the backs";
    }
    EXPECT_EQ(room3testing::Room3Table::Shown(seat->labelledMarkers[0]->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()), "1");
    ScriptRef<api::Transform> caption = seat->labelledMarkers[0]->get_transform()->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption);
    EXPECT_EQ(ScriptStringToUtf8(caption->GetComponent<Game::LocalizedText>()->Key.Get()), Game::tablescenekit::kPointCaptionKey) << "one point is said in the singular";
    EXPECT_EQ(Errors(logs), 0u);
}

// The panel registered under the id: its view's behaviour.
template<class View>
View* PanelView(int32_t panelId)
{
    Game::UIPanel* panel = Game::UIManager::GetInstance()->FindPanel(panelId);
    if (panel == nullptr || !IsAlive(panel->viewBehaviour.Get()) || panel->viewBehaviour->m_Class != api::ScriptClassOf<View>())
        return nullptr;
    return static_cast<View*>(panel->viewBehaviour.Get());
}

api::GameObject* Named(api::GameObject* under, const char* path)
{
    ScriptRef<api::Transform> found = under->get_transform()->Find(scriptapitest::Text(path).Get());
    return found ? found->get_gameObject().Get() : nullptr;
}

TEST(Room4Scene, TheCapturesButtonOpensTheRoomsCapturesInThePicturePanel)
{
    BuiltRoom b;
    LogCapture logs;
    api::GameObject* captures = Named(b.root.Get(), "Captures");
    ASSERT_NE(captures, nullptr);
    tabletest::ExpectHistoryOpensInPicturePanel(b.room->captures, [&] { BuiltRoom::Click(captures); }, [&](double seconds) { b.Run(seconds); });
    EXPECT_EQ(Errors(logs), 0u);
}

TEST(Room4Scene, AFreeSeatInModeThreeOpensTheBuyInWithTheOwnAmountAndTheRoomsLimits)
{
    BuiltRoom b;
    Game::UIManager* ui = Game::UIManager::GetInstance();
    auto* view = PanelView<Game::BuyInPanel>(R4::kBuyInPanel);
    ASSERT_NE(view, nullptr) << "panel 11 is registered";
    Game::LobbyController::RoomMode = 3;
    auto state = std::make_shared<Game::RoomInfo>();
    state->minBuyIn = 1000.0;
    state->maxBuyIn = 5000.0;
    state->minBet = 100.0;
    Game::NetworkEvents::GetInstance()->RoomInfo = state;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(3000.0);
    LogCapture logs;
    BuiltRoom::Click(b.room->seats[2]->sitButton.Get());
    b.Run(0.5);
    EXPECT_TRUE(ui->IsPanelOpen(R4::kBuyInPanel));
    EXPECT_TRUE(view->dialogRoot->get_activeSelf());
    EXPECT_EQ(room3testing::Room3Table::Shown(view->amountAText), "3,000");
    EXPECT_EQ(room3testing::Room3Table::Shown(view->minimumText), "1,000");
    EXPECT_EQ(room3testing::Room3Table::Shown(view->amountDText), "100");
    EXPECT_EQ(view->tableId, 3) << "the seat's number goes with the buy-in";
    EXPECT_FALSE(ui->IsLoadingShown()) << "the tap sends nothing";
    BuiltRoom::Click(Named(view->dialogRoot.Get(), "Window/Close"));
    b.Run(0.5);
    EXPECT_FALSE(ui->IsPanelOpen(R4::kBuyInPanel));
    EXPECT_FALSE(view->dialogRoot->get_activeSelf());
    EXPECT_EQ(Errors(logs), 0u);
    Game::NetworkEvents::GetInstance()->RoomInfo.reset();
}

TEST(Room4Scene, TheBetCountdownOpensTheBetEntryForASeatedPlayerWhoIsNotTheDealer)
{
    BuiltRoom b;
    Game::UIManager* ui = Game::UIManager::GetInstance();
    auto* view = PanelView<Game::BetAmountView>(R4::kBetPanel);
    ASSERT_NE(view, nullptr) << "panel 9 is registered";
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(5000.0);
    b.Reply(std::string("{\"_cmd\":\"") + L::kRoomCmdPlayerSeated + "\",\"seatNumber\":6,\"amount\":2000,\"playerName\":\"ann\",\"avatarId\":\"\"}");
    ASSERT_EQ(b.room->ownSeat, 5);
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetOption2(true);
    LogCapture logs;
    b.Reply(std::string("{\"_cmd\":\"") + L::kRoomCmdBetCountdown + "\",\"value\":9,\"dealerSeatNumber\":4}");
    b.Run(0.5);
    EXPECT_TRUE(ui->IsPanelOpen(R4::kBetPanel));
    EXPECT_TRUE(view->viewRoot->get_activeSelf());
    EXPECT_EQ(Errors(logs), 0u);
    ui->ClosePanel(R4::kBetPanel, nullptr);
    b.Run(0.5);
    EXPECT_FALSE(view->viewRoot->get_activeSelf());
}

// The room's two figures that stood bare say what they are, in the game's texts: the pot's plate
// at the felt's middle reads "Pot" left of its figure, and the own card shown large at the
// screen's corner has "Your card" under it, shown with it. They read "72" and a lone card.
TEST(Room4Scene, ThePotsFigureAndTheOwnCardShownLargeCarryTheirWords)
{
    auto localization = std::make_shared<Game::LocalizationTable>();
    localization->LoadText(std::string(Game::kRoom4PotCaptionKey) + ",Pot\n" + Game::kRoom4OwnCardCaptionKey + ",Your card\n");
    Game::Localization::CurrentTable = localization;
    const int32_t savedLanguage = Game::Localization::CurrentLanguage;
    Game::Localization::CurrentLanguage = 0;
    BuiltRoom b;
    Game::Localization::CurrentTable.reset();
    Game::Localization::CurrentLanguage = savedLanguage;
    Game::RoomController4* room = b.room;
    auto textOf = [](ui::Text* text) { return ScriptStringToUtf8(text->get_text().Get()); };
    auto wordOf = [&](api::Transform* node) -> std::string {
        ScriptRef<api::Transform> caption = node->Find(ScriptStringNew("Caption").Get());
        return caption ? textOf(caption->GetComponent<ui::Text>().Get()) : std::string();
    };

    api::Transform* plate = room->potText->get_transform()->get_parent().Get();
    EXPECT_EQ(wordOf(plate), "Pot");
    if (ScriptRef<api::Transform> caption = plate->Find(ScriptStringNew("Caption").Get()))
    {
        const tabletest::Box word = tabletest::WorldBox(caption.Get()), figure = tabletest::WorldBox(room->potText->get_transform().Get());
        EXPECT_LE(word.right, figure.left) << "the word stands over the pot's figure";
        EXPECT_TRUE(tabletest::Inside(word, tabletest::WorldBox(plate)));
    }
    api::Transform* card = room->ownCardImage->get_transform().Get();
    EXPECT_EQ(wordOf(card), "Your card");
    if (ScriptRef<api::Transform> caption = card->Find(ScriptStringNew("Caption").Get()))
    {
        EXPECT_LE(tabletest::WorldBox(caption.Get()).top, tabletest::WorldBox(card).bottom) << "the word stands over the card";
    }
}

TEST(Room4Scene, ACommittedBetsChipsLandBesideTheSeatsBetInModeTwo)
{
    BuiltRoom b;
    Game::RoomController4* room = b.room;
    std::string names, amounts;
    for (int32_t i = 0; i < Game::kRoom4SeatCount; ++i)
    {
        names += std::string(i == 0 ? "" : ",") + "\"p" + std::to_string(i) + "\"";
        amounts += std::string(i == 0 ? "" : ",") + "500";
    }
    LogCapture logs;
    b.Reply(std::string("{\"_cmd\":\"") + L::kRoomCmdBetsCommitted + "\",\"playerNames\":[" + names + "],\"amounts\":[" + amounts + "]}");
    b.Run(3.0);
    EXPECT_EQ(Errors(logs), 0u);
    for (int32_t i = 0; i < Game::kRoom4SeatCount; ++i)
    {
        SCOPED_TRACE(i);
        api::Transform* chips = room->seats[size_t(i)]->chipStack->get_transform().Get();
        ASSERT_GT(chips->get_childCount(), 0) << "the bet's chips are on the seat's row";
        for (int32_t k = 0; k < chips->get_childCount(); ++k)
        {
            const api::Vector3 at = chips->GetChild(k)->get_localPosition();
            // Table A's spots unscaled put them up to 272 pixels off, above the top seats.
            EXPECT_LE(std::hypot(at.x, at.y), 48.0f) << "chip " << k << " at " << at.x << ", " << at.y;
        }
    }
}
// The chat's opener at the lower left opens the quick line; the seated player types a line and
// taps its send button: the line goes to the room on the game server, and the room's echo shows
// it in the bubble over his seat. The opener closes the line again.
TEST(Room4Scene, TheChatsOpenerShowsTheQuickLineWhoseSentLineShowsOverTheSendersSeat)
{
    BuiltRoom b(true);
    ASSERT_TRUE(b.lobby->server);
    b.Reply(std::string("{\"_cmd\":\"") + L::kRoomCmdPlayerSeated + "\",\"seatNumber\":6,\"amount\":2000,\"playerName\":\"ann\",\"avatarId\":\"\"}");
    ASSERT_EQ(b.room->ownSeat, 5);
    api::Transform* opener = b.root->get_transform()->Find(scriptapitest::Text("ChatButton").Get()).Get();
    ASSERT_TRUE(IsAlive(opener));
    EXPECT_TRUE(opener->get_gameObject()->get_activeInHierarchy());
    api::Transform* panel = b.root->get_transform()->Find(scriptapitest::Text("ChatPanel").Get()).Get();
    ASSERT_TRUE(IsAlive(panel));
    EXPECT_FALSE(panel->get_gameObject()->get_activeInHierarchy());
    BuiltRoom::Click(opener->get_gameObject().Get());
    ASSERT_TRUE(b.room->quickChatInput->get_gameObject()->get_activeInHierarchy()) << "the opener shows the quick line";
    b.room->quickChatInput->set_text(scriptapitest::Text("nice hand").Get());
    BuiltRoom::Click(panel->Find(scriptapitest::Text("Send").Get())->get_gameObject().Get());
    EXPECT_EQ(scriptapitest::Utf8(b.room->quickChatInput->get_text()), "") << "the field is emptied once sent";
    Game::SeatView* seat = b.room->seats[5].Get();
    EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return scriptapitest::Utf8(seat->chatText->get_text()) == "nice hand"; }));
    EXPECT_TRUE(seat->chatText->get_gameObject()->get_activeInHierarchy());
    BuiltRoom::Click(opener->get_gameObject().Get());
    EXPECT_FALSE(panel->get_gameObject()->get_activeInHierarchy());
}

// The screen's events reach the seat refresh and the chat field's text by their names: a seat's
// stake counts to its figure beside its stack, and a line sent by name comes back over the
// sender's seat from the game server on 127.0.0.1.
TEST(Room4Scene, TheSeatRefreshAndTheChatTextRunByTheirNames)
{
    BuiltRoom b(true);
    ASSERT_TRUE(b.lobby->server);
    b.Reply(std::string("{\"_cmd\":\"") + L::kRoomCmdPlayerSeated + "\",\"seatNumber\":6,\"amount\":2000,\"playerName\":\"ann\",\"avatarId\":\"\"}");
    ASSERT_EQ(b.room->ownSeat, 5);
    ScriptMethod* bets = api::FindOwnMethod(b.room->m_Class, "UpdateSeatBets", 3);
    ASSERT_NE(bets, nullptr);
    int32_t seatIndex = 5;
    double stack = 2500.0, amount = 700.0;
    void* betArgs[] = { &seatIndex, &stack, &amount };
    ScriptRef<ScriptException> failure;
    ScriptRuntimeInvoke(bets, b.room, betArgs, &failure);
    EXPECT_FALSE(failure);
    Game::SeatView* seat = b.room->seats[5].Get();
    EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] {
        return room4testing::Room4Table::FirstChildText(seat->betLabel) == "2,500" && scriptapitest::Utf8(seat->amountLabel->get_text()) == "700";
    })) << room4testing::Room4Table::FirstChildText(seat->betLabel) << " / " << scriptapitest::Utf8(seat->amountLabel->get_text());
    EXPECT_TRUE(seat->betLabel->get_activeSelf());

    ScriptMethod* send = api::FindOwnMethod(b.room->m_Class, "SendChatText", 1);
    ASSERT_NE(send, nullptr);
    Game::SetRunningPlatformForTests(8);
    ScriptRef<ScriptString> line = ScriptStringNew("sent by name");
    void* chatArgs[] = { line.Get() };
    ScriptRuntimeInvoke(send, b.room, chatArgs, &failure);
    EXPECT_FALSE(failure);
    EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return scriptapitest::Utf8(seat->chatText->get_text()) == "sent by name"; }));
    Game::SetRunningPlatformForTests(-1);
}
} // namespace roomcontroller4scenetests
