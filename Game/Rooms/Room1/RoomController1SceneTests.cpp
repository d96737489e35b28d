// The first room's scene built from the kit, with its room at work over a local game server on
// 127.0.0.1: every seat carries the parts the room reaches, and a tap on a free seat's button
// sits the player there, whose two dealt faces and the dealer's up and face-down cards arrive in
// the hands' rows.
#include "Game/Rooms/Room1/RoomController1Scene.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/BetAmountView.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableControllerB.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Tables/Shared/SeatOffsetTables.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "ScriptApi/Animation/Animator.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/ServedLobby.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/FirstRoomScript.h"
#include "Tools/GameServer/GameServer.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <vector>

namespace room1scenetests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
using gameserver::FirstRoomScript;

// The scene's root built inactive; the faces get pictures of their own (the unit tests have no
// content); the input module's object the start-up looks for.
struct Room1SceneFixture
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root = scope.MakeObject("Room1 Screen");
    RoomController1* room = nullptr;
    std::vector<ScriptRef<api::Sprite>> faces;

    Room1SceneFixture()
    {
        PlayerRegistry::GetInstance()->SetLocalPlayer("ann", "");
        PlayerRegistry::GetInstance()->GetLocalPlayer()->Number = -1;
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        root->SetActive(false);
        room = BuildRoom1Screen(root.Get(), root.Get());
        ScriptRef<api::Transform> library = room->cardFaces->get_transform();
        for (int32_t i = 0; i < library->get_childCount(); ++i)
        {
            faces.push_back(api::NewScriptObject<api::Sprite>());
            library->GetChild(i)->GetComponent<ui::Image>()->set_sprite(faces.back().Get());
        }
    }
    ~Room1SceneFixture()
    {
        GameKits::KillAllTweens();
        for (const char* pool : { TCL::PoolDealtCards, TCL::PoolTableCards, TCL::PoolChipsB })
            if (GameKits::SpawnPool* made = GameKits::PoolRegistry::TryGet(pool))
                GameKits::PoolRegistry::Remove(made);
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->seated = false;
        local->Number = -1;
        UIManager::GetInstance()->HideLoading(true);
    }
    void Reply(const std::string& json)
    {
        auto reply = std::make_shared<LegacyJsonObject>();
        reply->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(reply), LegacyLiterals::kJsonFormat);
    }
    api::Sprite* Face(int32_t code) const
    {
        ScriptRef<api::Transform> face = room->cardFaces->get_transform()->Find(ScriptStringNew(dealsteps::DealtFaceName(code).c_str()).Get());
        return face ? face->GetComponent<ui::Image>()->get_sprite().Get() : nullptr;
    }
    // The sprites of the cards laid in the seat's first hand's row, in order.
    std::vector<api::Sprite*> RowSprites(int32_t seat) const
    {
        std::vector<api::Sprite*> shown;
        ScriptRef<api::Transform> row = room->seats[size_t(seat)]->cardRowA->get_transform();
        for (int32_t i = 0; i < row->get_childCount(); ++i)
            if (ScriptRef<api::GameObject> card = row->GetChild(i)->get_gameObject(); card->get_activeSelf())
                shown.push_back(card->GetComponent<ui::Image>()->get_sprite().Get());
        return shown;
    }
};

// A dealt code shows its own card: the room counts a suit's ranks from the ace (code mod 13 = 0)
// to the king (12), so the first code of a suit is the kit's ace and the thirteenth its king.
TEST(Room1Scene, ADealtCodesFaceIsTheCardTheCodeNames)
{
    Room1SceneFixture f;
    struct Case
    {
        int32_t code;
        int32_t kitSuit;
        int32_t kitRank; // 1 the two ... 13 the ace
    } cases[] = { { 0, 1, 13 }, { 1, 1, 1 }, { 9, 1, 9 }, { 12, 1, 12 }, { 13, 2, 13 }, { 51, 4, 12 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        api::Sprite* shown = f.Face(c.code);
        ASSERT_NE(shown, nullptr);
        // The fixture gives the kit's faces their own sprites in the kit's order (by suit, then
        // rank from the two).
        EXPECT_EQ(shown, f.faces[size_t((c.kitSuit - 1) * 13 + c.kitRank - 1)].Get());
    }
    EXPECT_NE(f.Face(0), f.Face(1)) << "the ace and the two";
}

TEST(Room1Scene, EverySeatCarriesThePartsTheRoomReaches)
{
    Room1SceneFixture f;
    ASSERT_EQ(f.room->seats.size(), size_t(kRoom1SeatCount));
    EXPECT_EQ(f.room->cardFaces->get_transform()->get_childCount(), 53) << "the 52 faces and the face-down one";
    EXPECT_TRUE(f.room->cardFaces->get_transform()->Find(ScriptStringNew(GameLiterals::DealEffects::ChildHiddenCardFace).Get()));
    for (const ScriptRef<SeatView>& seat : f.room->seats)
    {
        SCOPED_TRACE(seat->seatIndex);
        for (api::GameObject* part : { seat->cardRowA.Get(), seat->cardRowB.Get(), seat->labelledMarkers[0].Get(), seat->labelledMarkers[1].Get(),
                                       seat->betLabel.Get(), seat->chipStack.Get(), seat->sitButton.Get(), seat->occupiedMarker.Get(),
                                       seat->resultObject.Get(), seat->turnHighlight.Get() })
            EXPECT_TRUE(IsAlive(part));
        EXPECT_TRUE(IsAlive(seat->nameLabel.Get()));
        EXPECT_TRUE(IsAlive(seat->amountLabel.Get()));
        EXPECT_TRUE(IsAlive(seat->resultText.Get()));
        // The bet's amount is two levels down, the hand values' one.
        EXPECT_TRUE(IsAlive(seat->betLabel->get_transform()->GetChild(0)->GetChild(0)->GetComponent<ui::Text>().Get()));
        for (const auto& value : seat->labelledMarkers)
            EXPECT_TRUE(IsAlive(FirstChildText(value.Get()).Get()));
    }
    for (const ScriptRef<ui::Selectable>* button :
         { &f.room->seatedButton, &f.room->twoCardButtonA, &f.room->twoCardButtonB, &f.room->insuranceButton, &f.room->splitButton })
        EXPECT_TRUE(IsAlive(button->Get()));
    EXPECT_TRUE(IsAlive(FirstChildText(f.room->betTimerText->get_gameObject().Get()).Get()));
    EXPECT_TRUE(f.room->bannerObject->get_transform()->Find(ScriptStringNew(Room1Literals::kBannerTextChild).Get()));
}

TEST(Room1Scene, ATappedFreeSeatIsTakenAndTheServedDealArrivesInTheRows)
{
    Room1SceneFixture f;
    gametest::ServedLobby lobby(f.scope, "ann");
    ASSERT_TRUE(lobby.server);
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);

    f.room->seats[1]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    const int32_t dealer = RoomController1::DealerSeat;
    EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.RowSprites(1).size() == 2 && f.RowSprites(dealer).size() == 2; }));
    const std::vector<gameserver::GameCommandRecord> sits = lobby.Sent("ann", Room1Literals::Requests::kSitDown);
    ASSERT_EQ(sits.size(), 1u);
    EXPECT_EQ(sits[0].params.at(Room1Literals::Requests::kKeySeatNumber), "2");
    EXPECT_TRUE(f.room->seats[1]->occupiedMarker->get_activeSelf());
    EXPECT_FALSE(f.room->seats[1]->sitButton->get_activeSelf());
    EXPECT_EQ(f.RowSprites(1), (std::vector<api::Sprite*>{ f.Face(FirstRoomScript::kOwnCards[0]), f.Face(FirstRoomScript::kOwnCards[1]) }));
    ScriptRef<api::Transform> hidden = f.room->cardFaces->get_transform()->Find(ScriptStringNew(GameLiterals::DealEffects::ChildHiddenCardFace).Get());
    EXPECT_EQ(f.RowSprites(dealer), (std::vector<api::Sprite*>{ hidden->GetComponent<ui::Image>()->get_sprite().Get(), f.Face(FirstRoomScript::kDealerCard) }));
    for (int32_t s : { 0, 2, 4, 5, 6, 7 })
        EXPECT_TRUE(f.RowSprites(s).empty()) << s;
}

