// Room 3's scene as the content builds it: every part the room, its card dealer and its bet
// panel use is wired, the room starts on it without an error line, and its buttons reach the
// room: a free seat's button asks for that seat, the bet panel's chip buttons stack chips of
// their value on the own seat's pile, and a chat line sent from the chat's button comes back
// from the game server on 127.0.0.1 over the sender's seat.
#include "Game/Rooms/Room3/RoomController3Scene.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Rooms/Room3/Testing/Room3Table.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/Rooms/Room3/Room3CardDealer.h"
#include "Game/Rooms/Room3/RoomController3.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace roomcontroller3scenetests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
using room3testing::Errors;

struct BuiltRoom
{
    gametest::InputScope keys;
    gametest::GameScope scope;
    // The game server on 127.0.0.1 the session signs in to before the room starts (its client's
    // events then reach the room), when served.
    std::unique_ptr<gametest::ServedLobby> lobby;
    Game::RoomController3* room = nullptr;
    explicit BuiltRoom(bool served = false)
    {
        if (served)
            lobby = std::make_unique<gametest::ServedLobby>(scope, "ann");
        room3testing::Room3Table::Reset();
        // The scene's input module, as the content's canvas preparation makes it.
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        LogCapture logs;
        root = scope.MakeObject("Room3");
        room = Game::BuildRoom3Screen(root.Get(), root.Get());
        scope.Frame(0.02);
        startErrors = Errors(logs);
    }
    ~BuiltRoom()
    {
        // The room goes with the scene, so that no later test's frames run its update.
        api::Object::DestroyImmediate(root.Get());
        room3testing::Room3Table::Reset();
    }
    static void Click(api::GameObject* button) { button->GetComponent<ui::Button>()->get_onClick()->Invoke(); }
    // One of the game server's JSON replies, as the room's handler receives it.
    void Send(const std::string& json) const
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    }
    ScriptRef<api::GameObject> root;
    size_t startErrors = 0;
};

TEST(Room3Scene, EveryPartTheRoomUsesIsWiredAndItStartsWithoutAnError)
{
    BuiltRoom b;
    EXPECT_EQ(b.startErrors, 0u);
    Game::RoomController3* room = b.room;
    ASSERT_EQ(room->seats.size(), size_t(Game::kRoom3SeatCount));
    for (size_t i = 0; i < room->seats.size(); ++i)
    {
        SCOPED_TRACE(i);
        Game::SeatView* seat = room->seats[i].Get();
        ASSERT_TRUE(IsAlive(seat));
        for (api::Object* part : { (api::Object*)seat->nameLabel.Get(), (api::Object*)seat->amountLabel.Get(), (api::Object*)seat->occupiedMarker.Get(),
                                   (api::Object*)seat->sitButton.Get(), (api::Object*)seat->betLabel.Get(), (api::Object*)seat->extraNode2.Get(),
                                   (api::Object*)seat->chipStack.Get(), (api::Object*)seat->cardRowA.Get(), (api::Object*)seat->resultObject.Get(),
                                   (api::Object*)seat->payoutText.Get(), (api::Object*)seat->turnHighlight.Get() })
            EXPECT_TRUE(IsAlive(part));
        // The turn's clock had no count to show: the seat's ring marks its turn alone.
        EXPECT_FALSE(IsAlive(seat->actionImage.Get()));
        EXPECT_EQ(seat->occupiedMarker->get_activeSelf(), int32_t(i) == Game::RoomController3::DealerSeat) << "only the dealer's plate stands";
    }
    for (api::Object* part : { (api::Object*)room->potText.Get(), (api::Object*)room->historyFirstText.Get(), (api::Object*)room->historySecondText.Get(),
                               (api::Object*)room->roomInfoText.Get(), (api::Object*)room->roundText.Get(), (api::Object*)room->countdownText.Get(),
                               (api::Object*)room->minBetText.Get(), (api::Object*)room->maxBetText.Get(), (api::Object*)room->playerNameText.Get(),
                               (api::Object*)room->balanceText.Get(), (api::Object*)room->turnMarker.Get(), (api::Object*)room->cardFaces.Get(),
                               (api::Object*)room->winnerPanel.Get(), (api::Object*)room->soundOnIcon.Get(), (api::Object*)room->soundOffIcon.Get(),
                               (api::Object*)room->cardPrefab.Get(), (api::Object*)room->actionButton.Get(), (api::Object*)room->cardDealView.Get(),
                               (api::Object*)room->betPanel.Get(), (api::Object*)room->infoBubble.Get(), (api::Object*)room->chatInput.Get() })
        EXPECT_TRUE(IsAlive(part));
    // The atlas has every face the room and its dealer name, and the hidden card.
    for (int32_t code : { 0, 12, 13, 51 })
        EXPECT_NE(Game::dealsteps::FindFace(room->cardFaces.Get(), Game::dealsteps::DealtFaceName(code)), nullptr) << code;
    EXPECT_NE(Game::dealsteps::FindFace(room->cardFaces.Get(), GameLiterals::DealEffects::ChildHiddenCardFace), nullptr);
    Game::RoomBetPanel* panel = room->betPanel.Get();
    EXPECT_EQ(panel->mainPiles.size(), size_t(Game::kRoom3SeatCount));
    EXPECT_EQ(panel->sidePiles.size(), size_t(Game::kRoom3SeatCount));
    EXPECT_EQ(panel->sideFigures.size(), size_t(Game::kRoom3SeatCount));
    EXPECT_FALSE(panel->IsShown());
}

// The player's own seat as the room's replies move it: the room as it opens, the player seated at
// seat 6, and after he left it.
struct SeatMoment
{
    const char* name;
    std::string reply; // empty: the room as it opens
    bool seated;
};
std::vector<SeatMoment> SeatAndLeave()
{
    return {
        { "as the room opens", "", false },
        { "seated", "{\"_cmd\":\"PlayerSeated\",\"seatNumber\":6,\"amount\":1000,\"playerName\":\"ann\"}", true },
        { "after leaving", "{\"_cmd\":\"PlayerLeftSeat\",\"seatNumber\":6}", false },
    };
}

