// The fifth room's scene built from the kit: the table's card library holds a face for every code
// of the room's card enumeration (0 to 27), each the kit's card that code names, the no-card code's
// back, and none for a code past it; the capture history opens in the scene's picture panel; the
// scene's chat line, all-in, stand-up, menu button and taken seats' plates reach the table (against
// a local game server on 127.0.0.1).
#include "Game/Rooms/Room5/RoomController5Scene.h"

#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Rooms/Room5/RoomController5BuyInPanel.h"
#include "Game/Rooms/Shared/TableFelt.h"
#include "Game/Tables/Shared/PotView.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"
#include "Game/Tables/Shared/Testing/PicturePanelCheck.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace room5scenetests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// A served code looked up as the room looks it up (the card enumeration's names) finds the kit's
// card of that code: rank code / 4 from the two, suit code mod 4 (the cards room 4 deals too).
TEST(Room5Scene, ADealtCodesFaceIsTheCardTheCodeNames)
{
    gametest::GameScope scope;
    Game::RoomController5* table = scope.AddScript<Game::RoomController5>(gametest::GameClass("RoomController5"), false);
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Room5 Screen");
    canvas->SetActive(false);
    Game::BuildRoom5Screen(table, canvas.Get());
    ASSERT_TRUE(Game::IsAlive(table->cardSprites.Get()));
    // The library's faces get pictures of their own in the kit's order (by suit, then rank from
    // the two; the unit tests have no content).
    std::vector<ScriptRef<api::Sprite>> kit;
    api::Transform* library = table->cardSprites->get_transform().Get();
    ASSERT_EQ(library->get_childCount(), 53) << "the kit's 52 faces and the no-card back";
    for (int32_t i = 0; i < 52; ++i)
    {
        kit.push_back(api::NewScriptObject<api::Sprite>());
        library->GetChild(i)->GetComponent<ui::Image>()->set_sprite(kit.back().Get());
    }
    for (int32_t code = 0; code < GameLiterals::FifthRoom::kNoCardCode; ++code)
    {
        SCOPED_TRACE(code);
        api::GameObject* face = Game::dealsteps::FindFace(table->cardSprites.Get(), Game::Room4FaceName(code));
        ASSERT_NE(face, nullptr);
        const int32_t kitSuit = code % 4 + 1, kitRank = code / 4 + 1; // rank 1 the two
        EXPECT_EQ(face->GetComponent<ui::Image>()->get_sprite().Get(), kit[size_t((kitSuit - 1) * 13 + kitRank - 1)].Get());
    }
    EXPECT_NE(Game::dealsteps::FindFace(table->cardSprites.Get(), Game::Room4FaceName(GameLiterals::FifthRoom::kNoCardCode)), nullptr) << "the no-card back";
    EXPECT_EQ(Game::dealsteps::FindFace(table->cardSprites.Get(), Game::Room4FaceName(GameLiterals::FifthRoom::kNoCardCode + 1)), nullptr);
}

// The room's capture history opens in the picture panel the scene places, from its button.
TEST(Room5Scene, TheCaptureHistoryOpensInThePicturePanel)
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    Game::RoomController5* table = scope.AddScript<Game::RoomController5>(gametest::GameClass("RoomController5"), false);
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Room5 Screen");
    Game::BuildRoom5Screen(table, canvas.Get());
    tabletest::ExpectHistoryOpensInPicturePanel(
        table->captures,
[&] { tabletest::ClickCapturesButton(canvas.Get()); },
        [&](double seconds) {
            for (double t = 0.0; t < seconds; t += 0.05)
                scope.Frame(0.05);
        });
}

// The first object named name under root, depth first.
api::Transform* Named(api::Transform* root, const std::string& name)
{
    for (int32_t i = 0; i < root->get_childCount(); ++i)
    {
        api::Transform* child = root->GetChild(i).Get();
        if (gametest::Utf8(child->get_name()) == name)
            return child;
        if (api::Transform* found = Named(child, name))
            return found;
    }
    return nullptr;
}

// Clicks the button named name under root, as the event system's click does.
void Click(api::Transform* root, const char* name)
{
    api::Transform* node = Named(root, name);
    ASSERT_NE(node, nullptr) << "the scene places " << name;
    ScriptRef<ui::Button> button = node->GetComponent<ui::Button>();
    ASSERT_TRUE(button) << name << " is a button";
    button->get_onClick()->Invoke();
}

