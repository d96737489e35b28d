// Room controller 1 over the older client: which replies are its commands, what a command does to
// the seats, the turn and the buttons, and that a command addressing a seat or a list entry the
// room does not have ends with one error line after the steps before it.
#include "Game/Rooms/Shared/RoomControllers.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room1/Testing/Room1Table.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Tables/Shared/Testing/HeaderBalanceProbe.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Animation/Animator.h"
#include "Game/Testing/NetworkFrames.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <functional>

namespace roomcontroller1tests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace R1 = Game::Room1Literals;
namespace DE = GameLiterals::DealEffects;
namespace TCL = GameLiterals::TableControllers;
using Game::RoomController1;
using Game::SeatView;

using room1testing::Errors;
using room1testing::Room1Table;

TEST(RoomController1, OnlyItsOwnJsonCommandsReachTheTable)
{
    Room1Table t;
    struct Case
    {
        const char* name;
        std::string json;
        const char* format;
        bool seated;
    };
    const Case cases[] = {
        { "the command", "{\"_cmd\":\"SeatTaken\",\"seat\":5,\"amount\":300,\"name\":\"bob\"}", LegacyLiterals::kJsonFormat, true },
        { "another format", "{\"_cmd\":\"SeatTaken\",\"seat\":5,\"amount\":300,\"name\":\"bob\"}", LegacyLiterals::kXmlFormat, false },
        { "another letter case", "{\"_cmd\":\"seatTaken\",\"seat\":5,\"amount\":300,\"name\":\"bob\"}", LegacyLiterals::kJsonFormat, false },
        { "no command", "{\"seat\":5,\"amount\":300,\"name\":\"bob\"}", LegacyLiterals::kJsonFormat, false },
        { "an unknown command", "{\"_cmd\":\"Unknown\",\"seat\":5}", LegacyLiterals::kJsonFormat, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        t.seats[4]->ResetSeat();
        Game::PlayerRegistry::GetInstance()->GetPlayers().clear();
        LogCapture logs;
        t.Reply(c.json, c.format);
        EXPECT_EQ(t.seats[4]->storedName, c.seated ? "bob" : "");
        EXPECT_EQ(Errors(logs), 0u) << "an ignored reply logs nothing";
        if (c.seated)
        {
            EXPECT_EQ(Room1Table::Shown(t.seats[4]->amountLabel), "300");
            EXPECT_FALSE(t.seats[4]->sitButton->get_activeSelf());
            ASSERT_NE(Game::PlayerRegistry::GetInstance()->FindPlayerByNumber(4), nullptr);
        }
    }
}

TEST(RoomController1, ACommandOutsideTheRoomsSeatsOrListsEndsWithOneError)
{
    Room1Table t;
    struct Case
    {
        const char* name;
        std::string json;
    };
    const Case cases[] = {
        { "a seat past the list", "{\"_cmd\":\"SeatSettled\",\"seat\":9,\"amount\":50}" },
        { "seat 0", "{\"_cmd\":\"ActionShownA\",\"seat\":0}" },
        { "a negative seat", "{\"_cmd\":\"SeatTaken\",\"seat\":-3,\"amount\":5,\"name\":\"x\"}" },
        { "a list shorter than the seat", "{\"_cmd\":\"BetPlaced\",\"seat\":6,\"amounts\":[1,2]}" },
        { "a missing list", "{\"_cmd\":\"BetsOpened\",\"names\":[\"a\"]}" },
        { "an opening deal without the dealer's card", "{\"_cmd\":\"InitialDeal\",\"values\":[1],\"first\":[1],\"second\":[2]}" },
        { "a card list shorter than the hand", "{\"_cmd\":\"CardDealt\",\"seat\":1,\"turn\":1,\"hand\":0,\"firstCards\":[]}" },
        { "a closing without its seat list", "{\"_cmd\":\"ActionsClosed\"}" },
        { "a winner reply without its names", "{\"_cmd\":\"WinnerShown\",\"amounts\":[5]}" },
    };
    ASSERT_TRUE(t.room->DealCardToSeat(3, 0, true, true)); // the next card of seat 1 is entry 1
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        t.Reply(c.json);
        EXPECT_EQ(Errors(logs), 1u);
    }
    {
        LogCapture logs;
        t.room->OnExtensionResponse(std::any(std::string("{}")), LegacyLiterals::kJsonFormat);
        EXPECT_EQ(Errors(logs), 1u) << "JSON-format data that is no JSON object";
    }
    // The steps before the failing one stay: the dealer total is reset before the lists are read.
    t.room->dealerRoundTotal = 70.0;
    LogCapture logs;
    t.Reply("{\"_cmd\":\"BetsOpened\",\"amounts\":[0],\"names\":[\"\"]}");
    EXPECT_EQ(Errors(logs), 1u) << "seat 1's entry is past the lists";
    EXPECT_EQ(t.room->dealerRoundTotal, 0.0);
}