// The turn's three buttons (draw, stand, leave) do nothing for a player without a seat: they read
// as disabled until the player sits, usable while he holds the seat, disabled again once he has
// left it.
TEST(Room3Scene, TheTurnButtonsAreUsableOnlyWhileThePlayerIsSeated)
{
    BuiltRoom b;
    room3testing::Room3Table::Reset();
    const auto usable = [&b](const char* name) {
        api::Transform* button = b.root->get_transform()->Find(scriptapitest::Text(name).Get()).Get();
        if (button == nullptr)
        {
            ADD_FAILURE() << "no " << name << " button";
            return false;
        }
        return button->get_gameObject()->GetComponent<ui::Button>()->IsInteractable();
    };
    for (const SeatMoment& step : SeatAndLeave())
    {
        SCOPED_TRACE(step.name);
        if (!step.reply.empty())
            b.Send(step.reply);
        for (const char* name : { "TurnAction", "EndTurn", "LeaveSeat" })
            EXPECT_EQ(usable(name), step.seated) << name;
    }
}

// A dealt code shows its own card: the room counts a suit's ranks from the ace (code mod 13 = 0)
// to the king (12), so a served 9 is the kit's ten and 23 the next suit's jack.
TEST(Room3Scene, ADealtCodesFaceIsTheCardTheCodeNames)
{
    BuiltRoom b;
    // The atlas's faces get pictures of their own in the kit's order (by suit, then rank from the
    // two; the unit tests have no content).
    std::vector<ScriptRef<api::Sprite>> kit;
    api::Transform* atlas = b.room->cardFaces->get_transform().Get();
    for (int32_t i = 0; i < 52; ++i)
    {
        kit.push_back(api::NewScriptObject<api::Sprite>());
        atlas->GetChild(i)->GetComponent<ui::Image>()->set_sprite(kit.back().Get());
    }
    for (int32_t code = 0; code < 52; ++code)
    {
        SCOPED_TRACE(code);
        // The kit's rank 1 is the two, 13 the ace.
        const int32_t kitRank = code % 13 == 0 ? 13 : code % 13;
        api::GameObject* face = Game::dealsteps::FindFace(b.room->cardFaces.Get(), Game::dealsteps::DealtFaceName(code));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetComponent<ui::Image>()->get_sprite().Get(), kit[size_t(code / 13 * 13 + kitRank - 1)].Get());
    }
}

TEST(Room3Scene, TheSeatAndChipButtonsReachTheRoomAndItsPanel)
{
    BuiltRoom b;
    Game::UIManager::GetInstance()->HideLoading(true);
    BuiltRoom::Click(b.room->seats[5]->sitButton.Get());
    EXPECT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown()) << "the free seat is asked for";
    Game::UIManager::GetInstance()->HideLoading(true);

    // Seated at seat 5 (the server's answer), the countdown opens the panel; the chip buttons
    // stack their chips on the own pile.
    room3testing::Room3Table::Reset();
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse("{\"_cmd\":\"PlayerSeated\",\"seatNumber\":6,\"amount\":1000,\"playerName\":\"ann\"}");
    b.room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    ASSERT_EQ(b.room->ownSeat, 5);
    b.room->betPanel->Open();
    api::Transform* box = b.room->betPanel->panelRoot->get_transform().Get();
    for (int32_t value : Game::kRoom3ChipValues)
        BuiltRoom::Click(box->Find(scriptapitest::Text(("ChipButton" + std::to_string(value)).c_str()).Get())->get_gameObject().Get());
    EXPECT_EQ(b.room->betPanel->mainAmount, 6000.0);
    EXPECT_EQ(b.room->betPanel->mainPiles[5]->get_transform()->get_childCount(), 2);
    EXPECT_TRUE(b.room->betPanel->mainAreaMarker->get_activeSelf());
    EXPECT_FALSE(b.room->betPanel->sideAreaMarker->get_activeSelf());
}

// What a part of the screen draws: the texts it shows that say something and the pictures it
// shows, every part under it that is shown (hidden parts and everything under them draw nothing).
struct Drawn
{
    std::vector<std::string> texts;
    size_t pictures = 0;
};

void AddDrawnUnder(api::Transform* node, Drawn& drawn)
{
    if (!node->get_gameObject()->get_activeSelf())
        return;
    if (ScriptRef<ui::Text> text = node->get_gameObject()->GetComponent<ui::Text>(); text && text->get_enabled())
        if (std::string shown = scriptapitest::Utf8(text->get_text()); !shown.empty())
            drawn.texts.push_back(shown);
    if (ScriptRef<ui::Image> image = node->get_gameObject()->GetComponent<ui::Image>(); image && image->get_enabled())
        ++drawn.pictures;
    for (int32_t c = 0; c < node->get_childCount(); ++c)
        AddDrawnUnder(node->GetChild(c).Get(), drawn);
}

Drawn DrawnUnder(api::GameObject* node)
{
    Drawn drawn;
    AddDrawnUnder(node->get_transform().Get(), drawn);
    return drawn;
}

// A seat place nobody can take invites nobody: the upper side seats (1 and 2), which the room gives
// no chip spot and the table offers to nobody, draw nothing while free, as the room opens, once
// the player has left his seat and after a round's end (both reset every seat nobody holds);
// every seat a player can take invites him to sit while he holds none.
TEST(Room3Scene, OnlyTheSeatsAPlayerCanTakeInviteHimToSit)
{
    BuiltRoom b;
    room3testing::Room3Table::Reset();
    struct Place
    {
        int32_t seat;
        bool canBeTaken;
    };
    const Place places[] = { { 0, true }, { 1, false }, { 2, false }, { 4, true }, { 5, true }, { 6, true }, { 7, true } };
    std::vector<SeatMoment> moments = SeatAndLeave();
    moments.push_back({ "after the round's end", "{\"_cmd\":\"RoundOver\"}", false });
    for (const SeatMoment& moment : moments)
    {
        SCOPED_TRACE(moment.name);
        if (!moment.reply.empty())
            b.Send(moment.reply);
        b.scope.Frames(10, 0.02);
        for (const Place& place : places)
        {
            SCOPED_TRACE("seat " + std::to_string(place.seat));
            const Drawn drawn = DrawnUnder(b.room->seats[size_t(place.seat)]->get_gameObject().Get());
            if (place.canBeTaken && !moment.seated)
            {
                const Drawn invitation = DrawnUnder(b.room->seats[size_t(place.seat)]->sitButton.Get());
                EXPECT_EQ(invitation.texts.size(), 1u) << "a free seat a player can take invites him";
                EXPECT_GT(invitation.pictures, 0u);
            }
            else if (!place.canBeTaken)
            {
                EXPECT_TRUE(drawn.texts.empty()) << "the place shows \"" << (drawn.texts.empty() ? std::string() : drawn.texts[0]) << "\"";
                EXPECT_EQ(drawn.pictures, 0u);
            }
        }
    }
}