// A bet placed at a seat stacks its chips there: the scene has the pools the seats' chips come
// from (without them the chips' move failed on its first step, and a bet never showed its chips).
TEST(Room1Scene, APlacedBetStacksItsChipsAtTheSeat)
{
    Room1SceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    LogCapture logs;
    f.room->PlaceBet(5, 300);
    api::Transform* stack = f.room->seats[4]->chipStack->get_transform().Get();
    const auto failed = [&] {
        for (const CapturedLog& entry : logs.Entries())
            if (entry.type == kLogTypeException)
                return true;
        return false;
    };
    EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return dealsteps::ActiveChildCount(stack) > 0 || failed(); }));
    EXPECT_GT(dealsteps::ActiveChildCount(stack), 0) << "no chips at the seat";
    EXPECT_FALSE(failed()) << (logs.Entries().empty() ? std::string() : logs.Entries().back().message);
    EXPECT_TRUE(f.room->seats[4]->betLabel->get_activeSelf());
}

// A seat's chips go back to the pools that spawned them when the round is cleared: the dealer's
// stack holds the bets' pool's chips beside the five-chip throw's (another pool of the scene),
// and each is taken back by its own, none left shown and nothing refused with a warning.
TEST(Room1Scene, ARoundsResetReturnsEachChipToThePoolThatSpawnedIt)
{
    Room1SceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    SeatView& seat = *f.room->seats[0];
    api::Transform* stack = seat.chipStack->get_transform().Get();
    api::Transform* prefab = seat.chipPrefab->get_transform().Get();
    struct Case
    {
        const char* pool;
        bool landed; // a thrown chip that landed is back in its pool already, under the stack
    } cases[] = { { TCL::PoolTableCards, false }, { TCL::PoolChipsB, false }, { TCL::PoolChipsB, true } };
    std::vector<ScriptRef<api::Transform>> chips;
    for (const Case& c : cases)
    {
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(c.pool);
        chips.push_back(pool->Spawn(prefab, stack));
        chips.back()->get_gameObject()->SetActive(true);
        if (c.landed)
            pool->Despawn(chips.back().Get());
    }
    LogCapture logs;
    RoomController1::ReturnToPool(seat.chipStack.Get(), false);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(std::string(cases[i].pool) + (cases[i].landed ? " landed" : ""));
        EXPECT_TRUE(GameKits::PoolRegistry::Get(cases[i].pool)->IsDespawned(chips[i].Get()));
        EXPECT_FALSE(chips[i]->get_gameObject()->get_activeSelf());
    }
    EXPECT_EQ(dealsteps::ActiveChildCount(stack), 0);
    EXPECT_FALSE(logs.Contains("is not an instance of this pool"));
}