// A reply that fails part way keeps the steps taken before the failing one, in the order the
// command takes them: the dealer's shown card before the values are read, and a split's first
// hand dealt before the second hand's card is read.
TEST(RoomController1, AReplyFailingPartWayKeepsItsEarlierSteps)
{
    Room1Table t;
    {
        LogCapture logs;
        t.Reply("{\"_cmd\":\"InitialDeal\",\"dealerValue\":10,\"turn\":1,\"second\":[6,-1,-1,12,-1,-1,-1,-1]}");
        EXPECT_EQ(Errors(logs), 1u) << "no values";
        EXPECT_EQ(t.room->dealerUpCard, 12) << "the dealer's shown card is set before the values are read";
    }
    {
        LogCapture logs;
        t.Reply("{\"_cmd\":\"CardDealt\",\"seat\":2,\"turn\":2,\"hand\":1,\"secondValue\":0,\"firstCards\":[3,52,52,52,52,52,52]}");
        EXPECT_EQ(Errors(logs), 1u) << "no second-hand cards";
        t.scope.Frames(2, 0.02);
        EXPECT_EQ(t.Cards(1), 1) << "the first hand's card is dealt before the second hand's is read";
    }
}

TEST(RoomController1, ACardForAFullOrEmptyHandOnlyMovesTheTurn)
{
    Room1Table t;
    const std::string cards = "[1,2,3,4,5,6,7]";
    struct Case
    {
        const char* name;
        int32_t cardsBefore;
        int32_t cardsAfter;
    };
    const Case cases[] = {
        { "an empty hand", 0, 0 },
        { "one card", 1, 2 },
        { "six cards", 6, 7 },
        { "seven cards", 7, 7 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Game::RoomController1::ReturnToPool(t.seats[0]->cardRowA.Get(), true);
        for (int32_t i = 0; i < c.cardsBefore; ++i)
            ASSERT_TRUE(t.room->DealCardToSeat(i, 0, true, true));
        ASSERT_EQ(t.Cards(0), c.cardsBefore);
        t.Reply("{\"_cmd\":\"CardDealt\",\"seat\":1,\"turn\":5,\"hand\":0,\"firstValue\":12,\"firstCards\":" + cards + ",\"secondCards\":" + cards +
                "}");
        EXPECT_EQ(t.TurnAt(), 4) << "the turn moves in every case";
        EXPECT_EQ(t.Cards(0) > c.cardsBefore, c.cardsAfter > c.cardsBefore) << "the dealer lays the next card";
    }
}

TEST(RoomController1, DealtCardsAreNamedAndSpacedInTheirHand)
{
    Room1Table t;
    EXPECT_TRUE(t.room->DealCardToSeat(5, 2, true, true));
    EXPECT_TRUE(t.room->DealCardToSeat(6, 2, true, true));
    EXPECT_TRUE(t.room->DealCardToSeat(7, 2, true, true));
    ScriptRef<api::Transform> third = t.seats[2]->cardRowA->get_transform()->Find(ScriptStringNew((std::string(R1::kCardNamePrefix) + "3").c_str()).Get());
    ASSERT_TRUE(third);
    EXPECT_FLOAT_EQ(third->get_localPosition().x, 40.0f);
    EXPECT_FALSE(t.room->DealCardToSeat(52, RoomController1::DealerSeat, false, true)) << "the dealer's face-down card";
    EXPECT_EQ(t.seats[size_t(RoomController1::DealerSeat)]->cardRowA->get_transform()->get_childCount(), 1);
    EXPECT_FALSE(t.room->DealCardToSeat(52, 2, true, true)) << "no face named from rank 0 and suit 4";
    EXPECT_FALSE(t.room->DealCardToSeat(40, 2, true, true)) << "no template: nothing spawned";
    EXPECT_EQ(t.seats[2]->cardRowA->get_transform()->get_childCount(), 3);
}

TEST(RoomController1, PairsPointsAndSeatNumbers)
{
    struct Pair
    {
        std::vector<int32_t> cards;
        bool pair;
    };
    for (const Pair& p : std::vector<Pair>{ { { 12, 25 }, true }, { { 0, 12 }, false }, { { 0, 52 }, true }, { {}, false }, { { 7 }, false } })
        EXPECT_EQ(RoomController1::HasPair(p.cards), p.pair);
    struct Points
    {
        int32_t card;
        int32_t points;
    };
    for (const Points& p : std::vector<Points>{ { 0, 1 }, { 13, 1 }, { 39, 1 }, { 1, 2 }, { 9, 10 }, { 12, 10 }, { 51, 10 } })
    {
        SCOPED_TRACE(p.card);
        EXPECT_EQ(RoomController1::CardPoints(p.card), p.points);
    }
    struct Seat
    {
        int32_t server;
        int32_t local;
    };
    const Seat seats[] = { { 0, RoomController1::SeatTable[0] }, { 1, RoomController1::SeatTable[0] }, { 6, RoomController1::SeatTable[5] },
                           { 7, -1 },   { -1, -1 },  { -5, -1 } };
    for (const Seat& s : seats)
    {
        SCOPED_TRACE(s.server);
        EXPECT_EQ(RoomController1::ToLocalSeat(s.server), s.local);
    }
    EXPECT_EQ(RoomController1::ToServerSeat(RoomController1::SeatTable[2]), 3);
    EXPECT_EQ(RoomController1::ToServerSeat(99), -1);
}

TEST(RoomController1, ServerErrorsShowTheirTexts)
{
    Room1Table t;
    struct Case
    {
        int32_t code;
        std::string text;
    };
    const Case cases[] = {
        { 301, Game::Localization::Get(R1::kErrorKeys[0]) }, { 303, Game::Localization::Get(R1::kErrorKeys[2]) },
        { 304, Game::Localization::Get(R1::kGeneralErrorKey) }, { 305, R1::kError305 }, { 306, R1::kError306 },
        { 0, Game::Localization::Get(R1::kGeneralErrorKey) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Game::UIManager::GetInstance()->messages.clear();
        RoomController1::ShowServerError(c.code);
        ASSERT_EQ(Game::UIManager::GetInstance()->messages.size(), 1u);
        EXPECT_EQ(Game::UIManager::GetInstance()->messages[0], c.text);
    }
}

TEST(RoomController1, ABetTimerOfZeroHidesTheCountdownAndStillOpensTheBetPanel)
{
    Room1Table t;
    t.SeatLocalPlayer(4);
    ASSERT_EQ(t.room->localSeat, 4);
    ASSERT_TRUE(Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->seated);
    struct Case
    {
        int32_t seconds;
        bool shown;
    };
    for (const Case& c : { Case{ 0, false }, Case{ 12, true } })
    {
        SCOPED_TRACE(c.seconds);
        LogCapture logs;
        t.Reply("{\"_cmd\":\"BetTimerStarted\",\"seconds\":" + std::to_string(c.seconds) + "}");
        EXPECT_TRUE(t.room->bettingOpen);
        EXPECT_EQ(t.room->betTimerText->get_gameObject()->get_activeSelf(), c.shown);
        EXPECT_EQ(Room1Table::Shown(t.room->betTimerText), std::to_string(c.seconds));
        EXPECT_EQ(logs.Count(GameLiterals::UIFramework::kManagerNoPanel), 1u) << "the bet panel was asked for";
    }
    t.Reply("{\"_cmd\":\"BetTimerStopped\",\"seconds\":0}");
    EXPECT_FALSE(t.room->bettingOpen);
    EXPECT_FALSE(t.room->betTimerText->get_gameObject()->get_activeSelf());
}

TEST(RoomController1, TheTurnShowsTheLocalPlayersButtonsByItsCards)
{
    Room1Table t;
    t.SeatLocalPlayer(4);
    ASSERT_TRUE(t.room->DealCardToSeat(0, 4, true, true));
    ASSERT_TRUE(t.room->DealCardToSeat(1, 4, true, true));
    t.room->SetTurn(4, nullptr);
    EXPECT_TRUE(t.room->actionPanel->get_activeSelf());
    EXPECT_TRUE(t.room->twoCardButtonA->get_interactable());
    EXPECT_TRUE(t.room->twoCardButtonB->get_interactable());
    ASSERT_TRUE(t.room->DealCardToSeat(2, 4, true, true));
    t.room->SetTurn(4, nullptr);
    EXPECT_TRUE(t.room->twoCardButtonA->get_interactable()) << "hit and stand still serve a third card";
    EXPECT_TRUE(t.room->twoCardButtonB->get_interactable());
    EXPECT_FALSE(t.room->splitButton->get_interactable());
    EXPECT_FALSE(t.room->insuranceButton->get_interactable());

    t.SeatLocalPlayer(RoomController1::DealerSeat);
    t.room->SetTurn(RoomController1::DealerSeat, nullptr);
    EXPECT_FALSE(t.room->actionPanel->get_activeSelf()) << "never at the dealer seat";
}

TEST(RoomController1, TheWinnerBannerFadesAndGoesNearZero)
{
    Room1Table t;
    ScriptRef<ui::Text> text = t.room->bannerObject->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>();
    struct Case
    {
        float value;
        bool shown;
    };
    for (const Case& c : { Case{ 0.06f, true }, Case{ 0.05f, false } })
    {
        SCOPED_TRACE(c.value);
        t.room->bannerObject->SetActive(true);
        t.room->FadeBanner(text.Get(), c.value);
        EXPECT_FLOAT_EQ(text->get_color().a, c.value);
        EXPECT_EQ(t.room->bannerObject->get_activeSelf(), c.shown);
    }
    t.Reply("{\"_cmd\":\"WinnerShown\",\"names\":[\"\",\"bob\"],\"amounts\":[5,250]}");
    EXPECT_EQ(Room1Table::Shown(text), std::string("bob") + R1::kWinnerSeparator + "250");
    EXPECT_TRUE(t.room->bannerObject->get_activeSelf());
    EXPECT_FLOAT_EQ(text->get_color().a, 1.0f) << "a new banner is not left at the last one's faded alpha";
    // A loss is announced with its own sign: the separator's "+" is not left before the minus
    // (it read "bob  +-1,000").
    t.Reply("{\"_cmd\":\"WinnerShown\",\"names\":[\"bob\"],\"amounts\":[-1000]}");
    const std::string shown = Room1Table::Shown(text);
    EXPECT_EQ(shown.find("+-"), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("bob", 0), 0u) << shown;
    EXPECT_NE(shown.find("-1,000"), std::string::npos) << shown;
}
} // namespace roomcontroller1tests

namespace roomcontroller1tests
{
TEST(RoomController1, ASplitClearsTheHandsOnlyOnce)
{
    Room1Table t;
    t.SeatLocalPlayer(4);
    ASSERT_TRUE(t.room->DealCardToSeat(5, 4, true, true));
    ASSERT_TRUE(t.room->DealCardToSeat(5, 4, true, true));
    t.room->splitButton->set_interactable(true);
    t.room->ShowDealtCard(5, 0, 0, 5, 6, 1, 2); // the turn goes to seat 2: no buttons change there
    EXPECT_TRUE(t.seats[4]->isSplit);
    EXPECT_FALSE(t.room->splitButton->get_interactable());
    EXPECT_EQ(t.Cards(4), 1) << "the split card alone stays in the first hand";
    EXPECT_EQ(Room1Table::Shown(Game::FirstChildText(t.seats[4]->labelledMarkers[0].Get())), "6");
    EXPECT_EQ(Room1Table::Shown(Game::FirstChildText(t.seats[4]->labelledMarkers[1].Get())), "6");
    const int32_t second = t.Cards(4, false);
    EXPECT_GE(second, 1) << "the dealer laid the second hand's card";

    t.room->splitButton->set_interactable(true);
    t.room->ShowDealtCard(5, 0, 0, 7, 14, 1, 2);
    EXPECT_TRUE(t.room->splitButton->get_interactable()) << "an already split seat is not split again";
    EXPECT_EQ(t.Cards(4), 1);
    EXPECT_GT(t.Cards(4, false), second);
}

TEST(RoomController1, SettlingWritesTheLocalAmountLineOnlyForItsSeats)
{
    Room1Table t;
    t.SeatLocalPlayer(4);
    struct Case
    {
        const char* name;
        int32_t a, b;
        double newAmount;
        const char* line;
    };
    const Case cases[] = {
        { "the local seat against the dealer", 5, 4, 900.0, "900" },
        { "another seat", 6, 4, 800.0, "unchanged" },
        { "the local seat with -1", 5, 4, -1.0, "unchanged" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        t.room->seatInfoText->set_text(ScriptStringNew("unchanged").Get());
        t.room->SettleSeat(c.a, c.b, 300, 100, 1000, c.newAmount);
        EXPECT_EQ(Room1Table::Shown(t.room->seatInfoText), c.line);
        EXPECT_EQ(Room1Table::Shown(t.seats[size_t(c.a - 1)]->resultText), "200");
        EXPECT_TRUE(t.seats[size_t(c.a - 1)]->resultObject->get_activeSelf());
    }
}

TEST(RoomController1, ChatLinesAndNoticesReachTheirViews)
{
    Room1Table t;
    t.SeatLocalPlayer(4);
    t.Reply("{\"_cmd\":\"SeatTaken\",\"seat\":6,\"amount\":300,\"name\":\"bob\"}");
    ASSERT_TRUE(RoomController1::ShowChat) << "the loaded room takes the chat lines";
    struct Case
    {
        const char* sender;
        int32_t seat; // -1: no seat shows it
    };
    for (const ScriptRef<SeatView>& seat : t.seats)
    {
        seat->chatBubble = t.Child("Bubble", seat->get_gameObject().Get())->AddComponent<ui::Image>();
        seat->chatText = t.TextOn("Chat", seat->chatBubble->get_gameObject().Get());
    }
    for (const Case& c : { Case{ "ann", 4 }, Case{ "bob", 5 }, Case{ "nobody", -1 } })
    {
        SCOPED_TRACE(c.sender);
        for (const ScriptRef<SeatView>& seat : t.seats)
            seat->chatText->set_text(ScriptStringNew("").Get());
        RoomController1::ShowChat("hello", c.sender);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(Room1Table::Shown(t.seats[size_t(i)]->chatText), i == c.seat ? "hello" : "") << "seat " << i;
    }
    EXPECT_EQ(scriptapitest::Catch([&] { t.room->ShowNotice("line one\nline two"); }).className, "System.NullReferenceException")
        << "no notice bubble in this layout";
    t.room->ShowNotice(""); // an empty notice is ignored
}
} // namespace roomcontroller1tests

namespace roomcontroller1tests
{
// Over the older client the opening deal lays the dealer's face-down card in its first slot (the
// dealer shows its second card); the dealer's card shown afterwards turns that card over with the
// shown card's face and value.
TEST(RoomController1, TheDealersCardShownTurnsOverTheFaceDownCardOfTheOpeningDeal)
{
    Room1Table t;
    ASSERT_FALSE(RoomController1::UseNewerClient);
    auto faceOf = [&](const std::string& name) {
        return t.faces->get_transform()->Find(ScriptStringNew(name.c_str()).Get())->get_gameObject()->GetComponent<ui::Image>()->get_sprite().Get();
    };
    auto dealerFaces = [&] {
        std::vector<api::Sprite*> shown;
        api::Transform* row = t.seats[size_t(RoomController1::DealerSeat)]->cardRowA->get_transform().Get();
        for (int32_t i = 0; i < row->get_childCount(); ++i)
            if (api::GameObject* card = row->GetChild(i)->get_gameObject().Get(); card->get_activeSelf())
                shown.push_back(card->GetComponent<ui::Image>()->get_sprite().Get());
        return shown;
    };
    t.Reply("{\"_cmd\":\"InitialDeal\",\"dealerValue\":10,\"turn\":1,\"values\":[17,0,0,0,0,0,0,0],"
            "\"first\":[9,-1,-1,52,-1,-1,-1,-1],\"second\":[6,-1,-1,12,-1,-1,-1,-1]}");
    ASSERT_TRUE(gametest::FramesUntil(t.scope, [&] { return dealerFaces().size() == 2 && t.Cards(0) == 2; })) << "the opening deal lands";
    ASSERT_EQ(dealerFaces()[0], faceOf(DE::ChildHiddenCardFace)) << "face down";
    ASSERT_EQ(dealerFaces()[1], faceOf(Game::dealsteps::DealtFaceName(12))) << "the dealer's up card";

    LogCapture logs;
    t.Reply("{\"_cmd\":\"BankerCardShown\",\"card\":8,\"value\":19}");
    EXPECT_EQ(Errors(logs), 0u);
    EXPECT_EQ(dealerFaces(), (std::vector<api::Sprite*>{ faceOf(Game::dealsteps::DealtFaceName(8)), faceOf(Game::dealsteps::DealtFaceName(12)) }))
        << "the face-down card shows the shown card";
    EXPECT_EQ(Room1Table::Shown(t.seats[size_t(RoomController1::DealerSeat)]->labelledMarkers[0]->get_transform()->GetChild(0)->get_gameObject()->GetComponent<ui::Text>()),
              "19");
}
} // namespace roomcontroller1tests

// The dealer shows its second card of the opening deal (the first lies face down, 52): that card
// alone decides the insurance, so an ace as the face-down first card offers none. The split is
// offered for the player's pair alone. A choice that cannot act stays drawn, dimmed by its
// disabled look.
TEST(RoomController1, TheDealersShownAceOffersInsuranceAndAPairTheSplit)
{
    using Game::RoomController1;
    struct Case
    {
        const char* name;
        const char* deal;
        bool insurance;
        bool split;
    };
    const Case cases[] = {
        { "an ace shown, the first face down", "\"first\":[9,-1,-1,52,-1,-1,-1,-1],\"second\":[6,-1,-1,0,-1,-1,-1,-1]", true, false },
        { "a king shown, the first face down", "\"first\":[9,-1,-1,52,-1,-1,-1,-1],\"second\":[6,-1,-1,12,-1,-1,-1,-1]", false, false },
        { "an ace of another suit shown", "\"first\":[9,-1,-1,12,-1,-1,-1,-1],\"second\":[6,-1,-1,13,-1,-1,-1,-1]", true, false },
        { "an ace first, the second face down", "\"first\":[9,-1,-1,0,-1,-1,-1,-1],\"second\":[6,-1,-1,52,-1,-1,-1,-1]", false, false },
        { "a two shown, no pair", "\"first\":[5,-1,-1,52,-1,-1,-1,-1],\"second\":[9,-1,-1,1,-1,-1,-1,-1]", false, false },
        { "a pair of sixes, a two shown", "\"first\":[5,-1,-1,52,-1,-1,-1,-1],\"second\":[18,-1,-1,1,-1,-1,-1,-1]", false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        room1testing::Room1Table t;
        t.SeatLocalPlayer(0);
        t.Reply(std::string("{\"_cmd\":\"InitialDeal\",\"dealerValue\":11,\"turn\":1,\"values\":[15,0,0,0,0,0,0,0],") + c.deal + "}");
        EXPECT_EQ(t.room->insuranceButton->get_interactable(), c.insurance);
        EXPECT_TRUE(t.room->insuranceButton->get_gameObject()->get_activeSelf()) << "the insurance left the bar";
        EXPECT_EQ(t.room->splitButton->get_interactable(), c.split);
        EXPECT_TRUE(t.room->splitButton->get_gameObject()->get_activeSelf()) << "the split left the bar";
    }
}

// The seating, the seat's clearing, the turn, the table's clearing and a split over the newer client
// decide only whether the stand-up, the split and the insurance can act: each stays where it is
// drawn, dimmed while it cannot.
TEST(RoomController1, TheRoomsRepliesLeaveTheStandUpSplitAndInsuranceDrawn)
{
    using Game::RoomController1;
    using Choice = ScriptRef<OrvexEngine::UI::Selectable> RoomController1::*;
    struct Case
    {
        const char* name;
        std::function<void(room1testing::Room1Table&)> act;
        std::vector<std::pair<Choice, bool>> interactable; // each choice's state after the act
    };
    const auto threeCards = [](room1testing::Room1Table& t) {
        for (const int32_t card : { 0, 1, 2 })
            ASSERT_TRUE(t.room->DealCardToSeat(card, 4, true, true));
    };
    const Case cases[] = {
        { "the seating", [](room1testing::Room1Table& t) { t.SeatLocalPlayer(4); }, { { &RoomController1::seatedButton, true } } },
        { "the seat's clearing", [](room1testing::Room1Table& t) { t.Reply("{\"_cmd\":\"SeatLeft\",\"seat\":5}"); },
          { { &RoomController1::seatedButton, false } } },
        { "a turn at a third card",
          [&](room1testing::Room1Table& t) {
              threeCards(t);
              t.room->SetTurn(4, nullptr);
          },
          { { &RoomController1::splitButton, false }, { &RoomController1::insuranceButton, false } } },
        { "the table's clearing", [](room1testing::Room1Table& t) { t.Reply("{\"_cmd\":\"TableCleared\"}"); },
          { { &RoomController1::splitButton, false }, { &RoomController1::insuranceButton, false } } },
        { "a split over the newer client", [](room1testing::Room1Table& t) { t.room->SplitHand(5, 18, 5, 6, 6); },
          { { &RoomController1::splitButton, false } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        room1testing::Room1Table t;
        Game::PlayerRegistry::GetInstance()->SetLocalPlayer("ann", "");
        t.SeatLocalPlayer(4);
        for (const auto& [choice, on] : c.interactable)
        {
            (t.room->*choice)->get_gameObject()->SetActive(true);
            (t.room->*choice)->set_interactable(!on);
        }
        c.act(t);
        for (const auto& [choice, on] : c.interactable)
        {
            EXPECT_EQ((t.room->*choice)->get_interactable(), on);
            EXPECT_TRUE((t.room->*choice)->get_gameObject()->get_activeSelf()) << "the choice left the screen";
        }
    }
}

namespace roomcontroller1tests
{
// A new round clears the round's state the table kept: the betting, the marker, the dealer's up
// card, the seats whose cards stayed after their player left, and the seats' card lookup; the
// round line shows the new round's number.
TEST(RoomController1, ANewRoundClearsTheRoundsStateAndShowsItsNumber)
{
    Room1Table t;
    t.room->bettingOpen = true;
    t.room->roundMarker = true;
    t.room->dealerUpCard = 13;
    t.room->seatsWithCards = { 2, 5 };
    t.room->seatCardLookup[2] = 7;
    t.room->StartNewRound(12);
    t.scope.Frames(2, 0.02);
    EXPECT_FALSE(t.room->bettingOpen);
    EXPECT_FALSE(t.room->roundMarker);
    EXPECT_EQ(t.room->dealerUpCard, -1);
    EXPECT_TRUE(t.room->seatsWithCards.empty());
    EXPECT_TRUE(t.room->seatCardLookup.empty());
    EXPECT_EQ(Room1Table::Shown(t.room->roundNumberText), "12");
}
} // namespace roomcontroller1tests

namespace roomcontroller1tests
{
// A badge shows on a seat that has one and goes again after its 0.75 s; a seat of a layout
// without that badge shows nothing and the command ends without an error (the badges are
// decoration: a failure there would end an insurance before the insurance button is locked).
TEST(RoomController1, ABadgeShowsWhereTheSeatHasOneAndIsPassedOverWhereItHasNone)
{
    Room1Table t;
    ScriptRef<api::GameObject> badge = t.scope.MakeObject("BadgeA");
    t.seats[2]->badgeA = badge->AddComponent<api::Animator>();
    badge->SetActive(false);
    LogCapture logs;
    t.Reply("{\"_cmd\":\"ActionShownA\",\"seat\":3}");
    EXPECT_TRUE(badge->get_activeSelf());
    t.Reply("{\"_cmd\":\"ActionShownA\",\"seat\":5}");
    EXPECT_EQ(Errors(logs), 0u) << "a seat without the badge";
    t.scope.Frames(10, 0.1);
    EXPECT_FALSE(badge->get_activeSelf()) << "hidden after its time";
}

// The room's balance answer is the account's balance: the room's balance line counts to it, and
// the local player's amount and the header's line (shown again in the lobby) follow it, or the
// lobby would show the balance from before the room.
TEST(RoomController1, TheBalanceAnswerReachesTheRoomsLineThePlayerAndTheHeader)
{
    Room1Table t;
    tabletest::HeaderBalanceProbe header(t.scope);
    t.Reply("{\"_cmd\":\"BalanceChanged\",\"balance\":\"1,234\"}");
    t.scope.Frames(30, 0.1);
    EXPECT_EQ(Room1Table::Shown(t.room->balanceText), Game::GameUtility::FormatNumber(1234.0));
    EXPECT_EQ(Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount(), 1234.0);
    EXPECT_EQ(Game::GlobalSettings::lastWinAmount, 1234.0);
    EXPECT_EQ(header.Shown(), header.LineFor(1234.0));
}
} // namespace roomcontroller1tests

namespace roomcontroller1tests
{
// Over this client a seat's chips come only with its seating and each round's reset: the bet
// (a double's and a split's whole bet again: only the rise is new), the insurance and the
// settling move the seat's plate, and the dealer's plate keeps what the house took, so that the
// plates show the ledger's chips at the payout (the bots' plates kept the round's opening chips).
TEST(RoomController1, TheBetsAndTheSettlingMoveTheSeatsAndTheDealersPlates)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> replies; // after the reset: seat 2 10,000, the dealer 1,000,000
        const char* seatAfter;
        const char* dealerAfter;
        bool countedUp = false; // the dealer's takings reach its plate by the count-up after the result
    };
    const std::string bet = "{\"_cmd\":\"BetPlaced\",\"seat\":2,\"amounts\":[0,1000,0,0,0,0,0,0]}";
    const std::string doubled = "{\"_cmd\":\"BetPlaced\",\"seat\":2,\"amounts\":[0,2000,0,0,0,0,0,0]}";
    const Case cases[] = {
        { "a bet lost", { bet, "{\"_cmd\":\"BankCollected\",\"seat\":2,\"amount\":\"1000\"}" }, "9,000", "1,001,000", true },
        { "a double won", { bet, doubled, "{\"_cmd\":\"SeatSettled\",\"seat\":2,\"amount\":4000}" }, "12,000", "998,000" },
        { "a bet pushed beside a lost insurance",
          { bet, "{\"_cmd\":\"InsuranceTaken\",\"seat\":2,\"amounts\":[0,500,0,0,0,0,0,0]}", "{\"_cmd\":\"SeatSettled\",\"seat\":2,\"amount\":1000}" },
          "9,500", "1,000,000" },
        { "only the bet, unsettled", { bet }, "9,000", "1,000,000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room1Table t;
        t.Reply("{\"_cmd\":\"RoundReset\",\"names\":[\"\",\"Bot 1\",\"\",\"Dealer\",\"\",\"\",\"\",\"\"],"
                "\"amountTexts\":[\"\",\"10,000\",\"\",\"1,000,000\",\"\",\"\",\"\",\"\"]}");
        ASSERT_EQ(Room1Table::Shown(t.seats[1]->amountLabel), "10,000");
        for (const std::string& reply : c.replies)
            t.Reply(reply);
        EXPECT_EQ(Room1Table::Shown(t.seats[1]->amountLabel), c.seatAfter);
        if (!c.countedUp)
        {
            EXPECT_EQ(Room1Table::Shown(t.seats[size_t(RoomController1::DealerSeat)]->amountLabel), c.dealerAfter);
        }
        // The results go and the dealer's count-up ends (three seconds, then its tween): the
        // plates still show the ledger's chips, the house's takings counted once.
        t.scope.Frames(60, 0.1);
        EXPECT_EQ(Room1Table::Shown(t.seats[1]->amountLabel), c.seatAfter);
        EXPECT_EQ(Room1Table::Shown(t.seats[size_t(RoomController1::DealerSeat)]->amountLabel), c.dealerAfter);
    }
}
} // namespace roomcontroller1tests

namespace roomcontroller1tests
{
// The card dealer's bust and 21 badges speak of the hands on the table: a new round's reset takes
// them away with the hands, and a seat's settled figure, which shows in their place below the
// plate, takes their place (left there, they stood over the figure, and into the next round). The
// figure's own badge shows with it, also where a restored round left the popup without one.
TEST(RoomController1, TheResetAndTheSettledFiguresTakeTheBustAnd21BadgesAway)
{
    struct Case
    {
        const char* name;
        int32_t seat; // the seat index whose badges show
        std::string reply;
        const char* figure; // the seat's result figure after the reply; null: the popup hidden
    };
    const Case cases[] = {
        { "a round's reset", 1, "{\"_cmd\":\"RoundReset\",\"names\":[\"\",\"Bot 1\",\"\",\"Dealer\",\"\",\"\",\"\",\"\"],\"amountTexts\":[\"\",\"1\",\"\",\"1\",\"\",\"\",\"\",\"\"]}",
          nullptr },
        { "a seat settled", 1, "{\"_cmd\":\"SeatSettled\",\"seat\":2,\"amount\":2000}", "2,000" },
        { "the bank's takings", RoomController1::DealerSeat, "{\"_cmd\":\"BankCollected\",\"seat\":2,\"amount\":\"1000\"}", "1,000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Room1Table t;
        SeatView& seat = *t.seats[size_t(c.seat)];
        seat.bustAnimator = t.Child("Bust", seat.get_gameObject().Get())->AddComponent<api::Animator>();
        seat.total21Animator = t.Child("TwentyOne", seat.get_gameObject().Get())->AddComponent<api::Animator>();
        api::GameObject* figureBadge = seat.resultText->get_transform()->get_parent()->get_gameObject().Get();
        figureBadge->SetActive(false);
        t.Reply(c.reply);
        EXPECT_FALSE(seat.bustAnimator->get_gameObject()->get_activeSelf()) << "the bust badge stayed";
        EXPECT_FALSE(seat.total21Animator->get_gameObject()->get_activeSelf()) << "the 21 badge stayed";
        EXPECT_EQ(seat.resultObject->get_activeSelf(), c.figure != nullptr);
        if (c.figure != nullptr)
        {
            EXPECT_EQ(Room1Table::Shown(seat.resultText), c.figure);
            EXPECT_TRUE(figureBadge->get_activeSelf()) << "the figure without its badge";
        }
    }
}

// The round reply writes the round line as its caption and number, and leaves the objects beside
// it as they are.
TEST(RoomController1, TheRoundReplyWritesTheCaptionedNumberAndNothingElse)
{
    Room1Table t;
    ScriptRef<ui::Text> caption = t.TextOn(R1::kRoundLineCaption, t.room->roundNumberText->get_gameObject().Get());
    for (const bool shown : { true, false })
    {
        SCOPED_TRACE(shown);
        caption->get_gameObject()->SetActive(shown);
        t.Reply("{\"_cmd\":\"RoundNumber\",\"round\":5}");
        EXPECT_EQ(Room1Table::Shown(t.room->roundNumberText), std::string(R1::kRoundCaption) + "5");
        EXPECT_EQ(caption->get_gameObject()->get_activeSelf(), shown);
    }
}
} // namespace roomcontroller1tests