// The house's plate at the top of the table as a round's replies move the table: it stands from
// the room's opening with the dealer's name, takes its bank from the server's seat reply (the
// house is seated at the dealer's seat as the bots are) and from the round's balances, and keeps
// both through the payouts, the round's end (which empties every seat nobody holds), the next
// round's opening and the player's leave (which resets every seat no other player holds); its
// round's cards and its won badge go with the round's end, and nobody is invited to sit in its
// place. Unseated, the house lost its plate, its name and its bank with the round's end.
TEST(Room3Scene, TheHousesPlateStandsWithItsNameAndBankThroughTheRoundsEndAndTheLeave)
{
    BuiltRoom b;
    room3testing::Room3Table::Reset();
    Game::SeatView& house = *b.room->seats[size_t(Game::RoomController3::DealerSeat)].Get();
    struct Moment
    {
        const char* name;
        std::vector<std::string> replies;
        std::string bank; // the figure the plate shows, empty: none yet
    };
    const std::string balances =
        "{\"_cmd\":\"Balances\",\"balance0\":\"0\",\"balance1\":\"0\",\"balance2\":\"0\",\"balance3\":\"1000000\",\"balance4\":\"0\",\"balance5\":\"9000\","
        "\"balance6\":\"0\",\"balance7\":\"0\"}";
    const Moment moments[] = {
        { "as the room opens", {}, "" },
        { "the house seated with the bots", { "{\"_cmd\":\"PlayerSeated\",\"seatNumber\":4,\"amount\":1000000,\"playerName\":\"Dealer\"}" }, "1,000,000" },
        { "seated, the balances told", { "{\"_cmd\":\"PlayerSeated\",\"seatNumber\":6,\"amount\":10000,\"playerName\":\"ann\"}", balances }, "1,000,000" },
        { "the round dealt",
          { "{\"_cmd\":\"PlayerBet\",\"seatNumber\":6,\"mainBets\":[0,0,0,0,0,1000,0,0],\"sideBets\":[0,0,0,0,0,0,0,0]}",
            "{\"_cmd\":\"CardDealt\",\"faceUp\":true,\"nextSeatNumber\":4,\"seatNumber\":4,\"dealValue\":10,\"cardCode1\":9}" },
          "1,000,000" },
        { "the round paid",
          { "{\"_cmd\":\"SeatCollected\",\"seatNumber\":6,\"amount\":1000}",
            "{\"_cmd\":\"Balances\",\"balance0\":\"0\",\"balance1\":\"0\",\"balance2\":\"0\",\"balance3\":\"1001000\",\"balance4\":\"0\",\"balance5\":\"9000\","
            "\"balance6\":\"0\",\"balance7\":\"0\"}" },
          "1,001,000" },
        { "after the round's end", { "{\"_cmd\":\"RoundOver\"}" }, "1,001,000" },
        { "the next round open", { "{\"_cmd\":\"NewRound\",\"entries\":[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}", "{\"_cmd\":\"BetCountdown\",\"value\":10}" }, "1,001,000" },
        { "after leaving", { "{\"_cmd\":\"PlayerLeftSeat\",\"seatNumber\":6}" }, "1,001,000" },
    };
    for (const Moment& moment : moments)
    {
        SCOPED_TRACE(moment.name);
        for (const std::string& reply : moment.replies)
            b.Send(reply);
        // Past the payout popups' time and the round's end's frame, on the driven clock.
        b.scope.Frames(200, 0.02);
        EXPECT_TRUE(house.occupiedMarker->get_activeInHierarchy()) << "the house's plate";
        EXPECT_EQ(room3testing::Room3Table::Shown(house.nameLabel), "Dealer");
        EXPECT_EQ(room3testing::Room3Table::Shown(house.amountLabel), moment.bank);
        EXPECT_TRUE(DrawnUnder(house.sitButton.Get()).texts.empty()) << "an invitation to sit in the house's place";
        EXPECT_EQ(DrawnUnder(house.sitButton.Get()).pictures, 0u);
    }
    // The round's end took the house's cards away with every seat's.
    EXPECT_EQ(house.cardRowA->get_transform()->get_childCount(), 0);
    EXPECT_FALSE(house.resultObject->get_activeSelf());
}

// With every seat a player can take taken, each with a main and a side bet, every seat's bet
// stacks lie clear of every plate (the bottom seat's side stack touched the lower right seat's
// plate) and of one another.
TEST(Room3Scene, EverySeatsBetStacksLieClearOfEveryPlateAtAFullTable)
{
    BuiltRoom b;
    room3testing::Room3Table::Reset();
    const int32_t players[] = { 0, 4, 5, 6, 7 };
    for (int32_t i : players)
        b.Send("{\"_cmd\":\"PlayerSeated\",\"seatNumber\":" + std::to_string(i + 1) + ",\"amount\":5000,\"playerName\":\"p" + std::to_string(i) + "\"}");
    for (int32_t i : players)
    {
        std::string main = "[", side = "[";
        for (int32_t j = 0; j < Game::kRoom3SeatCount; ++j)
        {
            main += std::string(j ? "," : "") + (j == i ? "1000" : "0");
            side += std::string(j ? "," : "") + (j == i ? "500" : "0");
        }
        b.Send("{\"_cmd\":\"PlayerBet\",\"seatNumber\":" + std::to_string(i + 1) + ",\"mainBets\":" + main + "],\"sideBets\":" + side + "]}");
    }
    b.scope.Frame(0.02);
    std::vector<std::pair<std::string, tabletest::Box>> plates, stacks;
    for (const ScriptRef<Game::SeatView>& seat : b.room->seats)
    {
        const std::string name = "seat " + std::to_string(seat->seatIndex);
        if (seat->occupiedMarker->get_activeSelf())
            plates.emplace_back(name + "'s plate", tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()));
        for (const auto& [part, stack] : { std::pair{ "'s bet stack", seat->betLabel.Get() }, std::pair{ "'s side stack", seat->extraNode2.Get() } })
            if (stack->get_activeSelf())
                stacks.emplace_back(name + part, tabletest::WorldBox(stack->get_transform().Get()));
    }
    ASSERT_EQ(plates.size(), std::size(players) + 1) << "the players' and the dealer's";
    ASSERT_EQ(stacks.size(), 2 * std::size(players)) << "every seat's bet and side stacks";
    for (size_t s = 0; s < stacks.size(); ++s)
    {
        SCOPED_TRACE(stacks[s].first);
        for (const auto& [name, plate] : plates)
            EXPECT_TRUE(tabletest::Apart(stacks[s].second, plate)) << name;
        for (size_t o = s + 1; o < stacks.size(); ++o)
            EXPECT_TRUE(tabletest::Apart(stacks[s].second, stacks[o].second)) << stacks[o].first;
    }
}