// The buttons of the built scene, clicked as the player clicks them, against a local server:
// "bob" is seated at seat 2 with a second player at seat 4.
TEST(Room5Scene, TheScenesChatAllInStandUpMenuAndSeatPlatesReachTheTable)
{
    enum Press { ChatSend, AllIn, StandUp, Menu, TakenSeat, TakenSeatOnAKeyboard };
    struct Case
    {
        const char* name;
        Press press;
        const char* command; // the extension command the server records (none: nullptr)
    } cases[] = {
        { "the chat line's send", ChatSend, nullptr },
        { "the raise panel's all-in", AllIn, GameLiterals::FifthRoom::kExtraActionCommand },
        { "the stand-up", StandUp, GameLiterals::TableExits::kStandUpCommand },
        { "the menu button", Menu, nullptr },
        { "a taken seat's plate", TakenSeat, nullptr },
        { "a taken seat's plate on a keyboard", TakenSeatOnAKeyboard, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gametest::GameScope scope;
        LogCapture quiet; // the kit's pictures are not in the tests' content
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer(options);
        Game::SessionManager* session = Game::SessionManager::GetInstance();
        gametest::SignInToLobbyRoom(scope, session, server->LegacyPort(), "bob");
        Game::PlayerRegistry* registry = Game::PlayerRegistry::GetInstance();
        registry->SetLocalPlayer("bob", "");
        auto other = std::make_shared<Game::PlayerInfo>("carol");
        other->Number = 4;
        other->Amount = 2500;
        registry->AddPlayer(other);

        Game::RoomController5* table = scope.AddScript<Game::RoomController5>(gametest::GameClass("RoomController5"), false);
        ScriptRef<api::GameObject> canvas = scope.MakeObject("Room5 Screen");
        Game::BuildRoom5Screen(table, canvas.Get());
        table->get_gameObject()->SetActive(true);
        scope.Frame(0.02);
        Game::LocalPlayerInfo* local = registry->GetLocalPlayer();
        local->seated = true;
        local->Number = 2;
        table->chosenSeat = 2;
        Game::UIManager::GetInstance()->HideLoading(true);

        api::Transform* root = canvas->get_transform().Get();
        switch (c.press)
        {
        case ChatSend:
            table->chatInput->set_text(ScriptStringNew("hello room").Get());
            Click(root, "Send");
            break;
        case AllIn:
            Click(root, "AllIn");
            break;
        case StandUp:
            Click(root, "StandUp");
            break;
        case Menu:
            Click(root, "MenuButton");
            EXPECT_TRUE(table->menuOpen);
            Click(root, "MenuButton");
            EXPECT_FALSE(table->menuOpen);
            break;
        case TakenSeat:
        case TakenSeatOnAKeyboard:
        {
            if (c.press == TakenSeatOnAKeyboard)
            {
                scope.MakeObject("EventSystem")->AddComponent<api::EventSystems::EventSystem>();
                scope.Frame(0.02);
                Game::GlobalSettings::inputFlag = true;
            }
            Game::SeatView& seat = *table->seats[4];
            seat.sitButton->SetActive(false);
            seat.occupiedMarker->SetActive(true);
            ScriptRef<ui::Button> plate = seat.occupiedMarker->GetComponent<ui::Button>();
            ASSERT_TRUE(plate) << "a taken seat's plate is a button";
            plate->get_onClick()->Invoke();
            ASSERT_TRUE(Game::IsAlive(seat.infoView.Get()));
            EXPECT_TRUE(seat.infoView->get_gameObject()->get_activeSelf());
            EXPECT_EQ(gametest::Utf8(seat.infoView->infoNameText->get_text()), "carol");
            EXPECT_EQ(gametest::Utf8(seat.infoView->infoBalanceText->get_text()), "2,500");
            EXPECT_EQ(table->chosenSeat, 2) << "a taken seat is not chosen";
            if (c.press == TakenSeatOnAKeyboard)
            {
                EXPECT_EQ(Game::SelectedControlName().value_or("<none>"), GameLiterals::TableControllers::ChildFocusTargetA)
                    << "the keyboard's selection on the popup's close";
            }
            Game::GlobalSettings::inputFlag = false;
            break;
        }
        }
        if (c.press == ChatSend)
        {
            EXPECT_TRUE(gametest::FramesUntil(scope, [&] {
                for (const std::string& message : server->LegacyRecord().messages)
                    if (message.find("hello room") != std::string::npos)
                        return true;
                return false;
            }));
            EXPECT_EQ(gametest::Utf8(table->chatInput->get_text()), "");
        }
        if (c.command != nullptr)
        {
            EXPECT_TRUE(gametest::FramesUntil(scope, [&] {
                for (const gameserver::GameCommandRecord& record : gameserver::CommandRecords(server->GameRecords("bob"), c.command))
                    if (record.params.count(GameLiterals::TableExits::kKeySeat) && record.params.at(GameLiterals::TableExits::kKeySeat) == "3")
                        return true;
                return false;
            }));
        }
        session->GetClient().Disconnect();
        local->seated = false;
        local->Number = -1;
        registry->GetPlayers().clear();
    }
}
// The showdown's winner reads his win on the pill under his plate, captioned ("150 won"): the
// figure lies on the pill (drawn after it, within it) and the seats that did not win show none.
TEST(Room5Scene, TheWinnersPillCarriesItsCaptionedWin)
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    auto texts = std::make_shared<Game::LocalizationTable>();
    texts->LoadText("key,a,b\ntable_payout_caption,won,\n");
    Game::Localization::CurrentTable = texts;
    Game::Localization::CurrentLanguage = 0;
    Game::RoomController5* table = scope.AddScript<Game::RoomController5>(gametest::GameClass("RoomController5"), false);
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Room5 Screen");
    Game::BuildRoom5Screen(table, canvas.Get());
    table->get_gameObject()->SetActive(true);
    scope.Frame(0.02);
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse(R"({"_cmd":"Showdown","winner":4,"noReveal":true,"pot":0,"winAmount":"150","names":["","","","","bot",""]})");
    table->HandleExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    scope.Frame(0.02);
    for (int32_t s = 0; s < Game::kRoom5SeatCount; ++s)
    {
        SCOPED_TRACE(s);
        Game::SeatView& seat = *table->seats[size_t(s)];
        api::Transform* pill = seat.resultObject->get_transform().Get();
        api::Transform* figure = seat.winText->get_transform().Get();
        ASSERT_EQ(figure->get_parent().Get(), pill) << "the win figure lies off its pill, drawn under it";
        EXPECT_EQ(seat.winText->get_gameObject()->get_activeInHierarchy(), s == 4);
        if (s != 4)
            continue;
        EXPECT_EQ(gametest::Utf8(seat.winText->get_text()), "150");
        EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(figure), tabletest::Grown(tabletest::WorldBox(pill), 0.5f)));
        ScriptRef<api::Transform> caption = figure->Find(ScriptStringNew("Caption").Get());
        ASSERT_TRUE(Game::IsAlive(caption.Get())) << "the figure has no word";
        EXPECT_TRUE(caption->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(gametest::Utf8(caption->GetComponent<ui::Text>()->get_text()), "won");
    }
    table->StopAllCoroutines();
    Game::Localization::CurrentTable.reset();
}
// Every seat's four cards lie on the felt, short of its rim where the table's ends round off,
// toward the table's middle from the seat, clear of every plate, bet, win's pill, pot, hand value
// and the winner's banner.
TEST(Room5Scene, EverySeatsCardsLieOnTheFeltClearOfThePlatesAndTheBanner)
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    Game::RoomController5* table = scope.AddScript<Game::RoomController5>(gametest::GameClass("RoomController5"), false);
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Room5 Screen");
    Game::BuildRoom5Screen(table, canvas.Get());
    table->get_gameObject()->SetActive(true);
    scope.Frame(0.02);
    const auto downward = [](const tabletest::Box& b) { return std::array<float, 4>{ b.left, -b.top, b.right, -b.bottom }; };
    ScriptRef<api::Transform> felt = canvas->get_transform()->Find(ScriptStringNew("Felt").Get());
    ASSERT_TRUE(felt);
    const std::array<float, 4> picture = downward(tabletest::WorldBox(felt.Get()));
    std::vector<std::pair<std::string, tabletest::Box>> others;
    for (const auto& seat : table->seats)
    {
        const std::string name = "seat " + std::to_string(&seat - table->seats.data()) + " ";
        others.emplace_back(name + "plate", tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()));
        others.emplace_back(name + "bet", tabletest::WorldBox(seat->betLabel->get_transform().Get()));
        others.emplace_back(name + "win's pill", tabletest::WorldBox(seat->resultObject->get_transform().Get()));
        for (const ScriptRef<api::GameObject>& value : seat->labelledMarkers)
            if (value)
                others.emplace_back(name + "hand value", tabletest::WorldBox(value->get_transform().Get()));
    }
    ScriptRef<api::Transform> pots = table->potContainer->get_transform();
    for (int32_t p = 0; p < pots->get_childCount(); ++p)
        others.emplace_back("pot " + std::to_string(p), tabletest::WorldBox(pots->GetChild(p).Get()));
    others.emplace_back("the banner", tabletest::WorldBox(table->resultBanner->get_transform().Get()));
    for (size_t s = 0; s < table->seats.size(); ++s)
        for (int32_t c = 0; c < 4; ++c)
        {
            SCOPED_TRACE("seat " + std::to_string(s) + " card " + std::to_string(c));
            const tabletest::Box card = tabletest::WorldBox(table->seats[s]->cards[c]->get_transform().Get());
            EXPECT_TRUE(Game::tablefelt::LiesOnTheFelt(downward(card), picture))
                << "[" << card.left << ", " << card.right << "] x [" << card.bottom << ", " << card.top << "] crosses the rim";
            for (const auto& [name, box] : others)
                EXPECT_TRUE(tabletest::Apart(card, box)) << name;
            for (size_t o = 0; o < table->seats.size(); ++o)
                if (o != s)
                {
                    for (int32_t k = 0; k < 4; ++k)
                        EXPECT_TRUE(tabletest::Apart(card, tabletest::WorldBox(table->seats[o]->cards[k]->get_transform().Get()))) << "seat " << o << "'s cards";
                }
        }
    table->StopAllCoroutines();
}