// The room's bet panel in the card room on the older server, with the limits the room's details
// gave (the lobby's entry puts them in the room's settings): the seat opens the bets (the panel
// opens); one over the maximum is refused by the panel (nothing sent), one over the balance by the
// server (the room's error), neither moving a chip; one within them goes out, comes back as the
// seat's bet and the balance after it, and the dealer deals the seat its two cards.
TEST(Room1Scene, ABetWithinTheLimitsGoesOutAndARefusedOneMovesNoChip)
{
    Room1SceneFixture f;
    gametest::ServedCardRoom served(f.scope, "ann", 0);
    ASSERT_TRUE(served.server);
    gameserver::GameServer* server = served.server.get();
    server->SetBalance("ann", 25000);
    gametest::ServedCardRoom::UseServerLimits()->Name = served.room;
    gametest::ActiveSceneNamed scene(GameLiterals::CardRooms::kRooms[0].scene);
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    f.room->seats[1]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    BetAmountView* panel = f.root->GetComponentInChildren<BetAmountView>(true).Get();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return panel->viewRoot->get_activeInHierarchy(); })) << "seated, the bets open";

    auto bets = [&] { return served.Bets("ann"); };
    struct Step
    {
        const char* label;
        int64_t balance; // the server's balance before the bet
        int32_t amount;  // added on the panel
        bool sent;       // the panel lets it go
    } steps[] = {
        { "over the maximum", 24000, 25000, false },
        { "over the balance", 1500, 2000, true },
        { "within the limits", 25000, 1000, true },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.label);
        server->SetBalance("ann", step.balance);
        const size_t before = bets().size();
        panel->Clear();
        panel->AddAmount(step.amount);
        panel->Confirm();
        if (!step.sent)
        {
            f.scope.Frames(10, 0.02);
            EXPECT_EQ(bets().size(), before) << "the panel refused it";
            EXPECT_EQ(server->Balance("ann"), step.balance);
            continue;
        }
        ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return bets().size() == before + 1; }));
        EXPECT_EQ(bets().back().params.at(RoomLiterals::kParamSeatNumber), "2");
        EXPECT_EQ(bets().back().params.at(RoomLiterals::kParamBetAmount), std::to_string(step.amount));
        f.scope.Frames(10, 0.02);
    }
    EXPECT_EQ(bets().size(), 2u);
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return f.RowSprites(1).size() == 2; })) << "dealt";
    EXPECT_TRUE(f.room->seats[1]->betLabel->get_activeSelf());
    // Unless a natural settled the round at once, the table holds the bet.
    const auto rounds = server->FirstRoomRounds(served.room);
    const std::string expected = rounds.empty() ? "24,000" : GameUtility::FormatNumber(double(server->Balance("ann")));
    const auto balanceShown = [&] { return ScriptStringToUtf8(f.room->balanceText->get_text().Get()); };
    EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return balanceShown() == expected; })) << balanceShown();
    NetworkEvents::GetInstance()->Settings.reset();
}

// A seat's bet and insurance chips fly to the seat's point of the first room's offset table (the
// chips land at its x, risen by their stack's height), each seat its own point; the seats the table
// has no point for (and indexes outside it) use the seat's own place.
TEST(Room1Scene, BetAndInsuranceChipsFlyToTheSeatsPointOfTheOffsetTable)
{
    for (int32_t s = -1; s <= 8; ++s)
    {
        SCOPED_TRACE(s);
        const api::Vector3 expected = s < 0 ? api::Vector3(0.0f, 0.0f, 0.0f) : SeatOffsetTableC::GetOffset(uint32_t(s));
        const api::Vector3 target = RoomController1::SeatChipTarget(s);
        EXPECT_EQ(target.x, expected.x);
        EXPECT_EQ(target.y, expected.y);
        EXPECT_EQ(target.z, 0.0f);
    }
    EXPECT_EQ(RoomController1::SeatChipTarget(6).y, 182.0f) << "a seat of the table's own point";
    struct Case
    {
        int32_t seat; // index
        bool insurance;
    };
    for (const Case c : { Case{ 0, false }, Case{ 4, false }, Case{ 5, false }, Case{ 6, false }, Case{ 7, false }, Case{ 1, false }, Case{ 7, true },
                          Case{ 0, true } })
    {
        SCOPED_TRACE(std::to_string(c.seat) + (c.insurance ? " insurance" : " bet"));
        Room1SceneFixture f;
        f.root->SetActive(true);
        f.scope.Frames(2, 0.02);
        if (c.insurance)
            f.room->ShowInsurance(c.seat + 1, 200.0);
        else
            f.room->PlaceBet(c.seat + 1, 300);
        f.scope.Frames(60, 0.02);
        const api::Vector3 target = RoomController1::SeatChipTarget(c.seat);
        SeatView& seat = *f.room->seats[size_t(c.seat)];
        api::Transform* stack = (c.insurance ? seat.insuranceChipContainer : seat.chipStack)->get_transform().Get();
        int32_t landed = 0;
        for (int32_t i = 0; i < stack->get_childCount(); ++i)
        {
            ScriptRef<api::Transform> chip = stack->GetChild(i);
            if (!chip->get_gameObject()->get_activeSelf())
                continue;
            ++landed;
            EXPECT_FLOAT_EQ(chip->get_localPosition().x, target.x);
            EXPECT_GE(chip->get_localPosition().y, target.y);
        }
        EXPECT_GT(landed, 0) << "no chips at the seat";
    }
}