// The own seat's side pile takes the next chips once tapped, its figure under it telling what it
// holds (captioned, from the start: a bare pile told nothing); the bet sent carries both parts;
// the panel's close button puts the panel, its piles and the figure away.
TEST(Room3Scene, TheSidePileTakesTheSideBetAndTheCloseButtonPutsThePanelAway)
{
    BuiltRoom b;
    std::shared_ptr<Game::IndexedCollectionBase> texts = Game::Localization::CurrentTable;
    auto table = std::make_shared<Game::LocalizationTable>();
    table->LoadText(std::string("key,a,b,c,d,e,f,g,h\n") + Game::Room3Literals::kSideFigureKey + ",Pair bet {0}\n");
    Game::Localization::CurrentTable = table;
    Game::Localization::CurrentLanguage = 0;
    room3testing::Room3Table::Reset();
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse("{\"_cmd\":\"PlayerSeated\",\"seatNumber\":6,\"amount\":10000,\"playerName\":\"ann\"}");
    b.room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    ASSERT_EQ(b.room->ownSeat, 5);
    Game::RoomBetPanel* panel = b.room->betPanel.Get();
    panel->Open();
    api::Transform* box = panel->panelRoot->get_transform().Get();
    ASSERT_TRUE(IsAlive(panel->sidePiles[5].Get()));
    EXPECT_TRUE(panel->sidePiles[5]->get_activeInHierarchy()) << "the own side pile shows with the panel";
    EXPECT_FALSE(panel->sidePiles[4]->get_activeSelf()) << "another seat's does not";
    const auto figure = [panel] { return room3testing::Room3Table::Shown(panel->sideFigures[5]); };
    EXPECT_TRUE(panel->sideFigures[5]->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(figure(), "Pair bet 0");
    const auto chip = [box](int32_t value) {
        BuiltRoom::Click(box->Find(scriptapitest::Text(("ChipButton" + std::to_string(value)).c_str()).Get())->get_gameObject().Get());
    };
    chip(1000);
    BuiltRoom::Click(panel->sidePiles[5].Get());
    EXPECT_TRUE(panel->sideAreaMarker->get_activeSelf());
    EXPECT_FALSE(panel->mainAreaMarker->get_activeSelf());
    chip(1000);
    EXPECT_EQ(panel->mainAmount, 1000.0);
    EXPECT_EQ(panel->sideAmount, 1000.0);
    EXPECT_EQ(panel->sidePiles[5]->get_transform()->get_childCount(), 1);
    EXPECT_EQ(figure(), "Pair bet 1,000");
    EXPECT_EQ(room3testing::Room3Table::Shown(panel->totalText), "2,000");
    // Another seat's side pile chooses nothing.
    BuiltRoom::Click(panel->sidePiles[4].Get());
    EXPECT_TRUE(panel->sideAreaMarker->get_activeSelf());

    api::Transform* close = box->Find(scriptapitest::Text("Close").Get()).Get();
    ASSERT_NE(close, nullptr) << "the panel has a close button";
    BuiltRoom::Click(close->get_gameObject().Get());
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(panel->sidePiles[5]->get_activeSelf());
    EXPECT_FALSE(panel->sideFigures[5]->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
    Game::Localization::CurrentTable = texts;
}
// The server's confirmed bet writes its amounts on the seat's two stacks, whose texts the scene
// holds where the room writes them; the command runs to its end without an error line.
// The side stack says which bet it holds: its caption ("Pair") and its figure side by side within
// its plate (beside the main stack, a second bare figure told nothing of what it was).
TEST(Room3Scene, AConfirmedBetShowsItsAmountsOnTheSeatsStacks)
{
    std::shared_ptr<Game::IndexedCollectionBase> texts = Game::Localization::CurrentTable;
    auto table = std::make_shared<Game::LocalizationTable>();
    table->LoadText(std::string("key,a,b,c,d,e,f,g,h\nroom3_side_stack,Pair\n"));
    Game::Localization::CurrentTable = table;
    Game::Localization::CurrentLanguage = 0;
    {
        BuiltRoom b;
        room3testing::Room3Table::Reset();
        b.Send("{\"_cmd\":\"PlayerSeated\",\"seatNumber\":1,\"amount\":1000,\"playerName\":\"ann\"}");
        ASSERT_EQ(b.room->ownSeat, 0);
        LogCapture logs;
        b.Send("{\"_cmd\":\"PlayerBet\",\"seatNumber\":1,\"mainBets\":[1000,0,0,0,0,0,0,0],\"sideBets\":[200,0,0,0,0,0,0,0]}");
        b.scope.Frame(0.02);
        EXPECT_EQ(Errors(logs), 0u);
        Game::SeatView* seat = b.room->seats[0].Get();
        EXPECT_TRUE(seat->betLabel->get_activeSelf());
        EXPECT_EQ(room3testing::Room3Table::StackText(seat->betLabel), "1,000");
        EXPECT_TRUE(seat->extraNode2->get_activeSelf());
        EXPECT_EQ(room3testing::Room3Table::StackText(seat->extraNode2), "200");
        EXPECT_EQ(DrawnUnder(seat->betLabel.Get()).texts, std::vector<std::string>{ "1,000" }) << "the main stack shows its figure alone";
        const Drawn side = DrawnUnder(seat->extraNode2.Get());
        ASSERT_EQ(side.texts.size(), 2u) << "the side stack shows a caption beside its figure";
        EXPECT_EQ(std::set<std::string>(side.texts.begin(), side.texts.end()), (std::set<std::string>{ "Pair", "200" }));
        // Side by side within the plate.
        std::vector<tabletest::Box> boxes;
        api::Transform* plate = seat->extraNode2->get_transform().Get();
        for (ScriptRef<ui::Text> text : { plate->GetChild(0)->GetChild(0)->get_gameObject()->GetComponent<ui::Text>(),
                                          plate->Find(scriptapitest::Text("Caption").Get())->get_gameObject()->GetComponent<ui::Text>() })
        {
            boxes.push_back(tabletest::WorldBox(text->get_transform().Get()));
            EXPECT_TRUE(tabletest::Inside(boxes.back(), tabletest::WorldBox(plate)));
        }
        EXPECT_TRUE(tabletest::Apart(boxes[0], boxes[1])) << "the figure and the caption";
    }
    Game::Localization::CurrentTable = texts;
}

// The seated player types a line in the chat and taps its send button: the line goes to the room
// and the room's echo shows it in the bubble over his seat.
TEST(Room3Scene, AChatLineSentFromTheChatsButtonShowsOverTheSendersSeat)
{
    BuiltRoom b(true);
    ASSERT_TRUE(b.lobby->server);
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse("{\"_cmd\":\"PlayerSeated\",\"seatNumber\":3,\"amount\":1000,\"playerName\":\"ann\"}");
    b.room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    ASSERT_EQ(b.room->ownSeat, 2);
    api::Transform* panel = b.root->get_transform()->Find(scriptapitest::Text("ChatPanel").Get()).Get();
    ASSERT_TRUE(IsAlive(panel));
    EXPECT_TRUE(panel->get_gameObject()->get_activeInHierarchy()) << "the chat is on the screen";
    b.room->quickChatInput->set_text(scriptapitest::Text("good luck").Get());
    api::Transform* send = panel->Find(scriptapitest::Text("Send").Get()).Get();
    ASSERT_TRUE(IsAlive(send));
    BuiltRoom::Click(send->get_gameObject().Get());
    EXPECT_EQ(scriptapitest::Utf8(b.room->quickChatInput->get_text()), "") << "the field is emptied once sent";
    Game::SeatView* seat = b.room->seats[2].Get();
    EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return scriptapitest::Utf8(seat->chatText->get_text()) == "good luck"; }));
    EXPECT_TRUE(seat->chatText->get_gameObject()->get_activeInHierarchy());
}

