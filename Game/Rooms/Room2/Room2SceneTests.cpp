// The second room's scene as the content builds it: four seats with three card rows of 5, 5 and
// 3 slots, the deck's faces under the room's own names, and a seated player's deal reaching the
// scene's arrange panel and the reveal its seat's rows.
#include "Game/Rooms/Room2/Room2Scene.h"
#include "Game/Rooms/Room2/Testing/Room2Table.h"

#include "Game/Rooms/Shared/TableFelt.h"

#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Tables/Shared/Testing/PicturePanelCheck.h"
#include "Game/Tables/Shared/Testing/SeatChipsCaptionCheck.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/ServedLobby.h"
#include "Game/Testing/TextResources.h"
#include "Runtime/Animation/Testing/AnimatorAssetBuilders.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "Tools/GameServer/GameServer.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/StandaloneInputModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace room2scenetests
{
namespace api = OrvexEngine;
namespace R2 = Game::Room2Literals;

// The room's scene as the content builds it, with four seats: the players as every room test
// starts them and the seat count set while it lives, the kit's missing pictures kept quiet. At its
// end, however the test ended, the room's seats are let go and the seat count and the players are
// put back: a count left at 4 would seat every later room test's table at four.
struct Room2SceneFixture
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> canvas;
    Game::RoomController2* room = nullptr;

    Room2SceneFixture()
    {
        room3testing::Room3Table::Reset();
        Game::RoomController2::TableSize = 4;
    }
    ~Room2SceneFixture()
    {
        if (room != nullptr)
        {
            room->OnDestroy();
            room->seatViews.clear();
            room->localSeat = -1;
        }
        Game::RoomController2::TableSize = 0;
        room3testing::Room3Table::Reset();
    }
    Room2SceneFixture(const Room2SceneFixture&) = delete;
    Room2SceneFixture& operator=(const Room2SceneFixture&) = delete;

    // The scene built on a canvas at the scale given (the larger window's 1.5, the layout's 1).
    Game::RoomController2* Build(float scale = 1.0f)
    {
        root = scope.MakeObject("Room2");
        canvas = scope.MakeObject("Canvas");
        canvas->get_transform()->set_localScale(api::Vector3(scale, scale, 1.0f));
        room = Game::BuildRoom2(root.Get(), canvas.Get());
        return room;
    }
};