// An insurance reply puts one chip of the seat's looks in the seat's insurance container, apart
// from its bet's chips, landed on the seat's point; the next round's reset takes it and the bet's
// chips off the felt.
TEST(Room1Scene, AnInsuranceReplyPutsOneChipApartFromTheBetUntilTheRoundIsReset)
{
    Room1SceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    const auto reply = [&](const std::string& json) {
        auto data = std::make_shared<LegacyJsonObject>();
        data->document.Parse(json.c_str());
        f.room->OnExtensionResponse(std::any(data), LegacyLiterals::kJsonFormat);
    };
    const auto shownChips = [](api::GameObject* parent) {
        std::vector<ScriptRef<api::Transform>> shown;
        ScriptRef<api::Transform> at = parent->get_transform();
        for (int32_t i = 0; i < at->get_childCount(); ++i)
            if (at->GetChild(i)->get_gameObject()->get_activeSelf())
                shown.push_back(at->GetChild(i));
        return shown;
    };
    const int32_t s = 4;
    SeatView& seat = *f.room->seats[size_t(s)];
    reply("{\"_cmd\":\"InsuranceTaken\",\"seat\":5,\"amounts\":[0,0,0,0,250,0,0,0]}");
    f.scope.Frames(40, 0.02);
    const std::vector<ScriptRef<api::Transform>> insured = shownChips(seat.insuranceChipContainer.Get());
    ASSERT_EQ(insured.size(), 1u) << "one insurance chip";
    const api::Vector3 target = RoomController1::SeatChipTarget(s);
    EXPECT_FLOAT_EQ(insured[0]->get_localPosition().x, target.x);
    EXPECT_FLOAT_EQ(insured[0]->get_localPosition().y, target.y);
    api::Sprite* look = insured[0]->GetComponent<ui::Image>()->get_sprite().Get();
    bool aLookOfTheSeat = false;
    for (int32_t k = 0; k < 3; ++k)
        aLookOfTheSeat = aLookOfTheSeat || seat.chipSprites->get_transform()->GetChild(k)->GetComponent<ui::Image>()->get_sprite().Get() == look;
    EXPECT_TRUE(aLookOfTheSeat) << "the chip takes one of the seat's three chip looks";
    EXPECT_TRUE(shownChips(seat.chipStack.Get()).empty()) << "the insurance is no bet";

    reply("{\"_cmd\":\"BetPlaced\",\"seat\":5,\"amounts\":[0,0,0,0,300,0,0,0]}");
    f.scope.Frames(40, 0.02);
    ASSERT_FALSE(shownChips(seat.chipStack.Get()).empty()) << "the bet's chips";
    reply("{\"_cmd\":\"RoundReset\",\"names\":[\"\",\"\",\"\",\"\",\"bob\",\"\",\"\",\"\"],\"amountTexts\":[\"\",\"\",\"\",\"\",\"900\",\"\",\"\",\"\"]}");
    f.scope.Frames(2, 0.02);
    EXPECT_TRUE(shownChips(seat.insuranceChipContainer.Get()).empty()) << "the reset returns the insurance chip";
    EXPECT_TRUE(shownChips(seat.chipStack.Get()).empty()) << "and the bet's chips";
}

// The bet panel's close button closes the panel (the view hidden, the panel no longer open), as
// the panel opened it; without it a player who opened the panel could only leave by betting.
TEST(Room1Scene, TheBetPanelsCloseButtonClosesIt)
{
    Room1SceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    UIManager* ui = UIManager::GetInstance();
    ui->OpenPanel(Room1Literals::kBetPanel, nullptr);
    f.scope.Frames(30, 0.02);
    ASSERT_TRUE(ui->IsPanelOpen(Room1Literals::kBetPanel));
    BetAmountView* view = f.root->GetComponentInChildren<BetAmountView>(true).Get();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->viewRoot->get_activeSelf());
    ScriptRef<api::Transform> close;
    ScriptRef<ScriptArray> buttons = view->get_gameObject()->GetComponentsInChildren<ui::Button>(true);
    for (size_t i = 0; i < ScriptArrayLength(buttons.Get()); ++i)
        if (ScriptStringToUtf8(buttons->At<ui::Button*>(i)->get_gameObject()->get_name().Get()) == "Close")
            close = buttons->At<ui::Button*>(i)->get_transform();
    ASSERT_TRUE(close) << "the panel has no close button";
    close->GetComponent<ui::Button>()->get_onClick()->Invoke();
    f.scope.Frames(30, 0.02);
    EXPECT_FALSE(ui->IsPanelOpen(Room1Literals::kBetPanel));
    EXPECT_FALSE(view->viewRoot->get_activeSelf());
}

// The bet panel's amount reads under its caption ("Your bet"): a bare "0" on the panel told the
// player nothing. Caption and amount keep inside the window, apart from each other, from the
// chips and from every button (the close button sits in the window's upper corner).
TEST(Room1Scene, TheBetPanelsAmountShowsUnderItsCaptionClearOfTheButtons)
{
    const gametest::LoadedTexts texts("room_bet_panel_caption,Your bet\n");
    Room1SceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    UIManager::GetInstance()->OpenPanel(Room1Literals::kBetPanel, nullptr);
    f.scope.Frames(30, 0.02);
    BetAmountView* view = f.root->GetComponentInChildren<BetAmountView>(true).Get();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->viewRoot->get_activeSelf());
    ScriptRef<api::Transform> window = view->viewRoot->get_transform()->Find(ScriptStringNew("Window").Get());
    ASSERT_TRUE(window);
    ScriptRef<api::Transform> captionNode = window->Find(ScriptStringNew("AmountCaption").Get());
    ASSERT_TRUE(captionNode) << "the amount has no caption";
    ui::Text* caption = captionNode->GetComponent<ui::Text>().Get();
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->get_gameObject()->get_activeInHierarchy());
    EXPECT_EQ(ScriptStringToUtf8(caption->get_text().Get()), "Your bet");
    const tabletest::Box frame = tabletest::WorldBox(window.Get());
    const tabletest::Box word = tabletest::WorldBox(captionNode.Get());
    const tabletest::Box amount = tabletest::WorldBox(view->amountText->get_transform().Get());
    EXPECT_TRUE(tabletest::Inside(word, frame));
    EXPECT_TRUE(tabletest::Inside(amount, frame));
    EXPECT_TRUE(tabletest::Apart(word, amount));
    EXPECT_GT(word.bottom, amount.bottom) << "the caption stands over its figure";
    ScriptRef<ScriptArray> buttons = window->GetComponentsInChildren<ui::Button>(true);
    ASSERT_GT(ScriptArrayLength(buttons.Get()), 0u);
    for (size_t i = 0; i < ScriptArrayLength(buttons.Get()); ++i)
    {
        ui::Button* button = buttons->At<ui::Button*>(i);
        SCOPED_TRACE(ScriptStringToUtf8(button->get_gameObject()->get_name().Get()));
        const tabletest::Box shown = tabletest::WorldBox(button->get_transform().Get());
        EXPECT_TRUE(tabletest::Apart(word, shown));
        EXPECT_TRUE(tabletest::Apart(amount, shown));
    }
}