// The platform the room reads, put back to the engine's however the test ends.
struct PlatformOverride
{
    explicit PlatformOverride(int32_t platform) { Game::SetRunningPlatformForTests(platform); }
    ~PlatformOverride() { Game::SetRunningPlatformForTests(-1); }
    PlatformOverride(const PlatformOverride&) = delete;
    PlatformOverride& operator=(const PlatformOverride&) = delete;
};

// The room chat lines the served lobby's server received with exactly that text.
size_t Received(gametest::ServedLobby& lobby, const std::string& text)
{
    namespace B = LegacyLiterals::Body;
    const std::string body = std::string(B::kTextOpen) + text + B::kTextClose;
    const std::vector<std::string> messages = lobby.server->LegacyRecord().messages;
    return size_t(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(body) != std::string::npos; }));
}

// On a key-driven device the screen's own buttons run by their names: a letter with a free
// seat's button selected asks for that seat, and with the sound button selected flips the sound.
TEST(Room3Scene, KeysRunTheSelectedSeatAndSoundButtonsByTheirNames)
{
    BuiltRoom b;
    ScriptRef<api::EventSystems::EventSystem> events = b.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
    b.scope.Frame(0.02);
    Game::GlobalSettings::inputFlag = true; // the scope puts it back
    const auto press = [&b](int32_t key) {
        b.keys.input.SetKeyState(key, true);
        b.scope.Frame(0.02);
        b.keys.input.SetKeyState(key, false);
        b.scope.Frame(0.02);
    };
    Game::UIManager::GetInstance()->HideLoading(true);
    events->SetSelectedGameObject(b.room->seats[5]->sitButton.Get());
    press(97);
    EXPECT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown()) << "the selected free seat is asked for";
    Game::UIManager::GetInstance()->HideLoading(true);

    api::Transform* sound = b.root->get_transform()->Find(scriptapitest::Text(Game::Room1Literals::kButtonNames[1]).Get()).Get();
    ASSERT_TRUE(IsAlive(sound)) << "the sound button bears its routed name";
    b.room->effectsOn = true;
    events->SetSelectedGameObject(sound->get_gameObject().Get());
    press(97);
    EXPECT_FALSE(b.room->effectsOn);
    EXPECT_TRUE(b.room->soundOffIcon->get_activeSelf()) << "the button shows the sound off";
    EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown()) << "the sound button takes no seat";

    // The idle stop runs nothing; the profile button writes the own line's name again from the
    // registry, without an error.
    b.room->playerNameText->set_text(scriptapitest::Text("ann").Get());
    for (const std::string& path :
         { std::string("MenuButton/") + Game::Room1Literals::kButtonNames[2], std::string("Own/") + Game::Room1Literals::kButtonNames[3] })
    {
        SCOPED_TRACE(path);
        api::Transform* button = b.root->get_transform()->Find(scriptapitest::Text(path.c_str()).Get()).Get();
        ASSERT_TRUE(IsAlive(button)) << "the screen has the routed button";
        LogCapture logs;
        events->SetSelectedGameObject(button->get_gameObject().Get());
        press(97);
        EXPECT_EQ(Errors(logs), 0u);
        EXPECT_FALSE(b.room->effectsOn) << "the sound stays off";
        EXPECT_FALSE(Game::UIManager::GetInstance()->IsLoadingShown());
        EXPECT_EQ(scriptapitest::Utf8(b.room->playerNameText->get_text()), "ann");
    }
}