TEST(Room2Scene, TheSceneWiresTheRoomAndItsDealReachesThePanelAndTheRows)
{
    Room2SceneFixture f;
    gametest::GameScope& scope = f.scope;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(5000.0);
    Game::RoomController2* room = f.Build();
    ASSERT_NE(room, nullptr);
    scope.Frame(0.02);
    ASSERT_EQ(room->seatViews.size(), 4u);
    for (const auto& seat : room->seatViews)
    {
        EXPECT_EQ(seat->rowCards1->get_transform()->get_childCount(), 5);
        EXPECT_EQ(seat->rowCards2->get_transform()->get_childCount(), 5);
        EXPECT_EQ(seat->rowCards3->get_transform()->get_childCount(), 3);
        EXPECT_TRUE(seat->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(tabletest::HasChipsCaption(seat->amountText.Get()));
    }
    EXPECT_EQ(room->cardFaces->get_transform()->get_childCount(), 53) << "52 faces and the banker's hidden card";
    for (const char* face : { "Ace_Spades", "King_Diamonds", "Two_Hearts", "Ten_Clubs", R2::kHiddenFace })
        EXPECT_TRUE(room->cardFaces->get_transform()->Find(ScriptStringNew(face).Get())) << face;
    ASSERT_EQ(room->arrangePanel->handCards.size(), 13u);
    ASSERT_EQ(room->arrangePanel->slots.size(), 13u);
    // A card shows only its own sprite: nothing drawn over it (the back's motif stayed on every face).
    for (const auto* cards : { &room->arrangePanel->handCards, &room->arrangePanel->slots })
        for (const auto& card : *cards)
        {
            ASSERT_TRUE(card);
            EXPECT_EQ(ScriptArrayLength(card->get_gameObject()->GetComponentsInChildren<OrvexEngine::UI::Image>(true).Get()), 1u) << "an image over the card";
        }

    auto reply = [&](const std::string& json) {
        auto data = std::make_shared<LegacyJsonObject>();
        data->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(data), LegacyLiterals::kJsonFormat);
    };
    std::string cards;
    for (int32_t c = 0; c < 13; ++c)
        cards += (c == 0 ? "" : ",") + std::string("\"cards") + std::to_string(c) + "\":[52," + std::to_string(c) + ",52,52]";
    LogCapture logs;
    reply("{\"_cmd\":\"SeatTaken\",\"seat\":2,\"amount\":1000,\"name\":\"ann\"}");
    reply("{\"_cmd\":\"RoundNumber\",\"round\":1,\"names\":[\"\",\"ann\",\"\",\"\"]}");
    reply("{\"_cmd\":\"InitialDeal\"," + cards + "}");
    scope.Frames(150, 0.02);
    EXPECT_TRUE(room->arrangePanel->get_gameObject()->get_activeSelf()) << "the hand on the panel 2.5 s after the deal";
    EXPECT_EQ(room->arrangePanel->handValues, (std::vector<int32_t>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    reply("{\"_cmd\":\"ActionsClosed\"," + cards + "}");
    EXPECT_FALSE(room->arrangePanel->get_gameObject()->get_activeSelf());
    std::string lines;
    for (const CapturedLog& entry : logs.Entries())
        lines += entry.message + "\n";
    // The scene has no bet panel (the interface's panel 10): the manager says so, not the room.
    EXPECT_EQ(room2testing::Errors(logs), logs.Count(GameLiterals::UIFramework::kManagerNoPanel)) << lines;
}

// The row-name and result plates fade in as the room shows them: the room cross-fades each
// plate's animator into its state, whose clip runs the plate's group from clear to opaque. The
// tests' content has no animations, so the test stores under the plates' resource path a
// controller of the same states as the game's, each a 0.3 s fade of the group; the clock is the
// test's. Without an animator and a group on the plates the cross-fades did nothing.
TEST(Room2Scene, TheRowNameAndResultPlatesFadeInAsTheyShow)
{
    gametest::GameScope scope;
    room3testing::Room3Table::Reset();
    Game::RoomController2::TableSize = 4;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    animatortest::AnimationRuntime animation; // the director that runs the animators each frame
    gametest::TextResources resources;
    AnimationClip* fade = ::Object::Produce<AnimationClip>();
    animatortest::BuildClip(*fade, { animatortest::Property(animatortest::Hash(""), UI::CanvasGroup::kClassID, "m_Alpha", 0.0f, 1.0f) }, 0.3f);
    AnimatorController* controller = ::Object::Produce<AnimatorController>();
    {
        using namespace vudarav::animtest;
        StateDesc rest, row, result;
        rest.nameID = animatortest::Hash("Rest");
        row.nameID = animatortest::Hash(R2::kRowState);
        row.tree = MakeSingleClipTree(0, controller->GetBlobAllocator());
        result.nameID = animatortest::Hash(R2::kResultState);
        result.tree = MakeSingleClipTree(0, controller->GetBlobAllocator());
        MachineDesc machine;
        machine.states = { rest, row, result };
        animatortest::BuildController(*controller, machine, {}, { fade });
    }
    resources.AddObject(R2::kPlateController, controller);
    ScriptRef<api::GameObject> root = scope.MakeObject("Room2");
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
    Game::RoomController2* room = Game::BuildRoom2(root.Get(), canvas.Get());
    ASSERT_NE(room, nullptr);
    scope.Frame(0.02);
    Game::ArrangeSeatView& seat = *room->seatViews[0];
    const auto alphaOf = [](const ScriptRef<OrvexEngine::UI::Text>& text) {
        ScriptRef<api::CanvasGroup> group = text->get_transform()->get_parent()->get_gameObject()->GetComponent<api::CanvasGroup>();
        return api::Object::op_Implicit(group.Get()) ? group->get_alpha() : 1.0f;
    };
    auto reply = [&](const std::string& json) {
        auto data = std::make_shared<LegacyJsonObject>();
        data->document.Parse(json.c_str());
        room->OnExtensionResponse(std::any(data), LegacyLiterals::kJsonFormat);
    };
    const std::string code = std::string("\"") + R2::kHandCodes[4] + "\"";
    reply("{\"_cmd\":\"HandsRevealed\",\"marks\":[\"x\"],\"flags\":[0],\"results\":[500],\"secondResults\":[200],\"rows1\":[" + code + "],\"rows2\":[" + code +
          "],\"rows3\":[" + code + "]}");
    // Each step of the table: after so many seconds of the reveal, the plate and its alpha then
    // (mid-fade below 1, settled at 1).
    const struct
    {
        const char* what;
        double at;
        const ScriptRef<OrvexEngine::UI::Text>* plate;
        bool midFade;
    } steps[] = { { "the first row's name", 0.1, &seat.rowLabel1, true },   { "the first row's name", 0.5, &seat.rowLabel1, false },
                  { "the second row's name", 1.6, &seat.rowLabel2, true },  { "the second row's name", 2.0, &seat.rowLabel2, false },
                  { "the side bet's result", 6.6, &seat.resultText, true }, { "the side bet's result", 7.2, &seat.resultText, false } };
    double now = 0.0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(std::string(step.what) + " at " + std::to_string(step.at) + " s");
        for (; now + 0.01 < step.at; now += 0.02)
            scope.Frame(0.02);
        ASSERT_TRUE((*step.plate)->get_transform()->get_parent()->get_gameObject()->get_activeInHierarchy());
        if (step.midFade)
        {
            EXPECT_GT(alphaOf(*step.plate), 0.05f);
            EXPECT_LT(alphaOf(*step.plate), 0.95f) << "the plate shows at once";
        }
        else
        {
            EXPECT_FLOAT_EQ(alphaOf(*step.plate), 1.0f);
        }
    }
    room->StopAllCoroutines();
    room->OnDestroy();
    room->seatViews.clear();
    Game::RoomController2::TableSize = 0;
    room3testing::Room3Table::Reset();
    root->SetActive(false);
    ::Object::DestroyAndFree(controller);
    ::Object::DestroyAndFree(fade);
}

// The round's bets opening plays the deal animation: the room shows the deal's node and
// cross-fades its animator to the deal state, whose clip moves the card backs from the deck
// toward the seats, and hides the node 2.5 s later. The game's controller is built by the
// content tool, which the game's tests do not link, so the test stores under the deal's resource
// path a controller of the same states (a resting one, and the deal state moving each card to its
// seat over a second); the clock is the test's. Without the deal animation in the scene the room
// had no animator to play and showed nothing.
TEST(Room2Scene, TheBetsOpeningPlaysTheDealAnimationAndHidesIt)
{
    Room2SceneFixture f;
    animatortest::AnimationRuntime animation; // the director that runs the animators each frame
    gametest::TextResources resources;
    std::vector<animatortest::CurveDesc> curves;
    for (int32_t i = 0; i < Game::kRoom2DealCards; ++i)
    {
        const float* seat = Game::kRoom2SeatPlaces[i];
        curves.push_back(animatortest::TransformCurve(animatortest::Hash(("Card" + std::to_string(i + 1)).c_str()), 1, { 0.0f, 0.0f, 0.0f },
                                                      { seat[0], seat[1] - Game::kRoom2DealAt, 0.0f }));
    }
    AnimationClip* deal = ::Object::Produce<AnimationClip>();
    animatortest::BuildClip(*deal, curves, 1.0f);
    AnimatorController* controller = ::Object::Produce<AnimatorController>();
    {
        using namespace vudarav::animtest;
        StateDesc rest, dealing;
        rest.nameID = animatortest::Hash("Rest");
        dealing.nameID = animatortest::Hash(R2::kDealState);
        dealing.tree = MakeSingleClipTree(0, controller->GetBlobAllocator());
        MachineDesc machine;
        machine.states = { rest, dealing };
        animatortest::BuildController(*controller, machine, {}, { deal });
    }
    resources.AddObject(R2::kDealController, controller);
    Game::RoomController2* room = f.Build();
    ASSERT_NE(room, nullptr);
    f.scope.Frame(0.02);
    ASSERT_TRUE(api::Object::op_Implicit(room->dealAnimator.Get())) << "the scene has no deal animation";
    api::GameObject* node = room->dealAnimator->get_gameObject().Get();
    EXPECT_FALSE(node->get_activeSelf()) << "the deal shows before the bets open";
    room->cardBackImage->set_sprite(room2testing::NamedSprite("back").Get());
    auto data = std::make_shared<LegacyJsonObject>();
    data->document.Parse((std::string("{\"_cmd\":\"") + R2::kCommands[2] + "\",\"amounts\":[100,100,100,0],\"names\":[\"A\",\"B\",\"C\",\"D\"]}").c_str());
    room->OnExtensionResponse(std::any(data), LegacyLiterals::kJsonFormat);
    const auto cardAt = [&](int32_t i) {
        return tabletest::WorldBox(node->get_transform()->GetChild(i).Get());
    };
    f.scope.Frame(0.02);
    ASSERT_TRUE(node->get_activeInHierarchy()) << "the deal does not show as the bets open";
    EXPECT_TRUE(room->dealAnimator->GetCurrentAnimatorStateInfo(0).IsName(ScriptStringNew(R2::kDealState).Get()));
    std::vector<tabletest::Box> early;
    for (int32_t i = 0; i < Game::kRoom2DealCards; ++i)
        early.push_back(cardAt(i));
    for (int32_t n = 0; n < 20; ++n)
        f.scope.Frame(0.02);
    ASSERT_TRUE(node->get_activeInHierarchy());
    for (int32_t i = 0; i < Game::kRoom2DealCards; ++i)
    {
        SCOPED_TRACE("card " + std::to_string(i + 1));
        const tabletest::Box late = cardAt(i);
        const float moved[2] = { (late.left + late.right - early[size_t(i)].left - early[size_t(i)].right) / 2.0f,
                                 (late.bottom + late.top - early[size_t(i)].bottom - early[size_t(i)].top) / 2.0f };
        // Toward its seat: the same way along both axes as the seat lies from the deck.
        EXPECT_GT(moved[0] * Game::kRoom2SeatPlaces[i][0], 0.0f) << "the card does not move toward its seat";
        EXPECT_GT(moved[1] * (Game::kRoom2SeatPlaces[i][1] - Game::kRoom2DealAt), 0.0f) << "the card does not move toward its seat";
    }
    // The deal's end: the room hides it 2.5 s after the bets opened.
    for (int32_t n = 0; n < 110; ++n)
        f.scope.Frame(0.02);
    EXPECT_FALSE(node->get_activeInHierarchy()) << "the deal stays on the felt";
    room->StopAllCoroutines();
    f.root->SetActive(false);
    ::Object::DestroyAndFree(controller);
    ::Object::DestroyAndFree(deal);
}

// The scene's automatic side-bet switch: turned on, it confirms the local seat's open offer (the
// offer is sent and closes); turned off, it leaves a new offer open.
TEST(Room2Scene, TurningTheAutoSwitchOnConfirmsTheLocalSeatsOpenOffer)
{
    Room2SceneFixture f; // no server here
    gametest::GameScope& scope = f.scope;
    Game::RoomController2* room = f.Build();
    ASSERT_NE(room, nullptr);
    scope.Frame(0.02);
    room->localSeat = 1;
    Game::AmountSendPanel* offer = room->seatViews[1]->sideBetOffer1.Get();
    ASSERT_NE(offer, nullptr);
    const auto openOffer = [&] {
        offer->PartyIdA = 2;
        offer->PartyIdB = 1;
        offer->AmountText->set_text(ScriptStringNew("50").Get());
        offer->ConfirmButton->set_interactable(true);
        offer->get_gameObject()->SetActive(true);
    };
    openOffer();
    room->autoToggle->set_isOn(true);
    EXPECT_FALSE(offer->get_gameObject()->get_activeSelf()) << "sent and closed";
    EXPECT_FALSE(offer->ConfirmButton->get_interactable());
    room->autoToggle->set_isOn(false);
    openOffer();
    room->autoToggle->set_isOn(false);
    EXPECT_TRUE(offer->get_gameObject()->get_activeSelf());
}

// What the room lays out reads as the player reads the table: a card laid on a row's slot is
// drawn in its own colours (the empty slot's dimming tint dimmed every card laid there); each
// seat's result and win or loss stand beside its own plate (out in the table's middle, next to
// the other seat's, they read as either seat's); and the side-bets switch says what it does and
// lies clear of every plate.
TEST(Room2Scene, CardsResultsAndTheSideBetSwitchReadAsTheirSeats)
{
    Room2SceneFixture f;
    gametest::GameScope& scope = f.scope;
    const gametest::LoadedTexts texts(std::string("key,a,b\n") + R2::kAutoSideBetsKey + ",Take side bets,\n");
    Game::RoomController2* room = f.Build();
    ASSERT_NE(room, nullptr);
    scope.Frame(0.02);

    for (int32_t seat = 0; seat < 4; ++seat)
    {
        SCOPED_TRACE(seat);
        room->ShowCard(seat * 3, seat, 0);
        ScriptRef<OrvexEngine::UI::Image> slot = room->seatViews[size_t(seat)]->rowCards1->get_transform()->GetChild(0)->GetComponent<OrvexEngine::UI::Image>();
        const api::Color drawn = slot->get_color();
        EXPECT_EQ((std::vector<float>{ drawn.r, drawn.g, drawn.b, drawn.a }), (std::vector<float>{ 1.0f, 1.0f, 1.0f, 1.0f })) << "the laid card is tinted";
    }

    std::vector<tabletest::Box> plates;
    for (const auto& seat : room->seatViews)
        plates.push_back(tabletest::WorldBox(seat->nameText->get_transform()->get_parent().Get()));
    const auto gap = [](const tabletest::Box& a, const tabletest::Box& b) {
        const float dx = std::max({ 0.0f, b.left - a.right, a.left - b.right }), dy = std::max({ 0.0f, b.bottom - a.top, a.bottom - b.top });
        return dx + dy;
    };
    for (size_t seat = 0; seat < 4; ++seat)
        for (api::Transform* part : { room->seatViews[seat]->resultText->get_transform()->get_parent().Get(), room->seatViews[seat]->statusText->get_transform().Get() })
        {
            SCOPED_TRACE(std::to_string(seat) + " " + gametest::Utf8(part->get_name()));
            const tabletest::Box box = tabletest::WorldBox(part);
            const float middle = (box.bottom + box.top) / 2.0f;
            EXPECT_TRUE(middle >= plates[seat].bottom && middle <= plates[seat].top) << "not level with its plate";
            EXPECT_LE(gap(box, plates[seat]), 64.0f) << "far from its plate (a shown-cards mark between them at most)";
            for (size_t other = 0; other < 4; ++other)
                if (other != seat)
                {
                    EXPECT_LT(gap(box, plates[seat]), gap(box, plates[other])) << "nearer seat " << other << "'s plate";
                }
        }

    ASSERT_TRUE(room->autoToggle);
    ScriptRef<ScriptArray> words = room->autoToggle->get_gameObject()->GetComponentsInChildren<OrvexEngine::UI::Text>(true);
    bool said = false;
    for (size_t w = 0; w < ScriptArrayLength(words.Get()); ++w)
        said = said || gametest::Utf8(words->At<OrvexEngine::UI::Text*>(w)->get_text()) == "Take side bets";
    EXPECT_TRUE(said) << "the side-bets switch has no word";
    const tabletest::Box toggle = tabletest::WorldBox(room->autoToggle->get_transform().Get());
    for (const tabletest::Box& plate : plates)
        EXPECT_TRUE(tabletest::Apart(toggle, plate));
}

// Every seat's card rows lie on the felt, short of its rim where the table's ends round off, and
// clear of every seat's plate and what stands beside it, at the layout's size and at the larger
// window's scale.
TEST(Room2Scene, EverySeatsCardRowsLieOnTheFeltClearOfThePlates)
{
    struct Case
    {
        const char* window;
        float scale;
    };
    const Case cases[] = { { "640x480", 1.0f }, { "960x720", 1.5f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.window);
        Room2SceneFixture f;
        gametest::GameScope& scope = f.scope;
        Game::RoomController2* room = f.Build(c.scale);
        ScriptRef<api::GameObject>& canvas = f.canvas;
        ASSERT_NE(room, nullptr);
        scope.Frame(0.02);
        // The felt's box, and a box's, as (left, top, right, bottom) downward.
        const auto downward = [](const tabletest::Box& b) { return std::array<float, 4>{ b.left, -b.top, b.right, -b.bottom }; };
        ScriptRef<api::Transform> felt = canvas->get_transform()->Find(ScriptStringNew("Felt").Get());
        ASSERT_TRUE(felt);
        const std::array<float, 4> table = downward(tabletest::WorldBox(felt.Get()));

        std::vector<std::pair<std::string, tabletest::Box>> beside;
        for (const auto& seat : room->seatViews)
            for (const char* part : { "Plate", "Row1Label", "Row2Label", "Row3Label", "CardsShown", "Result", "Status", "Bet", "BankerMark", "FreeSeat", "SideBetOffers",
                                      "SideBets" })
                if (ScriptRef<api::Transform> at = seat->get_transform()->Find(ScriptStringNew(part).Get()))
                    beside.emplace_back(std::to_string(seat->seatIndex) + " " + part, tabletest::WorldBox(at.Get()));
        size_t judged = 0;
        for (const auto& seat : room->seatViews)
            for (api::GameObject* row : { seat->rowCards1.Get(), seat->rowCards2.Get(), seat->rowCards3.Get() })
                for (int32_t i = 0; i < row->get_transform()->get_childCount(); ++i)
                {
                    SCOPED_TRACE(std::to_string(seat->seatIndex) + " " + gametest::Utf8(row->get_name()) + " slot " + std::to_string(i));
                    const tabletest::Box card = tabletest::WorldBox(row->get_transform()->GetChild(i).Get());
                    ++judged;
                    EXPECT_TRUE(Game::tablefelt::LiesOnTheFelt(downward(card), table))
                        << "[" << card.left << ", " << card.right << "] x [" << card.bottom << ", " << card.top << "] crosses the rim";
                    for (const auto& [name, box] : beside)
                        EXPECT_TRUE(tabletest::Apart(card, box)) << name;
                }
        EXPECT_EQ(judged, 4u * 13u);
    }
}

// A bet's chips pile beside the seat's bet pill, on the screen: every chip of a seat's pile, at
// rest, lies inside the screen and clear of every seat's plate, bet pill, card rows and row names
// and of the chat line (at the seat offsets they piled past the screen's left and right edges).
TEST(Room2Scene, ABetsChipsPileOnTheScreenBesideTheSeatsBet)
{
    Room2SceneFixture f;
    gametest::GameScope& scope = f.scope;
    Game::RoomController2* room = f.Build();
    ScriptRef<api::GameObject>& canvas = f.canvas;
    ASSERT_NE(room, nullptr);
    scope.Frame(0.02);
    std::vector<std::pair<std::string, tabletest::Box>> clearOf;
    for (const auto& seat : room->seatViews)
    {
        Game::ArrangeSeatView& view = *seat;
        api::GameObject* bet = view.betObject.Get();
        bet->SetActive(true);
        for (const char* part : { "Plate", "Bet", "Row1Label", "Row2Label", "Row3Label" })
            if (ScriptRef<api::Transform> at = view.get_transform()->Find(ScriptStringNew(part).Get()))
                clearOf.emplace_back(std::to_string(view.seatIndex) + " " + part, tabletest::WorldBox(at.Get()));
        for (api::GameObject* row : { view.rowCards1.Get(), view.rowCards2.Get(), view.rowCards3.Get() })
            for (int32_t i = 0; i < row->get_transform()->get_childCount(); ++i)
                clearOf.emplace_back(std::to_string(view.seatIndex) + " " + gametest::Utf8(row->get_name()), tabletest::WorldBox(row->get_transform()->GetChild(i).Get()));
    }
    if (ScriptRef<api::Transform> chat = canvas->get_transform()->Find(ScriptStringNew("ChatPanel").Get()))
        clearOf.emplace_back("chat line", tabletest::WorldBox(chat.Get()));
    // A pile of five chips (a bet's most) at every seat, each as the bet's reply starts it.
    for (const auto& seat : room->seatViews)
    {
        const api::Vector3 target = Game::ArrangeChipTarget(seat->seatIndex);
        seat->StartChipTween(1, target.x, target.y, target.z);
    }
    for (int i = 0; i < 30; ++i)
        scope.Frame(0.05);
    size_t judged = 0;
    for (const auto& seat : room->seatViews)
    {
        ScriptRef<api::Transform> pile = seat->chipContainer->get_transform();
        EXPECT_EQ(pile->get_childCount(), 5) << "seat " << seat->seatIndex;
        for (int32_t i = 0; i < pile->get_childCount(); ++i)
        {
            SCOPED_TRACE("seat " + std::to_string(seat->seatIndex) + " chip " + std::to_string(i));
            const tabletest::Box chip = tabletest::WorldBox(pile->GetChild(i).Get());
            ++judged;
            EXPECT_TRUE(chip.left >= -318.0f && chip.right <= 318.0f && chip.bottom >= -238.0f && chip.top <= 238.0f)
                << "[" << chip.left << ", " << chip.right << "] x [" << chip.bottom << ", " << chip.top << "] off the screen";
            for (const auto& [name, box] : clearOf)
                EXPECT_TRUE(tabletest::Apart(chip, box)) << name;
        }
    }
    EXPECT_EQ(judged, 4u * 5u);
}

// The result snapshots open in the picture panel the scene places, from its captures button.
TEST(Room2Scene, TheResultSnapshotsOpenInThePicturePanel)
{
    Room2SceneFixture f;
    gametest::GameScope& scope = f.scope;
    Game::RoomController2* room = f.Build();
    ScriptRef<api::GameObject>& canvas = f.canvas;
    ASSERT_NE(room, nullptr);
    tabletest::ExpectHistoryOpensInPicturePanel(
        room->resultSnapshots, [&] { tabletest::ClickCapturesButton(canvas.Get()); },
        [&](double seconds) {
            for (double t = 0.0; t < seconds; t += 0.05)
                scope.Frame(0.05);
        });
}

// The platform the room reads, put back to the engine's however the test ends.
struct PlatformOverride
{
    explicit PlatformOverride(int32_t platform) { Game::SetRunningPlatformForTests(platform); }
    ~PlatformOverride() { Game::SetRunningPlatformForTests(-1); }
    PlatformOverride(const PlatformOverride&) = delete;
    PlatformOverride& operator=(const PlatformOverride&) = delete;
};

// The chat line the scene lays out under the round line: a line typed into its field goes to the
// room's server from its send button, and on the desktop platforms the chat button opens the
// desktop's field, whose end of editing sends its line; the button closes it again.
TEST(Room2Scene, TheChatLineSendsTheTypedLineToTheRoomsServer)
{
    struct Case
    {
        const char* name;
        int32_t platform;
        bool desktop;
    } cases[] = {
        { "phone: the field and its send button", 8, false },
        { "windows player: the desktop field", 2, true },
        { "editor: the desktop field", 0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlatformOverride platform(c.platform);
        Room2SceneFixture f;
        gametest::GameScope& scope = f.scope;
        gametest::ServedLobby lobby(scope, "ann");
        ASSERT_TRUE(lobby.server);
        // The scene's input module, through which the room's start takes the keys off its controls,
        // and an event system, through which an opened desktop field takes the keyboard.
        scope.MakeObject(GameLiterals::SignIn::kInputModuleObject)->AddComponent<api::EventSystems::StandaloneInputModule>();
        scope.MakeObject("Events")->AddComponent<api::EventSystems::EventSystem>();
        Game::RoomController2* room = f.Build();
        ScriptRef<api::GameObject>& canvas = f.canvas;
        ASSERT_NE(room, nullptr);
        scope.Frame(0.02);
        // The room chat lines the server received with exactly that text.
        auto received = [&](const std::string& text) {
            namespace B = LegacyLiterals::Body;
            const std::string body = std::string(B::kTextOpen) + text + B::kTextClose;
            const std::vector<std::string> messages = lobby.server->LegacyRecord().messages;
            return std::count_if(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(body) != std::string::npos; });
        };

        api::Transform* panel = canvas->get_transform()->Find(ScriptStringNew("ChatPanel").Get()).Get();
        ASSERT_TRUE(IsAlive(panel)) << "the chat line is on the screen";
        EXPECT_TRUE(panel->get_gameObject()->get_activeInHierarchy());
        api::Transform* desktopButton = panel->Find(ScriptStringNew("DesktopChatButton").Get()).Get();
        ASSERT_TRUE(IsAlive(desktopButton));
        EXPECT_EQ(desktopButton->get_gameObject()->get_activeSelf(), c.desktop) << "the chat button only on the desktop platforms";
        ASSERT_TRUE(IsAlive(room->chatInput.Get()));
        ASSERT_TRUE(IsAlive(room->chatInputAlt.Get()));
        EXPECT_FALSE(room->chatInputAlt->get_gameObject()->get_activeSelf()) << "the desktop's field waits hidden";

        const std::string line = "good luck from platform " + std::to_string(c.platform);
        if (!c.desktop)
        {
            room->chatInput->set_text(ScriptStringNew(line.c_str()).Get());
            api::Transform* send = panel->Find(ScriptStringNew("Send").Get()).Get();
            ASSERT_TRUE(IsAlive(send));
            send->GetComponent<OrvexEngine::UI::Button>()->get_onClick()->Invoke();
            EXPECT_EQ(gametest::Utf8(room->chatInput->get_text()), "") << "the field is emptied once sent";
        }
        else
        {
            desktopButton->GetComponent<OrvexEngine::UI::Button>()->get_onClick()->Invoke();
            OrvexEngine::UI::InputField* field = room->chatInputAlt.Get();
            ASSERT_TRUE(field->get_gameObject()->get_activeSelf()) << "the chat button opens the desktop's field";
            field->set_text(ScriptStringNew(line.c_str()).Get());
            field->get_onEndEdit()->Invoke(field->get_text().Get());
            EXPECT_EQ(gametest::Utf8(field->get_text()), "") << "the field is emptied once sent";
            desktopButton->GetComponent<OrvexEngine::UI::Button>()->get_onClick()->Invoke();
            EXPECT_FALSE(field->get_gameObject()->get_activeSelf()) << "the chat button closes it again";
        }
        EXPECT_TRUE(gametest::FramesUntil(scope, [&] { return received(line) == 1; })) << "the server has the line";
    }
}
} // namespace room2scenetests