// The seated player's button stands him up: the tables' seat command (his seat plus one and the
// session key) reaches the server, whose seat-left reply gives the seat back and takes the
// loading overlay down. The button can act only while he holds the seat (before his sit and after
// his stand-up it stands dimmed where it is drawn), clear of every seat's result badge (the lower
// left seat's lay over it).
TEST(Room1Scene, TheSeatedButtonActsOnlyWhileSeatedSendsTheStandUpAndTheSeatIsGivenBack)
{
    namespace X = GameLiterals::TableExits;
    Room1SceneFixture f;
    gametest::ServedCardRoom served(f.scope, "ann", 0);
    ASSERT_TRUE(served.server);
    served.server->SetBalance("ann", 25000);
    gametest::ServedCardRoom::UseServerLimits()->Name = served.room;
    gametest::ActiveSceneNamed scene(GameLiterals::CardRooms::kRooms[0].scene);
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    api::GameObject* button = f.room->seatedButton->get_gameObject().Get();
    EXPECT_TRUE(button->get_activeInHierarchy()) << "no stand-up drawn before the sit";
    EXPECT_FALSE(f.room->seatedButton->get_interactable()) << "a stand-up that acts for a player without a seat";
    f.room->seats[1]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return local->seated && f.room->seatedButton->get_interactable(); })) << "seated";
    EXPECT_TRUE(button->get_activeInHierarchy()) << "no stand-up for the seated player";
    for (int32_t index = 0; index < kRoom1SeatCount; ++index)
    {
        SCOPED_TRACE(index);
        SeatView& seat = *f.room->seats[size_t(index)].Get();
        roomcontroller1::ShowFigureBadge(seat.resultObject.Get(), seat.resultText.Get(), "2,000");
        EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(seat.resultText->get_transform()->get_parent().Get()), tabletest::WorldBox(button->get_transform().Get())));
        seat.resultObject->SetActive(false);
    }

    f.room->seatedButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return !local->seated; })) << "the seat given back";
    const std::vector<gameserver::GameCommandRecord> sent = served.Sent("ann", X::kStandUpCommand);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].params.at(X::kKeySeat), "2");
    EXPECT_EQ(sent[0].params.at(X::kKeySessionKey), SessionManager::GetInstance()->GetSessionKey());
    EXPECT_FALSE(f.room->seats[1]->occupiedMarker->get_activeSelf());
    EXPECT_FALSE(f.room->seatedButton->get_interactable());
    EXPECT_TRUE(button->get_activeInHierarchy()) << "the stand-up left the screen with the seat";
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
}
} // namespace room1scenetests

namespace room1scenetests
{
// The seated player types a line in the chat under the room's lines and taps its send button: the
// line goes to the room and the room's echo shows it over his seat.
TEST(Room1Scene, TheChatLinesSendButtonShowsTheLineOverTheSendersSeat)
{
    Room1SceneFixture f;
    gametest::ServedLobby lobby(f.scope, "ann");
    ASSERT_TRUE(lobby.server);
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    f.room->seats[1]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return local->seated && f.room->localSeat == 1; })) << "seated";

    api::Transform* panel = f.root->get_transform()->Find(ScriptStringNew("ChatPanel").Get()).Get();
    ASSERT_TRUE(IsAlive(panel));
    EXPECT_TRUE(panel->get_gameObject()->get_activeInHierarchy()) << "the chat is on the screen";
    ASSERT_TRUE(IsAlive(f.room->chatInput.Get()));
    f.room->chatInput->set_text(ScriptStringNew("good luck").Get());
    api::Transform* send = panel->Find(ScriptStringNew("Send").Get()).Get();
    ASSERT_TRUE(IsAlive(send));
    send->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_EQ(gametest::Utf8(f.room->chatInput->get_text()), "") << "the field is emptied once sent";
    SeatView* seat = f.room->seats[1].Get();
    EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return IsAlive(seat->chatText.Get()) && gametest::Utf8(seat->chatText->get_text()) == "good luck"; }));
    EXPECT_FALSE(f.room->chatInputAlt->get_gameObject()->get_activeSelf()) << "the desktop's field waits hidden";
}
} // namespace room1scenetests