// On the desktop platforms the chat button beside the chat line opens the desktop's field, which
// takes the keyboard; Return sends its line to the room, empties it and keeps it selected. The
// button closes it again. Off the desktop the button is not shown.
TEST(Room3Scene, TheDesktopChatFieldSendsItsLineOnReturn)
{
    for (const int32_t platform : { 2, 0, 8 })
    {
        SCOPED_TRACE(platform);
        PlatformOverride running(platform);
        BuiltRoom b(true);
        ASSERT_TRUE(b.lobby->server);
        ScriptRef<api::EventSystems::EventSystem> events = b.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
        b.scope.Frame(0.02);
        api::Transform* panel = b.root->get_transform()->Find(scriptapitest::Text("ChatPanel").Get()).Get();
        ASSERT_TRUE(IsAlive(panel));
        api::Transform* button = panel->Find(scriptapitest::Text("DesktopChatButton").Get()).Get();
        ASSERT_TRUE(IsAlive(button));
        ui::InputField* field = b.room->chatInput.Get();
        ASSERT_TRUE(IsAlive(field));
        EXPECT_FALSE(field->get_gameObject()->get_activeSelf()) << "the desktop's field waits hidden";
        if (platform == 8)
        {
            EXPECT_FALSE(button->get_gameObject()->get_activeSelf()) << "the chat button only on the desktop platforms";
            continue;
        }
        EXPECT_TRUE(button->get_gameObject()->get_activeInHierarchy());
        BuiltRoom::Click(button->get_gameObject().Get());
        ASSERT_TRUE(field->get_gameObject()->get_activeInHierarchy()) << "the chat button opens the desktop's field";
        EXPECT_EQ(events->get_currentSelectedGameObject().Get(), field->get_gameObject().Get());
        const std::string line = "hello on platform " + std::to_string(platform);
        field->set_text(scriptapitest::Text(line.c_str()).Get());
        b.keys.input.SetKeyState(13, true);
        b.scope.Frame(0.02);
        b.keys.input.SetKeyState(13, false);
        b.scope.Frame(0.02);
        EXPECT_EQ(scriptapitest::Utf8(field->get_text()), "") << "the field is emptied once sent";
        EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return Received(*b.lobby, line) == 1; })) << "the server has the line";
        BuiltRoom::Click(button->get_gameObject().Get());
        EXPECT_FALSE(field->get_gameObject()->get_activeSelf()) << "the chat button closes it again";
    }
}

// The room's class-wide text sender, found by its name and one text parameter, sends a line to
// the room except on the Windows player.
TEST(Room3Scene, TheTextSubmitBindingSendsTheTextExceptOnTheWindowsPlayer)
{
    BuiltRoom b(true);
    ASSERT_TRUE(b.lobby->server);
    ScriptMethod* send = api::FindOwnMethod(b.room->m_Class, "SendChatText", 1);
    ASSERT_NE(send, nullptr);
    EXPECT_NE(send->flags & kScriptMethodStatic, 0u) << "the binding needs no room";
    for (const auto& [platform, text, sent] : { std::tuple{ 8, "from the phone", true }, std::tuple{ 2, "from windows", false } })
    {
        SCOPED_TRACE(text);
        PlatformOverride running(platform);
        ScriptRef<ScriptString> value = ScriptStringNew(text);
        void* args[] = { value.Get() };
        ScriptRef<ScriptException> failure;
        ScriptRuntimeInvoke(send, nullptr, args, &failure);
        EXPECT_FALSE(failure);
        // A marker line after it: once the server has the marker, it has all it will get.
        const std::string marker = std::string("after ") + text;
        ScriptRef<ScriptString> after = ScriptStringNew(marker.c_str());
        Game::SetRunningPlatformForTests(8);
        void* markerArgs[] = { after.Get() };
        ScriptRuntimeInvoke(send, nullptr, markerArgs, &failure);
        ASSERT_TRUE(gametest::FramesUntil(b.scope, [&] { return Received(*b.lobby, marker) == 1; }));
        EXPECT_EQ(Received(*b.lobby, text), sent ? 1u : 0u);
    }
}

// The seat refreshes the screen's events reach by name: a seat's stakes count to their amounts,
// and the other players' names come back truncated.
TEST(Room3Scene, TheSeatRefreshesRunByTheirNames)
{
    BuiltRoom b;
    room3testing::Room3Table::Reset();
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse("{\"_cmd\":\"PlayerSeated\",\"seatNumber\":5,\"amount\":1000,\"playerName\":\"bob-the-builder\"}");
    b.room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    ScriptMethod* bets = api::FindOwnMethod(b.room->m_Class, "UpdateSeatBets", 3);
    ASSERT_NE(bets, nullptr);
    int32_t seat = 4;
    double main = 2500.0, stake = 700.0;
    void* args[] = { &seat, &main, &stake };
    ScriptRef<ScriptException> failure;
    ScriptRuntimeInvoke(bets, b.room, args, &failure);
    EXPECT_FALSE(failure);
    EXPECT_TRUE(gametest::FramesUntil(b.scope, [&] { return room3testing::Room3Table::StackText(b.room->seats[4]->betLabel) == "2,500"; }));
    EXPECT_TRUE(b.room->seats[4]->betLabel->get_activeSelf());

    ScriptMethod* names = api::FindOwnMethod(b.room->m_Class, "RefreshSeatNames", 0);
    ASSERT_NE(names, nullptr);
    b.room->seats[4]->nameLabel->set_text(scriptapitest::Text("shown").Get());
    ScriptRuntimeInvoke(names, b.room, nullptr, &failure);
    EXPECT_FALSE(failure);
    EXPECT_EQ(room3testing::Room3Table::Shown(b.room->seats[4]->nameLabel), Game::GameUtility::TruncateText("bob-the-builder", 8));
}

// A winning seat's payout popup: its badge and figure show only with a figure, the figure
// captioned beside it; with none (a finished round restored, a collection of nothing) the popup
// stands without a bare badge.
TEST(Room3Scene, APayoutPopupShowsItsBadgeOnlyWithItsCaptionedFigure)
{
    BuiltRoom b;
    Game::SeatView& seat = *b.room->seats[0].Get();
    api::GameObject* figure = seat.payoutText->get_gameObject().Get();
    api::GameObject* badge = figure->get_transform()->get_parent()->get_gameObject().Get();
    EXPECT_EQ(ScriptStringToUtf8(badge->get_name().Get()), Game::kRoom3PayoutBadge);
    ScriptRef<api::Transform> caption = figure->get_transform()->Find(scriptapitest::Text("Caption").Get());
    ASSERT_TRUE(IsAlive(caption.Get())) << "the figure has no caption";
    Game::RoomController3::ShowPayout(seat, std::string());
    EXPECT_TRUE(seat.resultObject->get_activeSelf());
    // The caption lies under the badge, which hides with it.
    EXPECT_EQ(caption->get_parent().Get(), figure->get_transform().Get());
    EXPECT_FALSE(badge->get_activeSelf()) << "a badge without a figure";
    Game::RoomController3::ShowPayout(seat, "2,000");
    EXPECT_TRUE(badge->get_activeSelf());
    EXPECT_TRUE(caption->get_gameObject()->get_activeSelf());
    EXPECT_EQ(room3testing::Room3Table::Shown(seat.payoutText), "2,000");
    Game::RoomController3::ShowPayout(seat, std::string());
    EXPECT_FALSE(badge->get_activeSelf()) << "the last figure's badge stayed";
}