// The figures the room shows apart from the seats' say what they are: the buy-in panel's balance
// has its word before it on its row ("Balance  9,000", the limits' words stand over theirs), and
// each pot's figure its word after it ("150 pot").
TEST(Room5Scene, TheBuyInBalanceAndThePotFiguresHaveTheirWords)
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    auto texts = std::make_shared<Game::LocalizationTable>();
    texts->LoadText("key,a,b\ntable_balance_caption,Balance,\nroom5_pot_caption,pot,\n");
    Game::Localization::CurrentTable = texts;
    Game::Localization::CurrentLanguage = 0;
    Game::RoomController5* table = scope.AddScript<Game::RoomController5>(gametest::GameClass("RoomController5"), false);
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Room5 Screen");
    Game::BuildRoom5Screen(table, canvas.Get());
    scope.Frame(0.02);

    api::Transform* panel = Named(canvas->get_transform().Get(), "BuyInPanel");
    ASSERT_NE(panel, nullptr);
    ScriptRef<Game::Room5BuyInPanel> view = panel->GetComponent<Game::Room5BuyInPanel>();
    ASSERT_TRUE(view);
    api::Transform* figure = view->balanceText->get_transform().Get();
    ScriptRef<api::Transform> caption = figure->get_parent()->Find(ScriptStringNew("BalanceCaption").Get());
    ASSERT_TRUE(Game::IsAlive(caption.Get())) << "the balance figure has no word";
    EXPECT_EQ(gametest::Utf8(caption->GetComponent<ui::Text>()->get_text()), "Balance");
    const tabletest::Box word = tabletest::WorldBox(caption.Get()), digits = tabletest::WorldBox(figure);
    EXPECT_LE(word.right, digits.left) << "the word runs into the figure";
    EXPECT_FLOAT_EQ(word.bottom, digits.bottom) << "the word is off the figure's row";
    EXPECT_FLOAT_EQ(word.top, digits.top) << "the word is off the figure's row";

    ScriptRef<api::Transform> pots = table->potContainer->get_transform();
    ASSERT_GT(pots->get_childCount(), 0);
    for (int32_t p = 0; p < pots->get_childCount(); ++p)
    {
        SCOPED_TRACE(p);
        ScriptRef<Game::PotView> pot = pots->GetChild(p)->GetComponent<Game::PotView>();
        ASSERT_TRUE(pot);
        ScriptRef<api::Transform> potWord = pot->amountText->get_transform()->Find(ScriptStringNew("Caption").Get());
        ASSERT_TRUE(Game::IsAlive(potWord.Get())) << "the pot's figure has no word";
        EXPECT_EQ(gametest::Utf8(potWord->GetComponent<ui::Text>()->get_text()), "pot");
    }
    Game::Localization::CurrentTable.reset();
}
// The caption in the strip left of the top seat, measured with a font of the game's metrics, lays
// on the lines the room writes it in and each whole: the seats, then the cards. Laid as one line it
// broke where the strip ends ("three cards," over "then four").
using Room5SceneWords = tabletest::GameFontFixture;

TEST_F(Room5SceneWords, TheCaptionLaysOnTheLinesItIsWrittenIn)
{
    gametest::GameScope scope;
    Game::RoomController5* table = scope.AddScript<Game::RoomController5>(gametest::GameClass("RoomController5"), false);
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Room5 Screen");
    Game::BuildRoom5Screen(table, canvas.Get());
    ASSERT_TRUE(Game::IsAlive(table->captionText.Get()));
    table->captionText->set_font(Font());
    const std::string caption = GameLiterals::FifthRoom::kCaptionLines;
    const int32_t written = int32_t(std::count(caption.begin(), caption.end(), '\n')) + 1;
    EXPECT_LE(written, 2) << "the strip holds two lines";
    table->captionText->set_text(ScriptStringNew(caption.c_str()).Get());
    const tabletest::DrawnLayout laid = tabletest::LaidOut(table->captionText.Get());
    // A line cut off the strip's foot is not among the laid ones either.
    EXPECT_EQ(laid.lines, written) << "broken where the strip ends, or cut";
}
} // namespace room5scenetests