namespace room1scenetests
{
// The exit dialog's buttons, routed by name as key navigation presses them, against the first
// room's dealer: its stand-up gives a seated player's seat back, its way back to the lobby also
// takes him to the room's exit scene once the seat is back, and one who holds no seat hears that
// he left the table; each answer lifts the loading overlay the dialog raised.
TEST(Room1Scene, TheExitDialogsCommandsAreAnsweredByTheRoomsDealerAndTheOverlayLifts)
{
    namespace X = GameLiterals::TableExits;
    namespace R1 = Room1Literals;
    struct Case
    {
        const char* button;
        bool seated;
        bool toLobby;
    } cases[] = { { R1::kButtonNames[6], true, false }, { R1::kButtonNames[6], false, false }, { R1::kButtonNames[5], true, true } };
    const gametest::SceneLoadsRecorded sceneLoads;
    const std::vector<std::string>& loaded = gametest::RequestedScenes();
    {
        Room1SceneFixture f;
        gametest::ServedCardRoom served(f.scope, "ann", 0);
        ASSERT_TRUE(served.server);
        served.server->SetBalance("ann", 25000);
        gametest::ServedCardRoom::UseServerLimits()->Name = served.room;
        gametest::ActiveSceneNamed scene(GameLiterals::CardRooms::kRooms[0].scene);
        ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
        if (!events)
            events = f.scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
        f.root->SetActive(true);
        f.scope.Frames(2, 0.02);
        UIManager* ui = UIManager::GetInstance();
        // Only the dealer's answer lifts the overlay here, not its own time-out.
        const gametest::OverlayLiftedByAnswers overlay;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        const auto press = [&](const char* name) {
            ScriptRef<api::Transform> button = f.room->roomDialog->get_transform()->Find(ScriptStringNew(name).Get());
            if (!button)
                button = f.room->roomDialog->get_transform()->Find(ScriptStringNew((std::string("Window/") + name).c_str()).Get());
            ASSERT_TRUE(button) << name;
            events->SetSelectedGameObject(button->get_gameObject().Get(), nullptr);
            f.room->OnButtonClicked();
        };
        size_t sent = 0;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.button) + (c.seated ? " seated" : " watching"));
            gametest::RequestedScenes().clear();
            ui->ClosePopup();
            CardTables::ReturnToLobby = false;
            if (c.seated)
            {
                f.room->seats[1]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
                ASSERT_TRUE(gametest::FramesUntil(f.scope, [&] { return local->seated && f.room->localSeat == 1; })) << "seated";
                ui->HideLoading(true);
            }
            press(R1::kButtonNames[0]);
            press(c.button);
            EXPECT_TRUE(ui->IsLoadingShown());
            EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return served.Sent("ann", X::kTableCommand).size() == sent + 1; })) << "the server got the command";
            ++sent;
            if (c.seated)
            {
                EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return !local->seated && f.room->localSeat == -1; })) << "the dealer gave the seat back";
                EXPECT_FALSE(f.room->seats[1]->occupiedMarker->get_activeSelf());
            }
            else
            {
                EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return ui->IsPopupActive(); }));
                EXPECT_EQ(ui->PopupText(), Localization::Get(R1::kLeftTableKey)) << "the dealer's left-table answer";
            }
            EXPECT_TRUE(gametest::FramesUntil(f.scope, [&] { return !ui->IsLoadingShown(); })) << "the answer lifted the overlay";
            EXPECT_EQ(loaded, c.toLobby ? std::vector<std::string>{ R1::kExitScene } : std::vector<std::string>{});
        }
        CardTables::ReturnToLobby = false;
        NetworkEvents::GetInstance()->Leaving = false;
    }
}

// A split or an insurance the local seat has taken locks its button where it stands: the button
// stays drawn, dimmed by its disabled look, until the turn or the deal decides again.
TEST(Room1Scene, ATakenSplitOrInsuranceLocksItsButtonWhereItIsDrawn)
{
    struct Case
    {
        const char* name;
        ScriptRef<ui::Selectable> RoomController1::*button;
        std::string reply;
    };
    const Case cases[] = {
        { "the split", &RoomController1::splitButton,
          "{\"_cmd\":\"CardDealt\",\"seat\":5,\"turn\":2,\"hand\":1,\"firstValue\":6,\"secondValue\":6,\"firstCards\":[5,52,52,52,52,52,52],"
          "\"secondCards\":[5,7,52,52,52,52,52]}" },
        { "the insurance", &RoomController1::insuranceButton, "{\"_cmd\":\"InsuranceTaken\",\"seat\":5,\"amounts\":[0,0,0,0,500,0,0,0]}" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room1SceneFixture f;
        f.root->SetActive(true);
        f.scope.Frames(2, 0.02);
        f.Reply("{\"_cmd\":\"SeatTaken\",\"seat\":5,\"amount\":5000,\"name\":\"ann\"}");
        ASSERT_TRUE(f.room->DealCardToSeat(5, 4, true, true));
        ASSERT_TRUE(f.room->DealCardToSeat(5, 4, true, true));
        ui::Selectable* button = (f.room->*c.button).Get();
        button->get_gameObject()->SetActive(true);
        button->set_interactable(true);
        f.Reply(c.reply);
        EXPECT_FALSE(button->get_interactable());
        EXPECT_TRUE(button->get_gameObject()->get_activeSelf()) << "the taken button left the bar";
    }
}

// A seat's result popup: its badge and figure show only with a figure, the figure captioned
// beside it ("2,000 won"); a finished round restored shows the popup with no figure and no bare
// badge.
TEST(Room1Scene, AResultPopupShowsItsBadgeOnlyWithItsCaptionedFigure)
{
    Room1SceneFixture f;
    SeatView& seat = *f.room->seats[7].Get();
    api::GameObject* figure = seat.resultText->get_gameObject().Get();
    api::GameObject* badge = figure->get_transform()->get_parent()->get_gameObject().Get();
    EXPECT_EQ(ScriptStringToUtf8(badge->get_name().Get()), kRoom1ResultBadge);
    ScriptRef<api::Transform> caption = figure->get_transform()->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(IsAlive(caption.Get())) << "the figure has no caption";
    roomcontroller1::ShowFigureBadge(seat.resultObject.Get(), seat.resultText.Get(), std::string());
    EXPECT_TRUE(seat.resultObject->get_activeSelf());
    // The caption lies under the badge, which hides with it.
    EXPECT_EQ(caption->get_parent().Get(), figure->get_transform().Get());
    EXPECT_FALSE(badge->get_activeSelf()) << "a badge without a figure";
    roomcontroller1::ShowFigureBadge(seat.resultObject.Get(), seat.resultText.Get(), "2,000");
    EXPECT_TRUE(badge->get_activeSelf());
    EXPECT_TRUE(caption->get_gameObject()->get_activeSelf());
    EXPECT_EQ(ScriptStringToUtf8(seat.resultText->get_text().Get()), "2,000");
}

// A seat's bust and 21 badges stand on its plate in the name's place, which the name gives up
// while one shows and takes back once it goes, and its two hand values on the plate's left end:
// at every seat each keeps off every card of both hands' rows (five each, all on the narrower
// window's screen) and off the plate's figure (over the first row's top edge the word hid the cards it speaks of, beside the plate's
// upper corners the values hid the first and third cards).
TEST(Room1Scene, ABustOr21BadgeStandsInTheNamesPlaceAndTheHandValuesOnThePlateClearOfTheSeatsCards)
{
    Room1SceneFixture f;
    f.root->SetActive(true);
    f.scope.Frames(2, 0.02);
    for (int32_t index = 0; index < kRoom1SeatCount; ++index)
    {
        SCOPED_TRACE(index);
        SeatView& seat = *f.room->seats[size_t(index)].Get();
        seat.occupiedMarker->SetActive(true);
        seat.nameLabel->set_text(ScriptStringNew("ANN").Get());
        // Each row: the opening deal's two cards as it lays them, then three hits.
        for (bool rowA : { true, false })
        {
            for (const char* suffix : { TCL::NameSuffixFirstCard, TCL::NameSuffixSecondCard })
                f.room->cardDealer->LayAndFly(seat, index, f.room->cardFaces->get_transform()->GetChild(0)->get_gameObject().Get(), rowA, 50.0f, 100.0f, suffix, 20);
            for (int32_t card = 0; card < 3; ++card)
                f.room->cardDealer->DealCard(card, index, 20, rowA, false);
        }
        std::vector<tabletest::Box> cards;
        for (api::GameObject* row : { seat.cardRowA.Get(), seat.cardRowB.Get() })
            for (int32_t i = 0; i < row->get_transform()->get_childCount(); ++i)
                cards.push_back(tabletest::WorldBox(row->get_transform()->GetChild(i).Get()));
        ASSERT_EQ(cards.size(), 10u);
        // Every card stays on the narrower window's screen (a canvas 640 wide, 480 high).
        for (const tabletest::Box& card : cards)
            EXPECT_TRUE(tabletest::Inside(card, tabletest::Box{ -320.0f, -240.0f, 320.0f, 240.0f }));
        api::GameObject* name = seat.nameLabel->get_gameObject().Get();
        for (api::Animator* animator : { seat.bustAnimator.Get(), seat.total21Animator.Get() })
        {
            api::GameObject* badge = animator->get_gameObject().Get();
            SCOPED_TRACE(ScriptStringToUtf8(badge->get_name().Get()));
            ASSERT_TRUE(name->get_activeSelf());
            badge->SetActive(true);
            EXPECT_TRUE(name->get_activeSelf()) << "the badge hid who it speaks of";
            const tabletest::Box shown = tabletest::WorldBox(badge->get_transform().Get());
            for (const tabletest::Box& card : cards)
                EXPECT_TRUE(tabletest::Apart(shown, card));
            EXPECT_TRUE(tabletest::Apart(shown, tabletest::WorldBox(name->get_transform().Get())));
            EXPECT_TRUE(tabletest::Apart(shown, tabletest::WorldBox(seat.amountLabel->get_transform().Get())));
            EXPECT_TRUE(tabletest::Apart(shown, tabletest::WorldBox(seat.occupiedMarker->get_transform().Get()))) << "on the plate";
            badge->SetActive(false);
        }
        // The hand values, too, stand on the plate clear of the cards, the name and the figure
        // (beside the plate's upper corners they lay over the first and third cards).
        for (api::GameObject* value : { seat.labelledMarkers[0].Get(), seat.labelledMarkers[1].Get() })
        {
            SCOPED_TRACE(ScriptStringToUtf8(value->get_name().Get()));
            const tabletest::Box shown = tabletest::WorldBox(value->get_transform().Get());
            for (const tabletest::Box& card : cards)
                EXPECT_TRUE(tabletest::Apart(shown, card));
            EXPECT_TRUE(tabletest::Apart(shown, tabletest::WorldBox(name->get_transform().Get())));
            EXPECT_TRUE(tabletest::Apart(shown, tabletest::WorldBox(seat.amountLabel->get_transform().Get())));
            EXPECT_TRUE(tabletest::Inside(shown, tabletest::WorldBox(seat.occupiedMarker->get_transform().Get())));
        }
        // The dealer plays one hand; a player's two values stand apart.
        if (index != RoomController1::DealerSeat)
        {
            EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(seat.labelledMarkers[0]->get_transform().Get()),
                                         tabletest::WorldBox(seat.labelledMarkers[1]->get_transform().Get())));
        }
    }
}
} // namespace room1scenetests