// A payout's chips, thrown from the house's seat to the paid one by value (clones of the
// denomination templates, which no pool spawned), go once they have landed: handed to the seats'
// chip pool they were refused with a warning and stayed on the felt into the next round.
TEST(Room3Scene, APayoutsThrownChipsGoOnceLandedWithNoPoolRefusingThem)
{
    BuiltRoom b;
    room3testing::Room3Table::Reset();
    LogCapture logs;
    auto reply = std::make_shared<LegacyJsonObject>();
    reply->document.Parse("{\"_cmd\":\"SeatPaid\",\"seatNumber\":1,\"amount\":2000}");
    b.room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    api::Transform* stack = b.room->seats[size_t(Game::RoomController3::DealerSeat)]->chipStack->get_transform().Get();
    EXPECT_TRUE(gametest::FramesUntil(b.scope, [stack] { return Game::dealsteps::ActiveChildCount(stack) > 0; })) << "no chip was thrown";
    // The throw lands within a second; two seconds of the driven clock.
    b.scope.Frames(100, 0.02);
    EXPECT_EQ(Game::dealsteps::ActiveChildCount(stack), 0) << "a thrown chip stayed shown where it landed";
    EXPECT_FALSE(logs.Contains("is not an instance of this pool"));
}

// A full table's bets, each with a side bet beside it: every player seat's chips, thrown to its
// main and side spots, come to rest on the felt clear of the pot's plate and figure, the round's
// line, every plate, every dealt card and every other seat's chips. The lower seats' side chips
// landed where the pot stands (the felt's middle has no room for a second row of piles).
TEST(Room3Scene, EverySeatsMainAndSideBetChipsLandClearOfThePotTheRoundAndOneAnother)
{
    BuiltRoom b;
    Game::RoomController3* room = b.room;
    room3testing::Room3Table::Reset();
    b.Send("{\"_cmd\":\"RoundNumber\",\"value\":3}");
    b.Send("{\"_cmd\":\"PotTotal\",\"amountText\":\"10,000\"}");
    std::vector<int32_t> players;
    for (int32_t i = 0; i < Game::kRoom3SeatCount; ++i)
        if (Game::MainBetChipSpot(i).x != 0.0f || Game::MainBetChipSpot(i).y != 0.0f)
            players.push_back(i);
    ASSERT_EQ(players.size(), 5u);
    for (int32_t i : players)
    {
        std::string main = "[", side = "[";
        for (int32_t j = 0; j < Game::kRoom3SeatCount; ++j)
        {
            main += std::string(j ? "," : "") + (j == i ? "1000" : "0");
            side += std::string(j ? "," : "") + (j == i ? "500" : "0");
        }
        b.Send("{\"_cmd\":\"PlayerBet\",\"seatNumber\":" + std::to_string(i + 1) + ",\"mainBets\":" + main + "],\"sideBets\":" + side + "]}");
    }
    // Every seat's four dealt cards, as the dealer lays them.
    for (int32_t i = 0; i < Game::kRoom3SeatCount; ++i)
    {
        api::GameObject* face = Game::dealsteps::FindFace(room->cardFaces.Get(), Game::dealsteps::DealtFaceName(i));
        ASSERT_NE(face, nullptr);
        room->cardDealView->LayAndFly(*room->seats[size_t(i)].Get(), i, face, 0.0f, Game::kRoom3RowFirstCardX, GameLiterals::TableControllers::NameSuffixFirstCard, 0, true);
        for (int32_t card = 1; card < 4; ++card)
            room->cardDealView->DealCard(8 + card, i, 20, true, false);
    }
    // The throws land within a second: two of the driven clock.
    b.scope.Frames(100, 0.02);
    ASSERT_TRUE(room->potPlate->get_activeSelf());
    std::vector<std::pair<std::string, tabletest::Box>> parts = { { "the pot", tabletest::WorldBox(room->potPlate->get_transform().Get()) },
                                                                  { "the pot's figure", tabletest::WorldBox(room->potText->get_transform().Get()) },
                                                                  { "the round's line", tabletest::WorldBox(room->roundText->get_transform().Get()) } };
    for (const ScriptRef<Game::SeatView>& seat : room->seats)
    {
        const std::string name = "seat " + std::to_string(seat->seatIndex);
        parts.emplace_back(name + "'s plate", tabletest::WorldBox(seat->get_transform().Get()));
        if (seat->betLabel->get_activeSelf())
            parts.emplace_back(name + "'s bet stack", tabletest::WorldBox(seat->betLabel->get_transform().Get()));
        if (seat->extraNode2->get_activeSelf())
            parts.emplace_back(name + "'s side stack", tabletest::WorldBox(seat->extraNode2->get_transform().Get()));
        ScriptRef<api::Transform> row = seat->cardRowA->get_transform();
        for (int32_t c = 0; c < row->get_childCount(); ++c)
            parts.emplace_back(name + "'s card " + std::to_string(c + 1), tabletest::WorldBox(row->GetChild(c).Get()));
    }
    std::map<int32_t, std::vector<tabletest::Box>> chips;
    for (int32_t i : players)
    {
        api::Transform* stack = room->seats[size_t(i)]->chipStack->get_transform().Get();
        for (int32_t c = 0; c < stack->get_childCount(); ++c)
            if (stack->GetChild(c)->get_gameObject()->get_activeSelf())
                chips[i].push_back(tabletest::WorldBox(stack->GetChild(c).Get()));
        EXPECT_EQ(chips[i].size(), 4u) << "seat " << i << ": two chips for each bet";
    }
    // The felt's graphic stands beside the table's node (the seats' parent) on the canvas.
    ScriptRef<api::Transform> feltNode = room->seats[0]->get_transform()->get_parent()->get_parent()->Find(scriptapitest::Text("Felt").Get());
    ASSERT_TRUE(IsAlive(feltNode.Get()));
    const tabletest::Box felt = tabletest::WorldBox(feltNode.Get());
    for (int32_t i : players)
        for (const tabletest::Box& chip : chips[i])
        {
            SCOPED_TRACE("seat " + std::to_string(i) + "'s chip at " + std::to_string(chip.left) + "," + std::to_string(chip.bottom));
            EXPECT_TRUE(tabletest::Inside(chip, felt));
            for (const auto& [name, part] : parts)
                EXPECT_TRUE(tabletest::Apart(chip, part)) << name;
            for (int32_t j : players)
            {
                if (j == i)
                    continue;
                for (const tabletest::Box& other : chips[j])
                    EXPECT_TRUE(tabletest::Apart(chip, other)) << "seat " << j << "'s chip";
            }
        }
}