namespace room1scenetests
{
// A seat's two badges at once (a 21 on one hand, the other gone bust) stand apart below the
// plate, the seat's name in view all the while, in either order and whoever hides them (the 21's
// own few seconds, the round's reset). While a badge shows no other text of the seat is laid out
// over it; and the seat's result figure, once settled, takes their place.
TEST(Room1Scene, ASeatsTwoBadgesStandApartBelowItsPlateWithItsNameInView)
{
    enum class Badge { Bust, TwentyOne };
    struct Case
    {
        const char* name;
        Badge first, second; // shown in this order
        Badge goesFirst;
    };
    const Case cases[] = { { "bust, 21; the 21 goes first", Badge::Bust, Badge::TwentyOne, Badge::TwentyOne },
                           { "bust, 21; the bust goes first", Badge::Bust, Badge::TwentyOne, Badge::Bust },
                           { "21, bust; the bust goes first", Badge::TwentyOne, Badge::Bust, Badge::Bust },
                           { "21, bust; the 21 goes first", Badge::TwentyOne, Badge::Bust, Badge::TwentyOne } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room1SceneFixture f;
        f.root->SetActive(true);
        f.scope.Frames(2, 0.02);
        // A player sits there: his plate shows, the free seat's button goes.
        SeatView& seat = *f.room->seats[0].Get();
        seat.occupiedMarker->SetActive(true);
        seat.sitButton->SetActive(false);
        seat.nameLabel->set_text(ScriptStringNew("ANN").Get());
        api::GameObject* name = seat.nameLabel->get_gameObject().Get();
        ASSERT_TRUE(name->get_activeInHierarchy());
        const auto animator = [&](Badge badge) { return badge == Badge::Bust ? seat.bustAnimator.Get() : seat.total21Animator.Get(); };
        const auto badgeObject = [&](Badge badge) { return animator(badge)->get_gameObject().Get(); };
        // The name is laid out whatever shows, and no text but a badge's own lies over a shown
        // badge.
        const auto expectLaidOut = [&](const char* when) {
            SCOPED_TRACE(when);
            EXPECT_TRUE(name->get_activeInHierarchy()) << "a badge hid the name";
            ScriptRef<ScriptArray> texts = seat.GetComponentsInChildren<ui::Text>(false);
            for (Badge badge : { Badge::Bust, Badge::TwentyOne })
            {
                api::GameObject* shown = badgeObject(badge);
                if (!shown->get_activeInHierarchy())
                    continue;
                const tabletest::Box box = tabletest::WorldBox(shown->get_transform().Get());
                for (uint32_t i = 0; i < ScriptArrayLength(texts.Get()); ++i)
                {
                    auto* text = texts->At<ui::Text*>(i);
                    api::Transform* at = text->get_transform().Get();
                    if (tableparts::LabelText(text).empty() || at->IsChildOf(badgeObject(Badge::Bust)->get_transform().Get()) || at->IsChildOf(badgeObject(Badge::TwentyOne)->get_transform().Get()))
                        continue;
                    EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(at), box)) << ScriptStringToUtf8(text->get_gameObject()->get_name().Get()) << " over a badge";
                }
            }
        };
        // The card dealer plays each badge as the hand breaks or makes 21.
        dealsteps::PlayAnimator(animator(c.first));
        expectLaidOut("one badge");
        dealsteps::PlayAnimator(animator(c.second));
        expectLaidOut("both badges");
        // The 21 hides after its few seconds (on the clock the frames drive); the bust stays till
        // the round's reset hides it.
        const auto hide = [&](Badge badge) {
            if (badge == Badge::TwentyOne)
            {
                f.room->StartCoroutine(RoomController1::HideAnimatorAfter(ScriptRef<api::Animator>(animator(badge)), 1.0f));
                f.scope.Frames(15, 0.1);
                ASSERT_FALSE(badgeObject(badge)->get_activeSelf()) << "the 21 stayed";
            }
            else
                badgeObject(badge)->SetActive(false);
        };
        hide(c.goesFirst);
        expectLaidOut("one badge gone");
        hide(c.goesFirst == Badge::Bust ? Badge::TwentyOne : Badge::Bust);
        expectLaidOut("both badges gone");
        EXPECT_TRUE(name->get_activeSelf());
        // Both again, then the settled seat's figure: it shows in their place, they go.
        dealsteps::PlayAnimator(animator(Badge::Bust));
        dealsteps::PlayAnimator(animator(Badge::TwentyOne));
        roomcontroller1::ShowSeatResult(seat, "2,000");
        EXPECT_TRUE(seat.resultObject->get_activeInHierarchy());
        EXPECT_FALSE(badgeObject(Badge::Bust)->get_activeSelf()) << "the bust stayed over the result";
        EXPECT_FALSE(badgeObject(Badge::TwentyOne)->get_activeSelf()) << "the 21 stayed over the result";
    }
}
} // namespace room1scenetests