// Every seat's five cards stay on the screen in both window sizes the Player opens (960x720 and
// 1280x720: a canvas 640 and 853 wide, 480 high, from the felt's middle), apart from one another
// and off every seat's bet stacks, the seat's own plate's name and figure, the
// pot and the winner panel, and off the other seats' plates and cards: laid as the dealer lays them (the opening card, then the game's
// fixed spacing), a fifth card of an end seat or the house ran past the screen's edge, and the
// lower middle seats' stacks lay under the bottom seat's cards; laid as the table's restore lays
// them (a narrower spacing from further left), a left end seat's first card was cut at the edge.
struct Room3Window
{
    const char* size;
    float canvasWidth;
    bool restored;
};

class Room3CardRows : public ::testing::TestWithParam<Room3Window>
{
};

TEST_P(Room3CardRows, EverySeatsFiveCardsStayOnTheScreenApartAndClearOfTheStacksAndTexts)
{
    constexpr int32_t kCards = 5;
    constexpr float kCornerShown = 18.0f;
    BuiltRoom b;
    Game::RoomController3* room = b.room;
    for (int32_t i = 0; i < Game::kRoom3SeatCount; ++i)
    {
        if (GetParam().restored)
        {
            for (int32_t card = 0; card < kCards; ++card)
                ASSERT_TRUE(room->PlaceCard(8 + card, i, true));
            continue;
        }
        // The opening card as the opening deal lays it, then four dealt ones.
        api::GameObject* face = Game::dealsteps::FindFace(room->cardFaces.Get(), Game::dealsteps::DealtFaceName(i));
        ASSERT_NE(face, nullptr);
        room->cardDealView->LayAndFly(*room->seats[size_t(i)].Get(), i, face, 0.0f, Game::kRoom3RowFirstCardX, GameLiterals::TableControllers::NameSuffixFirstCard, 0, true);
        for (int32_t card = 1; card < kCards; ++card)
            room->cardDealView->DealCard(8 + card, i, 20, true, false);
    }
    // The rows settle as the frame lays the screen out.
    b.scope.Frame(0.02);
    // Every player's stacks, and the table's middle.
    std::vector<tabletest::Box> kept;
    for (const ScriptRef<Game::SeatView>& seat : room->seats)
        if (seat->seatIndex != Game::RoomController3::DealerSeat)
            for (api::GameObject* stack : { seat->betLabel.Get(), seat->extraNode2.Get() })
                kept.push_back(tabletest::WorldBox(stack->get_transform().Get()));
    kept.push_back(tabletest::WorldBox(room->winnerPanel->get_transform().Get()));
    kept.push_back(tabletest::WorldBox(room->potText->get_transform().Get()));
    const float half = GetParam().canvasWidth / 2.0f;
    const tabletest::Box screen{ -half, -240.0f, half, 240.0f };
    std::vector<std::vector<tabletest::Box>> cards;
    for (const ScriptRef<Game::SeatView>& seat : room->seats)
    {
        ScriptRef<api::Transform> row = seat->cardRowA->get_transform();
        ASSERT_EQ(row->get_childCount(), kCards);
        cards.emplace_back();
        for (int32_t c = 0; c < kCards; ++c)
            cards.back().push_back(tabletest::WorldBox(row->GetChild(c).Get()));
    }
    for (const ScriptRef<Game::SeatView>& seat : room->seats)
    {
        SCOPED_TRACE(seat->seatIndex);
        // Off the room's parts, the seat's own name and figure, and every other seat's
        // plate and cards (a full table's lower seats laid theirs over one another's and over an
        // end seat's plate).
        std::vector<tabletest::Box> own = kept;
        for (api::Transform* part : { seat->nameLabel->get_transform().Get(), seat->amountLabel->get_transform().Get() })
            own.push_back(tabletest::WorldBox(part));
        for (const ScriptRef<Game::SeatView>& other : room->seats)
            if (other->seatIndex != seat->seatIndex)
            {
                own.push_back(tabletest::WorldBox(other->get_transform().Get()));
                for (const tabletest::Box& card : cards[size_t(other->seatIndex)])
                    own.push_back(card);
            }
        const std::vector<tabletest::Box>& row = cards[size_t(seat->seatIndex)];
        for (size_t c = 0; c < row.size(); ++c)
        {
            SCOPED_TRACE(c + 1);
            const tabletest::Box& card = row[c];
            EXPECT_NEAR(card.right - card.left, Game::tablescenekit::kSeatCard[0], 0.01f) << "a card drawn narrower than the others";
            EXPECT_TRUE(tabletest::Inside(card, screen));
            for (const tabletest::Box& other : own)
                EXPECT_TRUE(tabletest::Apart(card, other));
            // Each card leaves the corner of the one before it in view, its rank and suit.
            if (c > 0)
            {
                EXPECT_GE(card.left - row[c - 1].left, kCornerShown);
            }
        }
        // The seat's bust badge, which the card that breaks 21 shows, lies off every seat's cards
        // (the upper right end seat's lay over the house's, the lower side seats' over the end
        // seats').
        const tabletest::Box bust = tabletest::WorldBox(seat->bustAnimator->get_transform().Get());
        EXPECT_TRUE(tabletest::Inside(bust, screen));
        for (const std::vector<tabletest::Box>& other : cards)
            for (const tabletest::Box& card : other)
                EXPECT_TRUE(tabletest::Apart(bust, card)) << "the bust badge";
    }
}

INSTANTIATE_TEST_SUITE_P(Room3Scene, Room3CardRows,
                         ::testing::Values(Room3Window{ "960x720", 640.0f, false }, Room3Window{ "1280x720", 853.33f, false }, Room3Window{ "960x720", 640.0f, true },
                                           Room3Window{ "1280x720", 853.33f, true }),
                         [](const ::testing::TestParamInfo<Room3Window>& info) { return std::string("Window") + info.param.size + (info.param.restored ? "Restored" : "Dealt"); });
} // namespace roomcontroller3scenetests