namespace room1scenetests
{
// Every seat's cards stay clear of every other seat's: each seat dealt the opening two cards and
// then up to four hits in both hands' rows, every laid card lies apart from every card of the
// other seats' rows, keeps its size and stays on the narrower window's screen. The lower seats
// stand closer than their cards reach: a lower seat's third card lay over its right neighbour's
// first.
TEST(Room1Scene, EverySeatsCardsStayClearOfTheOtherSeatsCards)
{
    for (const int32_t hits : { 1, 2, 4 })
    {
        SCOPED_TRACE(std::to_string(hits) + " hits");
        Room1SceneFixture f;
        f.root->SetActive(true);
        f.scope.Frames(2, 0.02);
        api::GameObject* face = f.room->cardFaces->get_transform()->GetChild(0)->get_gameObject().Get();
        for (int32_t index = 0; index < kRoom1SeatCount; ++index)
        {
            SeatView& seat = *f.room->seats[size_t(index)].Get();
            for (bool rowA : { true, false })
            {
                for (const char* suffix : { TCL::NameSuffixFirstCard, TCL::NameSuffixSecondCard })
                    f.room->cardDealer->LayAndFly(seat, index, face, rowA, 50.0f, 100.0f, suffix, 20);
                for (int32_t card = 0; card < hits; ++card)
                    f.room->cardDealer->DealCard(card, index, 20, rowA, false);
            }
        }
        f.scope.Frames(2, 0.02);
        std::vector<std::vector<tabletest::Box>> cards(kRoom1SeatCount);
        for (int32_t index = 0; index < kRoom1SeatCount; ++index)
        {
            SeatView& seat = *f.room->seats[size_t(index)].Get();
            for (api::GameObject* row : { seat.cardRowA.Get(), seat.cardRowB.Get() })
                for (int32_t i = 0; i < row->get_transform()->get_childCount(); ++i)
                    if (ScriptRef<api::Transform> card = row->get_transform()->GetChild(i); card->get_gameObject()->get_activeSelf())
                        cards[size_t(index)].push_back(tabletest::WorldBox(card.Get()));
            ASSERT_EQ(cards[size_t(index)].size(), size_t(2 * (2 + hits))) << "seat " << index;
        }
        for (int32_t index = 0; index < kRoom1SeatCount; ++index)
            for (const tabletest::Box& card : cards[size_t(index)])
            {
                EXPECT_NEAR(card.right - card.left, kRoom1Card[0], 0.01f) << "seat " << index << ": a card changed its size";
                EXPECT_TRUE(tabletest::Inside(card, tabletest::Box{ -320.0f, -240.0f, 320.0f, 240.0f })) << "seat " << index;
                for (int32_t other = index + 1; other < kRoom1SeatCount; ++other)
                    for (const tabletest::Box& theirs : cards[size_t(other)])
                        EXPECT_TRUE(tabletest::Apart(card, theirs)) << "seat " << index << "'s card (" << card.left << ", " << card.bottom << ") over seat "
                                                                    << other << "'s (" << theirs.left << ", " << theirs.bottom << ")";
            }
    }
}
} // namespace room1scenetests
