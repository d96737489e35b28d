// The two table scenes the game builds from its kit, with their controllers at work: the hold'em
// table seats a player, deals the flop onto its board, fills a pot and sends it to the seat that
// collects; the banker table plays the local game server's scripted hand to the banker's payout.
#include "Game/Tables/OlderClient/TableControllerAScenes.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/CardNames.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/OlderClient/TableControllerA2.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"
#include "Game/Tables/Shared/Testing/SeatChipsCaptionCheck.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/TextResources.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/HoldemTableScript.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "ScriptApi/Input/RectTransform.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Tables/Shared/TableExits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tablecontrollerascenestests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace A2L = GameLiterals::TableA2;
namespace AL = GameLiterals::TableA;

std::string TextOf(ui::Text* text) { return Utf8(text->get_text().Get()); }

// A scene's root, built inactive; the card library's faces get pictures of their own (the unit
// tests have no content), then the root wakes and starts with the next frame.
struct SceneFixture
{
    GameScope scope;
    std::vector<ScriptRef<api::Sprite>> faces;
    ScriptRef<api::GameObject> root = scope.MakeObject("Table Screen");

    void GivePictures(api::GameObject* library)
    {
        ScriptRef<api::Transform> holder = library->get_transform();
        for (int32_t i = 0; i < holder->get_childCount(); ++i)
        {
            faces.push_back(api::NewScriptObject<api::Sprite>());
            holder->GetChild(i)->GetComponent<ui::Image>()->set_sprite(faces.back().Get());
        }
    }
    // The scene built by build on a canvas of the game's size and started with the English texts
    // given (gone again after its first frame); the canvas is handed back.
    template <class Build>
    auto StartOnGameCanvas(Build build, const char* texts, ScriptRef<api::GameObject>& canvas)
    {
        auto localization = std::make_shared<LocalizationTable>();
        localization->LoadText(texts);
        Localization::CurrentTable = localization;
        const int32_t savedLanguage = Localization::CurrentLanguage;
        Localization::CurrentLanguage = 0;
        root->SetActive(false);
        canvas = Kit::Node("Canvas", root.Get(), Kit::Centre(0.0f, 0.0f, Kit::kLayoutWidth, Kit::kLayoutHeight));
        auto* table = build(root.Get(), canvas.Get());
        if (table != nullptr)
            GivePictures(table->cardSprites.Get());
        root->SetActive(true);
        scope.Frames(1, 0.1);
        Localization::CurrentTable.reset();
        Localization::CurrentLanguage = savedLanguage;
        return table;
    }
    // The scene built by build on the root itself, its card library given pictures, woken and
    // started with a frame.
    template <class Build>
    auto StartOnRoot(Build build)
    {
        root->SetActive(false);
        auto* table = build(root.Get(), root.Get());
        if (table != nullptr)
            GivePictures(table->cardSprites.Get());
        root->SetActive(true);
        scope.Frames(1, 0.1);
        return table;
    }
    // Whatever the test ended on, a leave it began is no longer pending for the next one.
    ~SceneFixture()
    {
        TableControllerA2::LeavePending = false;
        GameKits::KillAllTweens();
        for (const char* pool : { A2L::LitChipPool, AL::LitTablePool })
            if (GameKits::SpawnPool* made = GameKits::PoolRegistry::TryGet(pool))
                GameKits::PoolRegistry::Remove(made);
        PlayerRegistry::GetInstance()->GetPlayers().clear();
        NetworkEvents::GetInstance()->currentRoom.reset();
        TableControllerA2::BoardStage = 0;
        UIManager::GetInstance()->HideLoading(true);
    }
};

LegacyDataObjectPtr Command(const char* command)
{
    auto data = std::make_shared<LegacyDataObject>();
    data->Put(std::string(A2L::LitEmptyAmount), std::string(command));
    return data;
}

TEST(TableScenes, TheHoldemSceneSeatsAPlayerDealsTheFlopAndSendsThePotToTheCollector)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    auto room = std::make_shared<TableRecord0>();
    // The kind-0 entry's settings record (blinds, buy-ins, seats), which is no title.
    room->Label = "[50|100|2,000|10,000|6]";
    room->RoomName = "Table 7";
    NetworkEvents::GetInstance()->currentRoom = room;
    f.root->SetActive(false);
    TableControllerA2* table = BuildTableA2Screen(f.root.Get(), f.root.Get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->seatViews.size(), 6u);
    f.GivePictures(table->cardSprites.Get());
    EXPECT_EQ(table->cardSprites->get_transform()->get_childCount(), 52);
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    EXPECT_EQ(TextOf(table->roomTitleText.Get()), "Table 7");
    ASSERT_EQ(table->potViews.size(), 3u);
    EXPECT_EQ(Utf8(table->potViews[0]->chipHolder->get_name().Get()), GameLiterals::TableControllers::ChildPotChips);

    // A player sits at seat 4: his plate shows, the seat's button goes.
    auto seated = Command(A2L::CmdSeated);
    seated->Put(std::string(A2L::KeySeatEvent), std::string(A2L::CmdSitDownReply));
    seated->Put(std::string(A2L::Key2), std::string("bob"));
    seated->Put(std::string(A2L::Key4), 700.0);
    seated->Put(std::string(A2L::Key5), std::string("4"));
    seated->Put(std::string(A2L::Key6), std::string(""));
    seated->Put(std::string(A2L::Key8), 5000.0);
    table->OnExtensionResponse(std::any(seated), A2L::LitFormatDataObject);
    SeatView* seat = table->seatViews[4].Get();
    EXPECT_TRUE(seat->occupiedMarker->get_activeSelf());
    EXPECT_FALSE(seat->sitButton->get_activeSelf());
    EXPECT_EQ(TextOf(seat->nameLabel.Get()), "bob");

    // His chat line shows in his seat's bubble as he typed it, tags and all, not as markup.
    const std::string typed = "<size=80><color=red>hi</color></size>";
    table->OnRoomMessage(typed, std::make_shared<LegacyUser>(1, "bob"), 1);
    EXPECT_TRUE(seat->chatBubble->get_gameObject()->get_activeSelf());
    EXPECT_EQ(TextOf(seat->chatText.Get()), typed);
    EXPECT_FALSE(seat->chatText->get_supportRichText()) << "a chat line drawn as markup";

    // The flop: board positions 0 to 2 show the library's faces of its cards, 3 and 4 stay hidden.
    auto flop = Command(A2L::CmdFlop);
    const char* const cards[6] = { "14", "0", "13", "1", "2", "3" };
    for (int k = 0; k < 6; ++k)
        flop->Put(std::to_string(k + 2), std::string(cards[k]));
    table->OnExtensionResponse(std::any(flop), A2L::LitFormatDataObject);
    ScriptRef<api::Transform> board = table->boardCards->get_transform();
    ScriptRef<api::Transform> library = table->cardSprites->get_transform();
    const std::string names[3] = { CardNames::Build(14, 0), CardNames::Build(13, 1), CardNames::Build(2, 3) };
    for (int j = 0; j < 5; ++j)
    {
        SCOPED_TRACE(j);
        ScriptRef<api::GameObject> slot = board->GetChild(j)->get_gameObject();
        EXPECT_EQ(slot->get_activeSelf(), j < 3);
        if (j >= 3)
            continue;
        ScriptRef<api::Transform> face = library->Find(ScriptStringNew(names[j].c_str()).Get());
        ASSERT_TRUE(face);
        EXPECT_EQ(slot->GetComponent<ui::Image>()->get_sprite().Get(), face->GetComponent<ui::Image>()->get_sprite().Get());
    }

    // One pot of 300 shows after the bets flew; the round end sends it whole to seat 4.
    auto pots = Command(A2L::CmdPots);
    pots->Put(std::string(A2L::Key2), 1.0);
    pots->Put(std::string(A2L::Key3), 300.0);
    table->OnExtensionResponse(std::any(pots), A2L::LitFormatDataObject);
    f.scope.Frames(20, 0.1);
    PotView* pot = table->potViews[0].Get();
    EXPECT_TRUE(pot->get_gameObject()->get_activeSelf());
    EXPECT_EQ(TextOf(pot->amountText.Get()), GameUtility::FormatNumber(300.0));
    auto roundEnd = Command(A2L::CmdRoundEnd);
    roundEnd->Put(std::string(A2L::Key2), 4.0);
    roundEnd->Put(std::string(A2L::Key3), 1000.0);
    roundEnd->Put(std::string(A2L::Key4), 300.0);
    roundEnd->Put(std::string(A2L::Key5), 300.0);
    table->OnExtensionResponse(std::any(roundEnd), A2L::LitFormatDataObject);
    EXPECT_TRUE(pot->moveRoutine) << "the pot flies to the collecting seat";
    EXPECT_TRUE(seat->winnerNode->get_activeSelf());
    EXPECT_EQ(TextOf(seat->amountLabel.Get()), GameUtility::FormatNumber(1000.0));
    EXPECT_TRUE(tabletest::HasChipsCaption(seat->amountLabel.Get()));
    f.scope.Frames(15, 0.1);
    EXPECT_FALSE(pot->moveRoutine);
}

// The mark the own seat wears once the player has answered is a look of its own, with the
// frames' art at their paths: were it the normal frame, an answered seat would show no mark.
// Every seat's trophy lies on the screen, clear of the game's badge at the upper right and of its
// seat's name and cards: over the plate's top right corner the upper right seat's reached under
// the badge.
TEST(TableScenes, EveryHoldemSeatsTrophyLiesOnTheScreenClearOfTheBadgeAndItsNameAndCards)
{
    SceneFixture f;
    f.root->SetActive(false);
    ScriptRef<api::GameObject> canvas = Kit::Node("Canvas", f.root.Get(), Kit::Centre(0.0f, 0.0f, Kit::kLayoutWidth, Kit::kLayoutHeight));
    ASSERT_NE(BuildTableA2Screen(f.root.Get(), canvas.Get()), nullptr);
    api::Transform* screen = canvas->get_transform().Get();
    ScriptRef<api::Transform> badge = screen->Find(ScriptStringNew("KindBadge").Get());
    ASSERT_TRUE(badge);
    for (int32_t seat = 0; seat < 6; ++seat)
    {
        SCOPED_TRACE(seat);
        const std::string root = "Table/Seat" + std::to_string(seat) + "/" + kTableA2SeatBodyName + "/";
        ScriptRef<api::Transform> trophy = screen->Find(ScriptStringNew((root + "Payout").c_str()).Get());
        ASSERT_TRUE(trophy);
        const tabletest::Box box = tabletest::WorldBox(trophy.Get());
        EXPECT_TRUE(tabletest::Inside(box, tabletest::WorldBox(screen))) << "the screen";
        EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(badge.Get()))) << "the game's badge";
        for (const char* part : { "Player/Name", "Card1", "Card2", "Card3", "Card4" })
        {
            ScriptRef<api::Transform> node = screen->Find(ScriptStringNew((root + part).c_str()).Get());
            ASSERT_TRUE(node) << part;
            EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(node.Get()))) << part;
        }
    }
}

// How far a point lies from a box (0 inside it).
float Distance(const tabletest::Box& box, float x, float y)
{
    const float dx = std::max({ box.left - x, 0.0f, x - box.right });
    const float dy = std::max({ box.bottom - y, 0.0f, y - box.top });
    return std::sqrt(dx * dx + dy * dy);
}

// Each seat as the dealer, the new hand's button moved there and its move run to its end on the
// frames' clock: it lies on the felt's green cloth, nearer its own seat's plate than any other
// seat's, clear of every seat's plate (its name, figure, free-seat button), cards, bet and trophy,
// of the board, the pots and the answer buttons under the felt. Where it landed off the felt,
// under the answer buttons or over a seat's plate, a player could not tell whose button it was;
// the lower seats' buttons lay on the table's rim, under the cloth's edge.
TEST(TableScenes, TheHoldemDealerButtonComesToRestOnTheFeltBesideTheDealersSeat)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "table_hand_caption,Hand\n", canvas);
    ASSERT_NE(table, nullptr);
    api::Transform* screen = canvas->get_transform().Get();
    const auto box = [&](const char* path) {
        ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(path).Get());
        EXPECT_TRUE(node) << path;
        return node ? tabletest::WorldBox(node.Get()) : tabletest::Box{};
    };
    const tabletest::Box felt = box("Felt");
    struct Part
    {
        std::string what;
        tabletest::Box box;
    };
    std::vector<Part> parts = { { "the board", tabletest::WorldBox(table->boardCards->get_transform().Get()) },
                                { "the pots", tabletest::WorldBox(table->potArea->get_transform().Get()) },
                                { "the answer buttons", box("Actions") },
                                { "the answers before the turn", box("PreActions") } };
    std::vector<tabletest::Box> plates;
    for (size_t i = 0; i < table->seatViews.size(); ++i)
    {
        SeatView* seat = table->seatViews[i].Get();
        const std::string at = "seat " + std::to_string(i) + "'s ";
        plates.push_back(tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()));
        parts.push_back({ at + "plate", plates.back() });
        parts.push_back({ at + "name", tabletest::WorldBox(seat->nameLabel->get_transform().Get()) });
        parts.push_back({ at + "figure", tabletest::WorldBox(seat->amountLabel->get_transform().Get()) });
        parts.push_back({ at + "bet", tabletest::WorldBox(seat->betLabel->get_transform().Get()) });
        parts.push_back({ at + "trophy", tabletest::WorldBox(seat->winnerBadge->get_transform().Get()) });
        for (int32_t c = 0; c < 4; ++c)
            parts.push_back({ at + "card " + std::to_string(c + 1), tabletest::WorldBox(seat->cards[c]->get_transform().Get()) });
    }
    for (int32_t dealer = 0; dealer < 6; ++dealer)
    {
        SCOPED_TRACE("dealer at seat " + std::to_string(dealer));
        auto hand = Command(A2L::CmdNewHand);
        hand->Put(std::string(A2L::Key2), std::to_string(dealer));
        hand->Put(std::string(A2L::Key4), 8.0);
        table->OnExtensionResponse(std::any(hand), A2L::LitFormatDataObject);
        f.scope.Frames(5, 0.1);
        ScriptRef<api::Transform> held = table->dealerButton->get_transform();
        api::Transform* button = held.Get();
        ASSERT_EQ(button->get_parent().Get(), table->seatViews[size_t(dealer)]->get_transform().Get()) << "the button is not the dealer's seat's";
        const tabletest::Box rest = tabletest::WorldBox(button);
        EXPECT_NEAR(rest.right - rest.left, 22.0f, 0.01f) << "the button changed its size";
        // On the green cloth, not on the rim round it (its wood and padded edge).
        EXPECT_TRUE(Kit::OnTableCloth(rest.left, rest.bottom, rest.right, rest.top, felt.left, felt.bottom, felt.right, felt.top)) << "off the cloth";
        const float x = (rest.left + rest.right) / 2.0f, y = (rest.bottom + rest.top) / 2.0f;
        for (size_t other = 0; other < plates.size(); ++other)
        {
            if (int32_t(other) != dealer)
            {
                EXPECT_LT(Distance(plates[size_t(dealer)], x, y), Distance(plates[other], x, y)) << "nearer seat " << other << "'s plate";
            }
        }
        for (const Part& part : parts)
            EXPECT_TRUE(tabletest::Apart(rest, part.box)) << part.what;
    }
}

// Every hold'em seat's bet (its figure and its chips' spot) lies clear of the seat's own cards
// and plate, and of the dealer button's rest beside the seat: the bottom seat's lay over its cards,
// the upper side seats' where the button comes to rest.
TEST(TableScenes, EveryHoldemSeatsBetLiesClearOfItsCardsPlateAndDealerButton)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "table_hand_caption,Hand\n", canvas);
    ASSERT_NE(table, nullptr);
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE("seat " + std::to_string(i));
        SeatView* seat = table->seatViews[size_t(i)].Get();
        auto hand = Command(A2L::CmdNewHand);
        hand->Put(std::string(A2L::Key2), std::to_string(i));
        hand->Put(std::string(A2L::Key4), 8.0);
        table->OnExtensionResponse(std::any(hand), A2L::LitFormatDataObject);
        f.scope.Frames(5, 0.1);
        const tabletest::Box button = tabletest::WorldBox(table->dealerButton->get_transform().Get());
        const tabletest::Box figure = tabletest::WorldBox(seat->betLabel->get_transform().Get());
        EXPECT_TRUE(tabletest::Apart(figure, tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()))) << "the figure over the plate";
        EXPECT_TRUE(tabletest::Apart(figure, button)) << "the figure over the dealer button";
        for (int32_t c = 0; c < 4; ++c)
            EXPECT_TRUE(tabletest::Apart(figure, tabletest::WorldBox(seat->cards[c]->get_transform().Get()))) << "the figure over card " << c + 1;
    }
}

// The bets thrown from each hold'em seat (the dealer's button beside it) come to rest on the
// felt beside that seat: every landed chip of the pile and the bet's figure lie nearer the seat's
// plate than any other's, off every seat's plate, name, stack figure and cards, the board, the
// pots and the button, and the chips come from no other seat's plate. The seats' chip offsets
// are written for a table twice ours with its seats elsewhere: thrown from inside the seat, the
// lower left seat's chips fell on the board and the lower seats' below the felt.
TEST(TableScenes, EveryHoldemSeatsThrownBetComesToRestOnTheFeltBesideItsSeat)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "table_hand_caption,Hand\n", canvas);
    ASSERT_NE(table, nullptr);
    ScriptRef<api::Transform> feltNode = canvas->get_transform()->Find(ScriptStringNew("Felt").Get());
    ASSERT_TRUE(feltNode);
    const tabletest::Box felt = tabletest::WorldBox(feltNode.Get());
    struct Part
    {
        std::string what;
        tabletest::Box box;
    };
    std::vector<Part> parts = { { "the board", tabletest::WorldBox(table->boardCards->get_transform().Get()) },
                                { "the pots", tabletest::WorldBox(table->potArea->get_transform().Get()) } };
    std::vector<tabletest::Box> plates;
    for (size_t i = 0; i < table->seatViews.size(); ++i)
    {
        SeatView* seat = table->seatViews[i].Get();
        const std::string at = "seat " + std::to_string(i) + "'s ";
        plates.push_back(tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()));
        parts.push_back({ at + "plate", plates.back() });
        parts.push_back({ at + "name", tabletest::WorldBox(seat->nameLabel->get_transform().Get()) });
        parts.push_back({ at + "stack figure", tabletest::WorldBox(seat->amountLabel->get_transform().Get()) });
        for (int32_t c = 0; c < 4; ++c)
            parts.push_back({ at + "card " + std::to_string(c + 1), tabletest::WorldBox(seat->cards[c]->get_transform().Get()) });
    }
    const auto centre = [](const tabletest::Box& box) { return std::pair{ (box.left + box.right) / 2.0f, (box.bottom + box.top) / 2.0f }; };
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE("seat " + std::to_string(i));
        SeatView* seat = table->seatViews[size_t(i)].Get();
        auto hand = Command(A2L::CmdNewHand);
        hand->Put(std::string(A2L::Key2), std::to_string(i));
        hand->Put(std::string(A2L::Key4), 8.0);
        table->OnExtensionResponse(std::any(hand), A2L::LitFormatDataObject);
        // A blind and a raise over it: two throws of two chips, piled on the spot.
        for (double amount : { 100.0, 300.0 })
        {
            auto bet = Command(A2L::CmdBetPlaced);
            bet->Put(std::string(A2L::Key2), std::to_string(i));
            bet->Put(std::string(A2L::Key3), amount);
            bet->Put(std::string(A2L::Key4), 5000.0 - amount);
            table->OnExtensionResponse(std::any(bet), A2L::LitFormatDataObject);
            f.scope.Frames(20, 0.05);
        }
        // The chips fly in from their start, the seat's chip offset short of the spot: never from
        // another seat's plate, which would read as that seat's bet.
        const tabletest::Box start = tabletest::WorldBox(seat->chipStack->get_transform()->get_parent().Get());
        for (size_t other = 0; other < plates.size(); ++other)
            if (int32_t(other) != i)
            {
                EXPECT_TRUE(tabletest::Apart(start, plates[other])) << "thrown in from seat " << other << "'s plate";
            }
        std::vector<Part> around = parts;
        around.push_back({ "the dealer button", tabletest::WorldBox(table->dealerButton->get_transform().Get()) });
        std::vector<Part> bets = { { "the figure", tabletest::WorldBox(seat->betLabel->get_transform().Get()) } };
        ScriptRef<api::Transform> stack = seat->chipStack->get_transform();
        for (int32_t k = 0; k < stack->get_childCount(); ++k)
            if (stack->GetChild(k)->get_gameObject()->get_activeSelf())
                bets.push_back({ "chip " + std::to_string(k), tabletest::WorldBox(stack->GetChild(k).Get()) });
        EXPECT_EQ(bets.size(), 5u) << "the bets' four chips did not land";
        for (const Part& thrown : bets)
        {
            SCOPED_TRACE(thrown.what);
            EXPECT_TRUE(tabletest::Inside(thrown.box, felt)) << "off the felt";
            const auto [x, y] = centre(thrown.box);
            for (size_t other = 0; other < plates.size(); ++other)
                if (int32_t(other) != i)
                {
                    EXPECT_LT(Distance(plates[size_t(i)], x, y), Distance(plates[other], x, y)) << "nearer seat " << other << "'s plate";
                }
            for (const Part& part : around)
                EXPECT_TRUE(tabletest::Apart(thrown.box, part.box)) << "over " << part.what;
        }
        // The next seat's bet comes in a hand of its own.
        auto pots = Command(A2L::CmdPots);
        pots->Put(std::string(A2L::Key2), 1.0);
        pots->Put(std::string(A2L::Key3), 200.0);
        table->OnExtensionResponse(std::any(pots), A2L::LitFormatDataObject);
        f.scope.Frames(40, 0.05);
    }
}

TEST(TableScenes, TheHoldemSceneMarksAnAnsweredSeatWithALookOfItsOwn)
{
    SceneFixture f;
    gametest::TextResources art;
    std::vector<::Sprite*> frames;
    for (const char* path : { Kit::kPlate, Kit::kButtonGold, Kit::kButtonGreen, Kit::kBadge })
    {
        frames.push_back(::Object::Produce<::Sprite>());
        art.AddObject(path, frames.back());
    }
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    f.root->SetActive(false);
    TableControllerA2* table = BuildTableA2Screen(f.root.Get(), f.root.Get());
    ASSERT_NE(table, nullptr);
    api::Sprite* answered = table->actionMarker->get_sprite().Get();
    ASSERT_NE(answered, nullptr) << "the frames' art was not found at its paths";
    EXPECT_NE(answered, table->idleFrame->get_sprite().Get());
    EXPECT_NE(answered, table->ownTurnFrame->get_sprite().Get());
    EXPECT_NE(answered, table->otherTurnFrame.Get());
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
}

// The hold'em table's room lines on a canvas of the game's size, measured with a font of the
// game's metrics: the jackpot hands' line the room writes as the table starts (the game's
// English texts) wraps within its rect, whose lines it fills no further than the rect's height,
// and the rect ends left of the top seat's plate and card places.
using HoldemTableLines = tabletest::GameFontFixture;

TEST_F(HoldemTableLines, TheJackpotHandsLineWrapsLeftOfTheTopSeat)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    auto room = std::make_shared<TableRecord0>();
    room->RoomName = "Royal Flush";
    NetworkEvents::GetInstance()->currentRoom = room;
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen,
                                                   "jackpot_hands,Jackpot hands:\nhand_rank_9,Royal flush\nhand_rank_8,Straight flush\nhand_rank_7,Four of a kind\n"
                                                   "hand_rank_6,Full house\n",
                                                   canvas);
    ASSERT_NE(table, nullptr);

    ui::Text* info = table->infoText.Get();
    EXPECT_EQ(TextOf(info), " Jackpot hands: Royal flush Straight flush Four of a kind Full house");
    info->set_font(Font());
    const tabletest::Box line = tabletest::WorldBox(info->get_transform().Get());
    ASSERT_GT(info->get_preferredWidth(), line.right - line.left) << "a line this short needs no wrap";
    EXPECT_EQ(info->get_horizontalOverflow(), api::HorizontalWrapMode::Wrap) << "the line runs on past its rect";
    EXPECT_LE(info->get_preferredHeight(), line.top - line.bottom + 0.5f) << "the wrapped lines run below the rect";
    SeatView* top = table->seatViews[3].Get();
    EXPECT_TRUE(tabletest::Apart(line, tabletest::WorldBox(top->occupiedMarker->get_transform().Get()))) << "the top seat's plate";
    EXPECT_TRUE(tabletest::Apart(line, tabletest::WorldBox(top->sitButton->get_transform().Get()))) << "the top seat's button";
    for (int32_t c = 0; c < 4; ++c)
        EXPECT_TRUE(tabletest::Apart(line, tabletest::WorldBox(top->cards[c]->get_transform().Get()))) << "the top seat's card " << c;
}

// The turn's label on the call button stays what the turn wrote once the bar shows, its first
// showing too: the button's localised word ("Call") took its place a frame later.
TEST(TableScenes, TheHoldemCallButtonKeepsTheTurnsLabelOnceShown)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "table_call,Call\n", canvas);
    ASSERT_NE(table, nullptr);
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    local->seated = true;
    local->SetNumber(1);
    local->SetAmount2(9000.0);
    table->localSeatIndex = 1;
    table->firstActionPending = false;
    table->currentBet = 1350.0;
    table->BeginOwnTurn(1, 10.0f);
    f.scope.Frames(3, 0.1);
    ASSERT_TRUE(table->actionPanel->get_activeSelf());
    EXPECT_EQ(TextOf(table->callButtonLabel.Get()), UpperCaseRoot(Localization::Get(GameLiterals::TableA2::CmdCall)) + GameLiterals::TableA2::LitResultSeparator + "1,350");
    local->seated = false;
    local->SetNumber(-1);
}

// A name as the table writes it, cut to its length, and an action word over it, measured with a
// font of the game's metrics, stay in their box and on the plate at every hold'em seat: the cut
// name ran past the plate's edge.
TEST_F(HoldemTableLines, EveryHoldemSeatsNameAndActionWordStayOnItsPlate)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "hand_rank_9,Royal flush\n", canvas);
    ASSERT_NE(table, nullptr);
    const std::pair<std::string, int32_t> names[] = { { GameUtility::TruncateText("bot1@Royal Flush", GameLiterals::TableA2::kNameLength), GameLiterals::TableA2::kNameFontSize },
                                                      { "WWWWWWWWWW", GameLiterals::TableA2::kNameFontSize },
                                                      { "<color=#00ff00>CALL</color>", GameLiterals::TableA2::kActionFontSize } };
    for (size_t i = 0; i < table->seatViews.size(); ++i)
        for (const auto& [name, size] : names)
        {
            SCOPED_TRACE(std::to_string(i) + " " + name);
            SeatView* seat = table->seatViews[i].Get();
            ui::Text* label = seat->nameLabel.Get();
            label->set_font(Font());
            label->set_text(ScriptStringNew(name.c_str()).Get());
            label->set_fontSize(size);
            const tabletest::Box drawn = tabletest::DrawnBox(label);
            EXPECT_GT(drawn.right, drawn.left) << "the name is drawn";
            EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(label->get_transform().Get()), tabletest::kGlyphSlack))) << "the name's box";
            EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()))) << "the plate";
        }
}

// The round's end writes every seat's name in full, measured with a font of the game's metrics:
// a long one ("bot2@Royal Flush") is laid out whole on one line, inside its box and its plate
// (cut to the streets' length it lost its end; at the name's size it wrapped past the plate).
TEST_F(HoldemTableLines, TheRoundsEndWritesEverySeatsNameInFullOnItsPlate)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "hand_rank_9,Royal flush\n", canvas);
    ASSERT_NE(table, nullptr);
    const std::string names[] = { "bot2@Royal Flush", "ann", "WWWWWWWWWWWW" };
    for (const std::string& name : names)
    {
        for (const ScriptRef<SeatView>& seat : table->seatViews)
        {
            seat->storedName = name;
            seat->nameLabel->set_font(Font());
        }
        LegacyDataObject end;
        end.Put(std::string(GameLiterals::TableA2::Key2), 0.0);
        end.Put(std::string(GameLiterals::TableA2::Key3), 900.0);
        end.Put(std::string(GameLiterals::TableA2::Key4), 100.0);
        end.Put(std::string(GameLiterals::TableA2::Key5), 50.0);
        table->OnRoundEnd(end);
        for (size_t i = 0; i < table->seatViews.size(); ++i)
        {
            SCOPED_TRACE(std::to_string(i) + " " + name);
            SeatView* seat = table->seatViews[i].Get();
            ui::Text* label = seat->nameLabel.Get();
            EXPECT_EQ(TextOf(label), name);
            const tabletest::DrawnLayout laid = tabletest::LaidOut(label);
            EXPECT_EQ(laid.lines, 1) << "the name wraps";
            EXPECT_EQ(laid.characters, int32_t(name.size())) << "the name is cut";
            const tabletest::Box drawn = tabletest::DrawnBox(label);
            EXPECT_TRUE(tabletest::Inside(drawn, tabletest::Grown(tabletest::WorldBox(label->get_transform().Get()), tabletest::kGlyphSlack))) << "the name's box";
            EXPECT_TRUE(tabletest::Inside(drawn, tabletest::WorldBox(seat->occupiedMarker->get_transform().Get()))) << "the plate";
        }
    }
}

// A winner's block on every hold'em seat, measured with a font of the game's metrics: under the
// win line ("+200") the gain's figure ("200", bare as the table writes it) carries its word after
// its last digit, shown with it on the same line, and neither touches the win line (a second bare
// figure under the win meant nothing to the player).
TEST_F(HoldemTableLines, EveryHoldemWinnersGainFigureShowsItsCaptionBesideItUnderTheWinLine)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    // The caption's word reads the texts again as its hidden block first shows: they stay loaded
    // for the whole test.
    const gametest::LoadedTexts texts("table_gain_caption,net\n");
    f.root->SetActive(false);
    ScriptRef<api::GameObject> canvas = Kit::Node("Canvas", f.root.Get(), Kit::Centre(0.0f, 0.0f, Kit::kLayoutWidth, Kit::kLayoutHeight));
    TableControllerA2* a2 = BuildTableA2Screen(f.root.Get(), canvas.Get());
    ASSERT_NE(a2, nullptr);
    f.GivePictures(a2->cardSprites.Get());
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    for (const ScriptRef<SeatView>& seat : a2->seatViews)
    {
        seat->winnerNode->SetActive(true);
        seat->winText->set_text(ScriptStringNew("+200").Get());
        seat->thirdText->set_text(ScriptStringNew(GameUtility::FormatNumber(200.0).c_str()).Get());
        seat->winText->set_font(Font());
        seat->thirdText->set_font(Font());
        if (ScriptRef<api::Transform> caption = seat->thirdText->get_transform()->Find(ScriptStringNew("Caption").Get()))
            caption->GetComponent<ui::Text>()->set_font(Font());
    }
    // The frame's late step sizes the pair; the figure's and the caption's rects follow their
    // texts as the canvas lays them out.
    f.scope.Frames(1, 0.1);
    for (size_t i = 0; i < a2->seatViews.size(); ++i)
    {
        SCOPED_TRACE(i);
        SeatView* seat = a2->seatViews[i].Get();
        ScriptRef<api::Transform> caption = seat->thirdText->get_transform()->Find(ScriptStringNew("Caption").Get());
        ASSERT_TRUE(caption) << "the gain's figure has no caption";
        for (api::Transform* fitted : { seat->thirdText->get_transform().Get(), caption.Get() })
            api::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(static_cast<api::RectTransform*>(fitted));
        ScriptRef<ui::Text> word = caption->GetComponent<ui::Text>();
        ASSERT_TRUE(word);
        EXPECT_TRUE(caption->get_gameObject()->get_activeInHierarchy()) << "the caption hides while its figure shows";
        EXPECT_EQ(TextOf(word.Get()), "net");
        EXPECT_EQ(TextOf(seat->thirdText.Get()), GameUtility::FormatNumber(200.0)) << "the figure keeps the table's own text";
        const tabletest::Box figure = tabletest::DrawnBox(seat->thirdText.Get());
        const tabletest::Box after = tabletest::DrawnBox(word.Get());
        const tabletest::Box win = tabletest::DrawnBox(seat->winText.Get());
        EXPECT_GE(after.left, figure.right) << "the word does not follow the figure";
        EXPECT_LT(after.left - figure.right, 8.0f) << "the word stands off from its figure";
        EXPECT_TRUE(after.bottom < figure.top && figure.bottom < after.top) << "the word is not on the figure's line";
        EXPECT_TRUE(tabletest::Apart(after, win)) << "the word over the win line";
        EXPECT_TRUE(tabletest::Apart(figure, win)) << "the figure over the win line";
    }
}

// The hold'em table's jackpot plate at the upper right, measured with a font of the game's
// metrics: its figure, however long, stands beside the plate's word for it, both inside the
// plate, clear of each other and of the trophy (alone by the trophy, the figure read as the
// player's own money).
TEST_F(HoldemTableLines, TheHoldemJackpotFigureStandsBesideItsCaptionOnItsPlate)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "lobby_jackpot,JACKPOT\n", canvas);
    ASSERT_NE(table, nullptr);
    ui::Text* figure = table->jackpotText.Get();
    ScriptRef<api::Transform> plate = figure->get_transform()->get_parent();
    ScriptRef<api::Transform> caption = plate->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption) << "the jackpot's figure has no caption";
    ScriptRef<ui::Text> word = caption->GetComponent<ui::Text>();
    ASSERT_TRUE(word);
    EXPECT_EQ(TextOf(word.Get()), "JACKPOT");
    ScriptRef<api::Transform> icon = plate->Find(ScriptStringNew("Icon").Get());
    ASSERT_TRUE(icon);
    figure->set_font(Font());
    word->set_font(Font());
    for (const char* shown : { "0", "1,250,000", "12,500,000", "999,999,999" })
    {
        SCOPED_TRACE(shown);
        figure->set_text(ScriptStringNew(shown).Get());
        const tabletest::Box drawn = tabletest::DrawnBox(figure);
        const tabletest::Box named = tabletest::DrawnBox(word.Get());
        const tabletest::Box box = tabletest::WorldBox(plate.Get());
        EXPECT_TRUE(tabletest::Inside(drawn, box)) << "the figure";
        EXPECT_TRUE(tabletest::Inside(named, box)) << "the word";
        EXPECT_TRUE(tabletest::Apart(drawn, named)) << "the figure over the word";
        EXPECT_TRUE(tabletest::Apart(named, tabletest::WorldBox(icon.Get()))) << "the word over the trophy";
    }
}

// The hold'em table's round line at the upper right, measured with a font of the game's metrics:
// the hand number the new hand writes ("#8", the table's own text) never stands bare: its word
// stands before it on its line, shown with it, both on the screen and clear of the jackpot plate
// and the header's buttons above. Before the first hand the line is empty and no word shows.
TEST_F(HoldemTableLines, TheHoldemRoundLinesNumberStandsAfterItsCaption)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "table_hand_caption,Hand\n", canvas);
    ASSERT_NE(table, nullptr);
    ui::Text* figure = table->roundText.Get();
    ScriptRef<api::Transform> caption = figure->get_transform()->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption) << "the round line has no caption";
    ScriptRef<ui::Text> word = caption->GetComponent<ui::Text>();
    ASSERT_TRUE(word);
    EXPECT_EQ(TextOf(word.Get()), "Hand");
    EXPECT_FALSE(caption->get_gameObject()->get_activeInHierarchy()) << "the word shows with no number";
    figure->set_font(Font());
    word->set_font(Font());
    api::Transform* screen = canvas->get_transform().Get();
    std::vector<std::pair<const char*, tabletest::Box>> above;
    for (const char* path : { "Jackpot", "MenuButton", "Sound" })
    {
        ScriptRef<api::Transform> node = screen->Find(ScriptStringNew(path).Get());
        ASSERT_TRUE(node) << path;
        above.emplace_back(path, tabletest::WorldBox(node.Get()));
    }
    struct Case
    {
        double hand;
        const char* number;
    };
    for (const Case& c : { Case{ 8.0, "8" }, Case{ 123456.0, "123456" } })
    {
        SCOPED_TRACE(c.number);
        auto data = Command(A2L::CmdNewHand);
        data->Put(std::string(A2L::Key2), std::string("0"));
        data->Put(std::string(A2L::Key4), c.hand);
        table->OnExtensionResponse(std::any(data), A2L::LitFormatDataObject);
        f.scope.Frames(1, 0.1);
        EXPECT_EQ(TextOf(figure), std::string(A2L::LitRoundPrefix) + c.number) << "the line's own text changed";
        ASSERT_TRUE(caption->get_gameObject()->get_activeInHierarchy()) << "the number shows without its word";
        for (api::Transform* fitted : { figure->get_transform().Get(), caption.Get() })
            api::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(static_cast<api::RectTransform*>(fitted));
        const tabletest::Box number = tabletest::DrawnBox(figure);
        const tabletest::Box before = tabletest::DrawnBox(word.Get());
        EXPECT_LE(before.right, number.left) << "the word does not stand before the number";
        EXPECT_LT(number.left - before.right, 8.0f) << "the word stands off from its number";
        EXPECT_TRUE(before.bottom < number.top && number.bottom < before.top) << "the word is not on the number's line";
        EXPECT_TRUE(tabletest::Inside(before, tabletest::WorldBox(screen))) << "the word off the screen";
        EXPECT_TRUE(tabletest::Inside(number, tabletest::WorldBox(screen))) << "the number off the screen";
        for (const auto& [what, box] : above)
        {
            EXPECT_TRUE(tabletest::Apart(before, box)) << what;
            EXPECT_TRUE(tabletest::Apart(number, box)) << what;
        }
    }
}

// The hold'em table's top-up choices: over their three amounts (bare figures the table writes on
// the toggles) the panel's caption says what they are, inside the panel and clear of every
// choice and of its two buttons; the choices and the buttons lie inside the panel too, apart
// from one another.
TEST(TableScenes, TheHoldemTopUpChoicesAreHeadedByTheirCaption)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
    ScriptRef<api::GameObject> canvas;
    TableControllerA2* table = f.StartOnGameCanvas(BuildTableA2Screen, "table_top_up_caption,Top up your stack to\n", canvas);
    ASSERT_NE(table, nullptr);
    api::Transform* panel = table->buyInPanel->get_transform().Get();
    ScriptRef<api::Transform> caption = panel->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption) << "the choices have no caption";
    ScriptRef<ui::Text> text = caption->GetComponent<ui::Text>();
    ASSERT_TRUE(text);
    EXPECT_EQ(TextOf(text.Get()), "Top up your stack to");
    EXPECT_TRUE(caption->get_gameObject()->get_activeSelf()) << "the caption does not show with the panel";
    const tabletest::Box box = tabletest::WorldBox(caption.Get());
    EXPECT_TRUE(tabletest::Inside(box, tabletest::WorldBox(panel))) << "the panel";
    const char* const parts[] = { "BuyIn1", "BuyIn2", "BuyIn3", "TopUp", "Close" };
    for (const char* part : parts)
    {
        ScriptRef<api::Transform> node = panel->Find(ScriptStringNew(part).Get());
        ASSERT_TRUE(node) << part;
        EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(node.Get()))) << part;
        EXPECT_TRUE(tabletest::Inside(tabletest::WorldBox(node.Get()), tabletest::WorldBox(panel))) << part << " crosses the panel's edge";
        for (const char* other : parts)
            if (std::string(other) > part)
            {
                EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(node.Get()), tabletest::WorldBox(panel->Find(ScriptStringNew(other).Get()).Get())))
                    << part << " and " << other;
            }
    }
}

// The banker table's caption and four rule lines (the game's English texts) on a canvas of the
// game's size, measured with a font of the game's metrics: the lines stay in their box, the box
// and the caption lie on the screen, apart from each other, from the pots and from every seat's
// plate, button, cards, bet and chips.
TEST_F(HoldemTableLines, TheBankerTablesRuleLinesStayInTheirBoxClearOfTheSeats)
{
    SceneFixture f;
    // A banker room is being entered.
    NetworkEvents::GetInstance()->GroupE.Selection = std::make_shared<TableRecord2>();
    PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    ScriptRef<api::GameObject> canvas;
    TableControllerA* table = f.StartOnGameCanvas(BuildTableAScreen,
                                                  "banker_info_1,The banker seat pays and collects against every other seat.\n"
                                                  "banker_info_2,Each seat gets two cards; a hand counts from 0 to 9.\n"
                                                  "banker_info_3,Place your bet while the countdown runs.\n"
                                                  "banker_info_4,The higher hand wins; equal hands go to the banker.\n",
                                                  canvas);
    NetworkEvents::GetInstance()->GroupE.Selection.reset();
    ASSERT_NE(table, nullptr);

    ui::Text* info = table->infoText.Get();
    ui::Text* caption = table->infoCaptionText.Get();
    ASSERT_EQ(TextOf(info), "The banker seat pays and collects against every other seat.\nEach seat gets two cards; a hand counts from 0 to 9.\n"
                            "Place your bet while the countdown runs.\nThe higher hand wins; equal hands go to the banker.");
    EXPECT_EQ(TextOf(caption), AL::LitInfoCaption);
    info->set_font(Font());
    caption->set_font(Font());
    const tabletest::Box screen = tabletest::WorldBox(canvas->get_transform().Get());
    const tabletest::Box lines = tabletest::WorldBox(info->get_transform().Get());
    const tabletest::Box title = tabletest::WorldBox(caption->get_transform().Get());
    EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(info), tabletest::Grown(lines, tabletest::kGlyphSlack))) << "the lines run out of their box";
    EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(caption), tabletest::Grown(title, tabletest::kGlyphSlack))) << "the caption runs out of its box";
    EXPECT_TRUE(tabletest::Inside(lines, screen));
    EXPECT_TRUE(tabletest::Inside(title, screen));
    EXPECT_TRUE(tabletest::Apart(lines, title));
    EXPECT_TRUE(tabletest::Apart(lines, tabletest::WorldBox(table->potArea->get_transform().Get()))) << "the pots";
    for (size_t i = 0; i < table->seatViews.size(); ++i)
    {
        SCOPED_TRACE(i);
        SeatView* seat = table->seatViews[i].Get();
        // The chip stack's own node is the empty start its chips are thrown from: they come to
        // rest by the seat's bet (TheBankerScenesBetsComeToRestByTheirSeat), which is held here.
        std::vector<ScriptRef<api::Transform>> parts = { seat->occupiedMarker->get_transform(), seat->sitButton->get_transform(), seat->cards[0]->get_transform(),
                                                         seat->cards[1]->get_transform(), seat->betLabel->get_transform() };
        for (size_t k = 0; k < parts.size(); ++k)
            for (const tabletest::Box& box : { lines, title })
                EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(parts[k].Get()))) << "part " << k << " (plate, button, cards, bet)";
    }
}

// The banker table's two late arrivals, laid out on a canvas of the game's size: the own card
// shown large stands by the own line (the player's name and balance), nearer it than any seat's
// plate, and clear of every seat; the winner's banner names the win with its word ("ANN won
// 500", not "ANN 500"), its line within its plate, over the idle deck only: clear of the result
// line, the pots, the rule lines and every seat. The card stood at the right edge beside the
// lower right seat and read as that seat's; the banner ran across the felt's middle. The bank's
// mark at its plate's corner leaves its hand value in view (it hid the badge).
TEST_F(HoldemTableLines, TheBankerScenesOwnCardStandsByTheOwnLineAndItsBannerNamesTheWin)
{
    SceneFixture f;
    NetworkEvents::GetInstance()->GroupE.Selection = std::make_shared<TableRecord2>();
    PlayerRegistry::GetInstance()->SetLocalPlayer("ANN", "");
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    ScriptRef<api::GameObject> canvas;
    TableControllerA* table = f.StartOnGameCanvas(BuildTableAScreen, "banker_info_1,The banker seat pays and collects against every other seat.\n", canvas);
    NetworkEvents::GetInstance()->GroupE.Selection.reset();
    ASSERT_NE(table, nullptr);
    table->seatViews[0]->storedName = "ANN";
    table->OnWinnerBanner({ "ANN" }, { 500.0 });
    table->ownCardPanel->SetActive(true);
    ui::Text* line = table->winnerBanner->get_transform()->Find(ScriptStringNew(AL::ObjWinnerText).Get())->GetComponent<ui::Text>().Get();
    line->set_font(Font());
    EXPECT_EQ(TextOf(line), "ANN won 500");

    auto gap = [](const tabletest::Box& a, const tabletest::Box& b) {
        return std::max({ a.left - b.right, b.left - a.right, a.bottom - b.top, b.bottom - a.top, 0.0f });
    };
    const tabletest::Box screen = tabletest::WorldBox(canvas->get_transform().Get());
    const tabletest::Box card = tabletest::WorldBox(table->ownCardPanel->get_transform().Get());
    const tabletest::Box banner = tabletest::WorldBox(table->winnerBanner->get_transform().Get());
    const tabletest::Box ownLine = tabletest::WorldBox(table->playerNameText->get_transform()->get_parent().Get());
    EXPECT_TRUE(tabletest::Inside(card, screen));
    EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(line), tabletest::Grown(banner, tabletest::kGlyphSlack))) << "the banner's line runs out of its plate";
    EXPECT_LE(gap(card, ownLine), 8.0f) << "the own card stands away from the own line";
    for (const tabletest::Box& other : { tabletest::WorldBox(table->resultText->get_transform().Get()), tabletest::WorldBox(table->potArea->get_transform().Get()),
                                         tabletest::WorldBox(table->infoText->get_transform().Get()) })
        EXPECT_TRUE(tabletest::Apart(banner, other)) << "the banner over the result line, the pots or the rule lines";
    EXPECT_LE(banner.right - banner.left, 0.4f * (screen.right - screen.left)) << "the banner runs across the felt's middle";
    // The bank's mark leaves its seat's hand value in view (it lay over the badge).
    SeatView* bank = table->seatViews[size_t(TableControllerA::bankerSeatIndex)].Get();
    ScriptRef<api::Transform> mark = bank->get_transform()->Find(ScriptStringNew("BankerMark").Get());
    ASSERT_TRUE(mark);
    EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(mark.Get()), tabletest::WorldBox(bank->labelledMarkers[0]->get_transform().Get()))) << "the bank's mark over its hand value";
    for (size_t i = 0; i < table->seatViews.size(); ++i)
    {
        SCOPED_TRACE(i);
        SeatView* seat = table->seatViews[i].Get();
        const tabletest::Box plate = tabletest::WorldBox(seat->occupiedMarker->get_transform().Get());
        EXPECT_LT(gap(card, ownLine), gap(card, plate)) << "the own card stands nearer this seat than the own line";
        for (api::GameObject* part : { seat->occupiedMarker.Get(), seat->sitButton.Get(), seat->cards[0].Get(), seat->cards[1].Get(), seat->betLabel.Get() })
            for (const tabletest::Box& box : { card, banner })
                EXPECT_TRUE(tabletest::Apart(box, tabletest::WorldBox(part->get_transform().Get())));
    }
}

// The exit button's hint ("Leave the room here"), folded out, on a canvas of the game's size: it
// lies on the screen, its words (in a font of the game's metrics) in its plate, and clear of every
// other graphic shown at the start (the header's buttons and figures, the seats, the board), bar
// the backdrops (the room's picture, the felt). It folded out over the header's
// buttons right of the exit button. At the banker table every seat is taken too, each showing
// its plate, name and figure, its cards, hand value and payout: the hint lay over the upper right
// seat's plate.
TEST_F(HoldemTableLines, TheExitButtonsHintLiesClearOfTheHeadersButtonsAndTheSeats)
{
    struct Case
    {
        const char* table;
        std::function<ScriptRef<api::GameObject>(SceneFixture&)> start;
    };
    const char* texts = "room_dialog_hint,Leave the room here\n";
    const Case cases[] = {
        { "hold'em",
          [&](SceneFixture& f) {
              PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
              NetworkEvents::GetInstance()->currentRoom = std::make_shared<TableRecord0>();
              ScriptRef<api::GameObject> canvas;
              EXPECT_NE(f.StartOnGameCanvas(BuildTableA2Screen, texts, canvas), nullptr);
              return canvas;
          } },
        { "banker",
          [&](SceneFixture& f) {
              NetworkEvents::GetInstance()->GroupE.Selection = std::make_shared<TableRecord2>();
              PlayerRegistry::GetInstance()->SetLocalPlayer("me", "");
              PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
              ScriptRef<api::GameObject> canvas;
              TableControllerA* table = f.StartOnGameCanvas(BuildTableAScreen, texts, canvas);
              EXPECT_NE(table, nullptr);
              NetworkEvents::GetInstance()->GroupE.Selection.reset();
              for (size_t i = 0; table != nullptr && i < table->seatViews.size(); ++i)
              {
                  SeatView* seat = table->seatViews[i].Get();
                  seat->sitButton->SetActive(false);
                  seat->occupiedMarker->SetActive(true);
                  seat->nameLabel->set_text(ScriptStringNew("bot3@Roy..").Get());
                  seat->amountLabel->set_text(ScriptStringNew("100,000").Get());
                  for (int32_t c = 0; c < 2; ++c)
                      seat->cards[size_t(c)]->SetActive(true);
                  seat->labelledMarkers[0]->SetActive(true);
                  seat->winnerBadge->SetActive(true);
                  seat->payoutText->set_text(ScriptStringNew("1,000").Get());
              }
              return canvas;
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.table);
        SceneFixture f;
        ScriptRef<api::GameObject> canvas = c.start(f);
        ASSERT_TRUE(canvas);
        ScriptRef<api::Transform> dialog = canvas->get_transform()->Find(ScriptStringNew("RoomDialog").Get());
        ASSERT_TRUE(IsAlive(dialog.Get()));
        ScriptRef<api::Transform> hint = dialog->Find(ScriptStringNew("Hint").Get());
        ASSERT_TRUE(IsAlive(hint.Get()));
        hint->get_gameObject()->SetActive(true);
        hint->set_localScale(api::Vector3{ 1.0f, 1.0f, 1.0f });
        const tabletest::Box box = tabletest::WorldBox(hint.Get());
        EXPECT_TRUE(tabletest::Inside(box, tabletest::WorldBox(canvas->get_transform().Get()))) << "the screen";
        ScriptRef<api::Transform> words = hint->Find(ScriptStringNew("Text").Get());
        ASSERT_TRUE(IsAlive(words.Get()));
        ScriptRef<ui::Text> text = words->GetComponent<ui::Text>();
        ASSERT_TRUE(text);
        EXPECT_EQ(TextOf(text.Get()), "Leave the room here");
        text->set_font(Font());
        EXPECT_TRUE(tabletest::Inside(tabletest::DrawnBox(text.Get()), box)) << "its plate";

        size_t compared = 0;
        std::function<void(api::Transform*)> walk = [&](api::Transform* node) {
            if (!node->get_gameObject()->get_activeInHierarchy() || node == hint.Get())
                return;
            if (node->GetComponent<ui::Image>() || node->GetComponent<ui::Text>() || node->GetComponent<ui::RawImage>())
            {
                const tabletest::Box other = tabletest::WorldBox(node);
                const std::string name = Utf8(node->get_name());
                if (name != "Background" && name != "Felt")
                {
                    ++compared;
                    EXPECT_TRUE(tabletest::Apart(box, other)) << Utf8(node->get_parent()->get_name()) << "/" << Utf8(node->get_name()) << " lies under it";
                }
            }
            for (int32_t i = 0; i < node->get_childCount(); ++i)
                walk(node->GetChild(i).Get());
        };
        walk(canvas->get_transform().Get());
        EXPECT_GT(compared, 10u) << "the scene's graphics were read";
    }
}

// "alice" signed in with 20,000 to a local game server started with the options, in its lobby
// room; at its end, however the test ended, the session is let go and its extension is the one
// before.
struct SignedInSession
{
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = SessionManager::GetInstance();
    const std::string extension = session->ExtensionName;

    SignedInSession(SceneFixture& f, const gameserver::GameServerOptions& options) : server(clienttest::StartServer(options))
    {
        PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(20000.0);
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
        SignInToLobbyRoom(f.scope, session, server->LegacyPort(), "alice");
    }
    ~SignedInSession()
    {
        session->GetClient().Disconnect();
        session->ExtensionName = extension;
    }
    SignedInSession(const SignedInSession&) = delete;
    SignedInSession& operator=(const SignedInSession&) = delete;
};

// The hold'em scene in a dealer room of the local game server, with no bots (no hand starts) and
// buy-ins of 200 to 2,000: "alice" signed in with the balance and in the room (whose record holds
// a big stake of 10 and a top buy-in of 2,000), the scene built and started; the session let go
// at the end.
struct DealerRoomScene
{
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = SessionManager::GetInstance();
    const std::string extension = session->ExtensionName;
    TableControllerA2* table = nullptr;

    DealerRoomScene(SceneFixture& f, int64_t balance)
    {
        gameserver::RoomConfig dealerRoom{ "Dealer A2", "tables", 9, "" };
        dealerRoom.dealer = true;
        dealerRoom.table.bots = 0;
        dealerRoom.table.minBuyIn = 200;
        dealerRoom.table.maxBuyIn = 2000;
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        options.rooms.push_back(dealerRoom);
        server = clienttest::StartServer(options);
        server->SetBalance("alice", balance);
        PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
        auto room = std::make_shared<TableRecord0>();
        room->RoomName = dealerRoom.name;
        room->amountB = 10.0;
        room->amountC = 2000.0;
        NetworkEvents::GetInstance()->currentRoom = room;
        SignInToLobbyRoom(f.scope, session, server->LegacyPort(), "alice");
        JoinTableRoom(f.scope, session, dealerRoom.name);
        table = f.StartOnRoot(BuildTableA2Screen);
    }
    ~DealerRoomScene()
    {
        session->GetClient().Disconnect();
        session->ExtensionName = extension;
    }
};

// The hold'em scene in a dealer room of the local game server, with a balance under the room's
// bottom buy-in: a tap on a free seat asks for it, the server's balance reply opens the seat
// buy-in (panel 1) showing the balance and the room's range, its refusal comes as a notice, and
// the panel stays until its close button hides it through the table; the table's own top-up
// choices are another place, whose close leaves an open panel 1 alone.
TEST(TableScenes, TheHoldemBalanceReplyOpensTheSeatBuyInAndItsCloseHidesIt)
{
    SceneFixture f;
    ActiveSceneNamed scene{ A2L::SceneTable0 };
    DealerRoomScene dealer(f, 150);
    TableControllerA2* table = dealer.table;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::Transform> panel = f.root->get_transform()->Find(ScriptStringNew("SeatBuyInPanel").Get());
    ASSERT_TRUE(panel) << "the scene holds the seat buy-in";
    ScriptRef<api::Transform> window = panel->Find(ScriptStringNew("Root/Window").Get());
    ASSERT_TRUE(window);
    ScriptRef<api::GameObject> shown = panel->Find(ScriptStringNew("Root").Get())->get_gameObject();
    auto text = [&](const char* name) { return TextOf(window->Find(ScriptStringNew(name).Get())->GetComponent<ui::Text>().Get()); };
    EXPECT_FALSE(shown->get_activeSelf());
    const size_t messagesBefore = manager->messages.size();

    table->seatViews[2]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return shown->get_activeInHierarchy() && manager->messages.size() > messagesBefore; }));
    EXPECT_TRUE(manager->IsPanelOpen(A2L::kBuyInPanel));
    EXPECT_EQ(text("Balance"), GameUtility::FormatNumber(150.0));
    EXPECT_EQ(text("Minimum"), GameUtility::FormatNumber(200.0));
    EXPECT_EQ(text("Maximum"), GameUtility::FormatNumber(2000.0));
    EXPECT_FALSE(local->seated);
    EXPECT_EQ(manager->messages.back(), Localization::Get(A2L::TextSitRefused));

    // The top-up choices' close hides them only.
    table->buyInPanel->SetActive(true);
    table->buyInPanel->get_transform()->Find(ScriptStringNew("Close").Get())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_FALSE(table->buyInPanel->get_activeSelf());
    EXPECT_TRUE(manager->IsPanelOpen(A2L::kBuyInPanel));

    // The buy-in's close: the panel goes, the top-up choices stay as they are.
    table->buyInPanel->SetActive(true);
    window->Find(ScriptStringNew("Close").Get())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_TRUE(FramesUntil(f.scope, [&] { return !shown->get_activeSelf(); }));
    EXPECT_FALSE(manager->IsPanelOpen(A2L::kBuyInPanel));
    EXPECT_TRUE(table->buyInPanel->get_activeSelf());
}

// The hold'em scene signed in to the local game server: a tap on seat 0's free-seat button asks
// for the seat, and the server's scripted hand seats the player there, deals his two cards and
// the flop: board positions 0 to 2 show the library's faces of the flop, 3 and 4 stay hidden.
TEST(TableScenes, TheHoldemScenePlaysTheServedHandFromASeatTap)
{
    using Hand = gameserver::HoldemScriptHand;
    SceneFixture f;
    ActiveSceneNamed scene{ A2L::SceneTable0 };
    auto room = std::make_shared<TableRecord0>();
    room->RoomName = "Royal Flush";
    NetworkEvents::GetInstance()->currentRoom = room;
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    const SignedInSession signedIn(f, options);
    gameserver::GameServer* server = signedIn.server.get();
    TableControllerA2* table = f.StartOnRoot(BuildTableA2Screen);

    table->seatViews[0]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_EQ(table->localSeatIndex, 0);
    ScriptRef<api::Transform> board = table->boardCards->get_transform();
    EXPECT_TRUE(FramesUntil(f.scope, [&] { return board->GetChild(2)->get_gameObject()->get_activeSelf(); }));
    SeatView* own = table->seatViews[size_t(Hand::kUserSeat)].Get();
    EXPECT_TRUE(own->occupiedMarker->get_activeSelf());
    EXPECT_EQ(TextOf(own->nameLabel.Get()), "alice");
    EXPECT_TRUE(PlayerRegistry::GetInstance()->GetLocalPlayer()->seated);
    EXPECT_TRUE(table->seatViews[size_t(Hand::kOtherSeat)]->occupiedMarker->get_activeSelf());
    ScriptRef<api::Transform> library = table->cardSprites->get_transform();
    auto face = [&](const int32_t (&card)[2]) {
        ScriptRef<api::Transform> found = library->Find(ScriptStringNew(CardNames::Build(card[0], card[1]).c_str()).Get());
        return found ? found->GetComponent<ui::Image>()->get_sprite().Get() : nullptr;
    };
    for (int32_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(own->cards[c]->GetComponent<ui::Image>()->get_sprite().Get(), face(Hand::kHoleCards[c]));
    }
    for (int32_t j = 0; j < 5; ++j)
    {
        SCOPED_TRACE(j);
        ScriptRef<api::GameObject> slot = board->GetChild(j)->get_gameObject();
        EXPECT_EQ(slot->get_activeSelf(), j < 3);
        if (j < 3)
        {
            EXPECT_EQ(slot->GetComponent<ui::Image>()->get_sprite().Get(), face(Hand::kFlop[j]));
        }
    }
    std::vector<std::string> commands;
    for (const auto& record : server->GameRecords("alice"))
        if (record.kind == "command")
            commands.push_back(record.detail);
    EXPECT_EQ(commands, std::vector<std::string>{ GameLiterals::TableControllers::CmdSitDown2 });
}

// The hold'em scene in a dealer room of the local game server: the table dialog's way back to
// the lobby reaches the server as the tables' command, and the stand-up the server answers with
// (the dealer's, for a seated player; at once, for one who watches) takes the player through the
// loading scene back to the lobby.
TEST(TableScenes, TheHoldemSceneLeavesForTheLobbyThroughItsTableDialog)
{
    for (const bool seated : { false, true })
    {
        SCOPED_TRACE(seated ? "seated" : "watching");
        SceneFixture f;
        ActiveSceneNamed scene{ A2L::SceneTable0 };
        NetworkEvents::GetInstance()->Leaving = false;
        DealerRoomScene dealer(f, 5000); // no hand starts: a seated player stands up at once
        TableControllerA2* table = dealer.table;
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        if (seated)
        {
            table->seatViews[2]->sitButton->GetComponent<ui::Button>()->get_onClick()->Invoke();
            ASSERT_TRUE(FramesUntil(f.scope, [&] { return local->seated; }));
            // The balance reply before the seat opened the seat buy-in; the seat taken closed it.
            f.scope.Frames(2, 0.1);
            EXPECT_FALSE(UIManager::GetInstance()->IsPanelOpen(A2L::kBuyInPanel));
            EXPECT_FALSE(f.root->get_transform()->Find(ScriptStringNew("SeatBuyInPanel/Root").Get())->get_gameObject()->get_activeSelf());
        }
        // The scene a leave goes on to (the engine's load is not run here).
        std::optional<SceneLoadsRecorded> sceneLoads(std::in_place);

        ScriptRef<api::Transform> node = f.root->get_transform()->Find(ScriptStringNew("RoomDialog").Get());
        ASSERT_TRUE(node);
        RoomDialog* dialog = node->GetComponent<RoomDialog>().Get();
        ASSERT_NE(dialog, nullptr);
        dialog->topButton->get_onClick()->Invoke();
        EXPECT_TRUE(TableControllerA2::LeavePending);
        EXPECT_TRUE(FramesUntil(f.scope, [&] { return !RequestedScenes().empty(); }));
        sceneLoads.reset();
        EXPECT_EQ(RequestedScenes().empty() ? std::string() : RequestedScenes().back(), A2L::SceneLoading);
        EXPECT_TRUE(NetworkEvents::GetInstance()->Leaving);
        EXPECT_FALSE(TableControllerA2::LeavePending);
        EXPECT_FALSE(local->seated);
        EXPECT_FALSE(table->seatViews[2]->occupiedMarker->get_activeSelf());
        NetworkEvents::GetInstance()->Leaving = false;
        local->seated = false;
    }
}

// The banker scene signed in to the local game server: a tap on seat 3's button takes the seat,
// and the server's scripted hand runs to the banker's payout at that seat.
TEST(TableScenes, TheBankerScenePlaysTheServedHandToTheBankersPayout)
{
    // Played on the desktop, whose chat line the screen then offers.
    struct DesktopPlatform
    {
        DesktopPlatform() { SetRunningPlatformForTests(0); }
        ~DesktopPlatform() { SetRunningPlatformForTests(-1); }
    } desktop;
    SceneFixture f;
    ActiveSceneNamed scene{ AL::SceneTable2 };
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    const SignedInSession signedIn(f, options);
    gameserver::GameServer* server = signedIn.server.get();
    TableControllerA* table = f.StartOnRoot(BuildTableAScreen);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->seatViews.size(), 8u);
    EXPECT_EQ(TextOf(table->playerNameText.Get()), "alice");
    // The scene's stream, its button and the table dialog: the media button stops the stream,
    // its caption reads off and the cover shows; the dialog is laid out behind its exit button.
    ASSERT_TRUE(IsAlive(table->mediaPlayer.Get()));
    ASSERT_TRUE(IsAlive(table->tableDialog.Get()));
    EXPECT_FALSE(table->mediaCover->get_activeSelf());
    table->mediaOn = true;
    table->ToggleMedia();
    EXPECT_EQ(TextOf(table->mediaButtonLabel.Get()), AL::LitMediaOffLabel);
    EXPECT_TRUE(table->mediaCover->get_activeSelf());
    table->ToggleMedia();
    EXPECT_EQ(TextOf(table->mediaButtonLabel.Get()), AL::LitMediaOnLabel);
    // The tap on seat 3's free-seat button: the button the event system selected names the seat.
    ScriptRef<api::GameObject> events = f.scope.MakeObject("EventSystem");
    events->AddComponent<api::EventSystems::EventSystem>();
    api::GameObject* sit = table->seatViews[2]->sitButton.Get();
    EXPECT_EQ(Utf8(sit->get_name().Get()), std::string(AL::ObjSeatPrefix) + "2");
    api::EventSystems::EventSystem::get_current()->SetSelectedGameObject(sit);
    sit->GetComponent<ui::Button>()->get_onClick()->Invoke();
    // The table turned navigation off on its controls (key navigation is not on): a press on the
    // sound button selects nothing, so the shared handler, which routes by the selected control's
    // name, has nothing to run; the button's own click is what toggles the sound.
    {
        api::EventSystems::EventSystem* system = api::EventSystems::EventSystem::get_current().Get();
        system->SetSelectedGameObject(nullptr);
        ScriptRef<api::Transform> soundNode = f.root->get_transform()->Find(ScriptStringNew("Sound").Get());
        ASSERT_TRUE(soundNode);
        ScriptRef<ui::Button> soundButton = soundNode->GetComponent<ui::Button>();
        ScriptRef<api::EventSystems::PointerEventData> press = api::EventSystems::PointerEventData::New(system);
        press->button = api::EventSystems::PointerEventData::InputButton::Left;
        soundButton->OnPointerDown(press.Get());
        EXPECT_EQ(system->get_currentSelectedGameObject().Get(), nullptr);
        const bool soundWas = table->soundOn;
        table->OnTableButton();
        EXPECT_EQ(table->soundOn, soundWas) << "the shared handler found no control";
        soundButton->get_onClick()->Invoke();
        EXPECT_EQ(table->soundOn, !soundWas);
        table->ToggleSound();
        system->SetSelectedGameObject(sit);
    }
    SeatView* seat = table->seatViews[2].Get();
    EXPECT_TRUE(FramesUntil(f.scope, [&] { return TextOf(seat->payoutText.Get()) == GameUtility::FormatNumber(900.0); }));
    EXPECT_EQ(table->localSeatIndex, 2);
    EXPECT_TRUE(seat->occupiedMarker->get_activeSelf());
    EXPECT_TRUE(seat->cards[0]->get_activeSelf());

    // Seated, the show-cards button asks the table to show the player's cards.
    ASSERT_TRUE(table->seatedPanel->get_activeSelf());
    table->seatedPanel->get_transform()->Find(ScriptStringNew("RevealCards").Get())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    EXPECT_TRUE(FramesUntil(f.scope, [&] { return !gameserver::CommandRecords(server->GameRecords("alice"), AL::CmdRevealCards).empty(); }))
        << "the server never heard the show-cards request";
    // Seated, switching an option tells the table at once; an option whose amount is above the
    // stack is switched off and told as none, once (the switch-offs send nothing of their own).
    // Each step ends with a show-cards request: the server reads a connection's requests in
    // order, so every option sent before it is recorded when it is.
    auto optionsSent = [&] {
        std::vector<std::string> sent;
        for (const auto& record : gameserver::CommandRecords(server->GameRecords("alice"), AL::CmdAutoOption))
            sent.push_back(record.params.count(AL::KeyAutoOption) != 0 ? record.params.at(AL::KeyAutoOption) : "?");
        return sent;
    };
    auto shown = [&] { return gameserver::CommandRecords(server->GameRecords("alice"), AL::CmdRevealCards).size(); };
    auto settle = [&] {
        const size_t reveals = shown();
        table->RequestRevealCards();
        ASSERT_TRUE(FramesUntil(f.scope, [&] { return shown() == reveals + 1; }));
    };
    auto setAmount = [&](ui::Toggle* toggle, const char* amount) {
        ScriptRef<api::Transform> label = toggle->get_transform()->Find(ScriptStringNew(GameLiterals::TableControllers::ChildLabel).Get());
        ASSERT_TRUE(label);
        label->GetComponent<ui::Text>()->set_text(ScriptStringNew(amount).Get());
    };
    setAmount(table->autoOption1Toggle.Get(), "100");
    setAmount(table->autoOption2Toggle.Get(), "99,999,999");
    settle();
    std::vector<std::string> expected = optionsSent();
    table->autoOption1Toggle->set_isOn(true);
    settle();
    expected.push_back("1");
    EXPECT_EQ(optionsSent(), expected) << "the first option, at once";
    table->autoOption1Toggle->set_isOn(false);
    settle();
    expected.push_back("0");
    EXPECT_EQ(optionsSent(), expected) << "no option";
    table->autoOption2Toggle->set_isOn(true);
    settle();
    expected.push_back("0");
    EXPECT_EQ(optionsSent(), expected) << "above the stack: told as none, once";
    EXPECT_FALSE(table->autoOption2Toggle->get_isOn());
    // The desktop chat button opens the chat line, whose return sends the line and keeps
    // the line open for the next.
    f.root->get_transform()->Find(ScriptStringNew("DesktopChatButton").Get())->GetComponent<ui::Button>()->get_onClick()->Invoke();
    ASSERT_TRUE(table->desktopChatInput->get_gameObject()->get_activeSelf());
    table->desktopChatInput->set_text(ScriptStringNew("nice hand").Get());
    table->desktopChatInput->SendOnSubmit();
    EXPECT_EQ(Utf8(table->desktopChatInput->get_text().Get()), "");
    EXPECT_EQ(api::EventSystems::EventSystem::get_current()->get_currentSelectedGameObject().Get(), table->desktopChatInput->get_gameObject().Get());
}
} // namespace tablecontrollerascenestests

namespace tablecontrollerascenestests
{
// The banker scene's payout figures are the round's: a seat's payout and the banker's take under
// their plates go with the next round's clearing, whichever of its replies comes first (they once
// stayed on the felt, last round's figures under the next round's bets).
TEST(TableScenes, TheBankerScenesPayoutFiguresGoWithTheirRound)
{
    struct Case
    {
        const char* name;
        std::function<void(TableControllerA&)> clear;
    };
    const std::vector<std::string> names(8, "p");
    for (const Case& c : { Case{ "the new round", [&](TableControllerA& t) { t.OnNewRound(names); } },
                           Case{ "the countdown's start", [](TableControllerA& t) { t.OnCountdownStart(10); } } })
    {
        SCOPED_TRACE(c.name);
        SceneFixture f;
        // The fixture's scope puts the text table and the language back.
        auto texts = std::make_shared<LocalizationTable>();
        texts->LoadText((std::string("key,a\n") + tablescenekit::kPayoutCaptionKey + ",won\nbanker_take_caption,taken\n").c_str());
        Localization::CurrentTable = texts;
        Localization::CurrentLanguage = 0;
        PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
        TableControllerA* table = f.StartOnRoot(BuildTableAScreen);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->seatViews.size(), 8u);
        table->OnBankerPays(2, 900.0);
        table->OnBankerCollects(6, 400.0);
        SeatView* paid = table->seatViews[1].Get();
        SeatView* banker = table->seatViews[size_t(TableControllerA::bankerSeatIndex)].Get();
        EXPECT_TRUE(paid->payoutText->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(TextOf(paid->payoutText.Get()), GameUtility::FormatNumber(900.0));
        EXPECT_TRUE(banker->payoutText->get_gameObject()->get_activeInHierarchy());
        EXPECT_EQ(TextOf(banker->payoutText.Get()), GameUtility::FormatNumber(400.0));
        // Each figure has its caption after it, shown with it: a seat's gain "won", the bank's
        // take "taken" (its gross take read as "won" claimed more than its stack gained).
        for (const auto& [seat, word] : { std::pair<SeatView*, std::string>{ paid, "won" }, std::pair<SeatView*, std::string>{ banker, "taken" } })
        {
            ScriptRef<api::Transform> caption = seat->payoutText->get_transform()->Find(ScriptStringNew("Caption").Get());
            ASSERT_TRUE(caption) << "seat " << seat->seatIndex;
            EXPECT_TRUE(caption->get_gameObject()->get_activeInHierarchy()) << "seat " << seat->seatIndex;
            EXPECT_EQ(TextOf(caption->get_gameObject()->GetComponent<ui::Text>().Get()), word) << "seat " << seat->seatIndex;
        }
        c.clear(*table);
        for (SeatView* seat : { paid, banker })
        {
            EXPECT_FALSE(seat->payoutText->get_gameObject()->get_activeInHierarchy())
                << "seat " << seat->seatIndex << " still shows last round's " << TextOf(seat->payoutText.Get());
            EXPECT_FALSE(seat->payoutText->get_transform()->Find(ScriptStringNew("Caption").Get())->get_gameObject()->get_activeInHierarchy())
                << "seat " << seat->seatIndex << "'s caption stays";
        }
    }
}
// The banker table's round count-down through the replies that write it, on a canvas of the game's
// size: its clock stands before its digits (drawn in a font of the game's metrics) while they show
// a number, and nowhere while they show none, as the table opens and after the count-down's end,
// which empties the digits and leaves them shown. Bare, a "9" on the felt said nothing of what it
// counted; a clock alone would count nothing.
TEST_F(HoldemTableLines, TheBankerScenesCountdownShowsItsClockBeforeItsNumberOnly)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    ScriptRef<api::GameObject> canvas;
    TableControllerA* table = f.StartOnGameCanvas(BuildTableAScreen, "key,a\n", canvas);
    ASSERT_NE(table, nullptr);
    ui::Text* digits = table->countdownText.Get();
    digits->set_font(Font());
    ScriptRef<api::Transform> clock = digits->get_transform()->Find(ScriptStringNew("Clock").Get());
    ASSERT_TRUE(clock) << "the count-down has no clock";
    struct Step
    {
        const char* name;
        std::function<void(TableControllerA&)> reply;
        const char* text;
        bool shown; // the digits' object
    };
    // One after another, as a round writes them.
    const Step steps[] = {
        { "the table opens", [](TableControllerA&) {}, "", true },
        { "the count-down's start", [](TableControllerA& t) { t.OnCountdownStart(15); }, "15", true },
        { "its tick", [](TableControllerA& t) { t.CountdownTick(); }, "14", true },
        { "the count-down's end", [](TableControllerA& t) { t.OnCountdownEnd(); }, "", true },
        { "the bet count-down", [](TableControllerA& t) { t.OnBetCountdown(7, false); }, "7", true },
        { "the bet count-down at 0", [](TableControllerA& t) { t.OnBetCountdown(0, false); }, "0", false },
        { "the next count-down's start", [](TableControllerA& t) { t.OnCountdownStart(10); }, "10", true },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.reply(*table);
        f.scope.Frames(1, 0.1);
        ASSERT_EQ(TextOf(digits), step.text);
        EXPECT_EQ(digits->get_gameObject()->get_activeInHierarchy(), step.shown);
        const bool numbered = step.shown && *step.text != '\0';
        EXPECT_EQ(clock->get_gameObject()->get_activeInHierarchy(), numbered) << (numbered ? "a number with no clock" : "a clock with no number");
        if (!numbered)
            continue;
        const tabletest::Box icon = tabletest::WorldBox(clock.Get());
        const tabletest::Box drawn = tabletest::DrawnBox(digits);
        EXPECT_LE(icon.right, drawn.left) << "the clock runs into the digits";
        EXPECT_GT(icon.top, drawn.bottom) << "the clock beside the digits";
        EXPECT_LT(icon.bottom, drawn.top) << "the clock beside the digits";
    }
}

// The betting panel the countdown's tick opens again while she sits reads the bet she has down,
// with what she adds to it (it read "0" with her 500 on the felt); a new round starts it from 0,
// and its repeat offers her last bet at the table.
TEST(TableScenes, TheBankerScenesReopenedBettingPanelReadsTheBetDown)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
    TableControllerA* table = f.StartOnRoot(BuildTableAScreen);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(IsAlive(table->betEntry.Get()));
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    local->seated = true;
    local->SetNumber(0);
    table->localSeatIndex = 0;
    table->seatViews[0]->amountLabel->set_text(ScriptStringNew("3,000").Get());
    UIManager* manager = UIManager::GetInstance();
    const auto reopened = [&] {
        if (manager->IsPanelOpen(AL::kBettingPanel))
            manager->ClosePanel(AL::kBettingPanel, nullptr);
        table->CountdownTick();
        f.scope.Frames(1, 0.1);
        EXPECT_TRUE(manager->IsPanelOpen(AL::kBettingPanel));
        return TextOf(table->betEntry->amountText.Get());
    };
    EXPECT_EQ(reopened(), "0") << "no bet down";
    table->OnBetPlaced(1, { 500.0 });
    EXPECT_FALSE(manager->IsPanelOpen(AL::kBettingPanel)) << "the taken bet closes the panel";
    EXPECT_EQ(reopened(), GameUtility::FormatNumber(500.0)) << "reopened with her bet down";
    table->betEntry->AddAmount(100);
    EXPECT_EQ(TextOf(table->betEntry->amountText.Get()), GameUtility::FormatNumber(600.0)) << "what she adds counts on the bet down";
    EXPECT_DOUBLE_EQ(table->betEntry->amount, 100.0) << "the confirm sends only what she adds";
    // The repeat offers the table's last bet (the one the server took for her seat), not the
    // last amount another scene's panel confirmed.
    const double lastBet = GlobalSettings::lastBetAmount;
    GlobalSettings::lastBetAmount = 200.0;
    table->betEntry->RepeatLast();
    EXPECT_EQ(TextOf(table->betEntry->amountText.Get()), GameUtility::FormatNumber(1000.0)) << "the repeated bet counts on the bet down";
    table->OnNewRound(std::vector<std::string>(8, "p"));
    EXPECT_EQ(reopened(), "0") << "the next round's panel";
    table->betEntry->RepeatLast();
    EXPECT_EQ(TextOf(table->betEntry->amountText.Get()), GameUtility::FormatNumber(500.0)) << "the next round's repeat offers her last bet";
    GlobalSettings::lastBetAmount = lastBet;
    manager->ClosePanel(AL::kBettingPanel, nullptr);
    local->seated = false;
    local->SetNumber(-1);
}
// The bet the server takes for her seat closes the betting panel whether or not it is open, and
// the close takes the UI manager's backdrop down with it; another seat's bet leaves both.
TEST(TableScenes, TheBankerScenesOwnBetClosesTheBettingPanelOpenOrNot)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
    TableControllerA* table = f.StartOnRoot(BuildTableAScreen);
    ASSERT_NE(table, nullptr);
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    local->seated = true;
    local->SetNumber(0);
    table->localSeatIndex = 0;
    for (const ScriptRef<SeatView>& seat : table->seatViews)
        seat->amountLabel->set_text(ScriptStringNew("3,000").Get());
    UIManager* manager = UIManager::GetInstance();
    ScriptRef<api::GameObject> backdrop = manager->backdrop;
    manager->backdrop = f.scope.MakeObject("Backdrop");
    ASSERT_FALSE(manager->IsPanelOpen(AL::kBettingPanel));
    table->OnBetPlaced(2, std::vector<double>(8, 500.0));
    EXPECT_TRUE(manager->backdrop->get_activeSelf()) << "another seat's bet";
    table->OnBetPlaced(1, std::vector<double>(8, 500.0));
    EXPECT_FALSE(manager->backdrop->get_activeSelf()) << "her own bet";
    EXPECT_FALSE(manager->IsPanelOpen(AL::kBettingPanel));
    manager->backdrop = backdrop;
    local->seated = false;
    local->SetNumber(-1);
}
// A seat's bet comes to rest by its own seat, on every seat round the felt: each chip nearer to
// it than to any other seat, and off the game's rule lines (a lower side seat's chips lay over
// the last line's end). A seat that adds to its bet in the round has its pile lie where the
// first bet's did: piled on it, the second bet's chips stood four high over the last line.
TEST(TableScenes, TheBankerScenesBetsComeToRestByTheirSeat)
{
    for (const std::vector<double>& placed : { std::vector<double>{ 500.0 }, std::vector<double>{ 500.0, 800.0 } })
    {
        SCOPED_TRACE(std::to_string(placed.size()) + " bet(s) in the round");
        SceneFixture f;
        // The table's own scene, where a landed chip moves left.
        ActiveSceneNamed scene{ AL::SceneTable2 };
        PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
        TableControllerA* table = f.StartOnRoot(BuildTableAScreen);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->seatViews.size(), 8u);
        const tabletest::Box lines = tabletest::WorldBox(table->infoText->get_transform().Get());
        for (int32_t i = 0; i < 8; ++i)
        {
            if (i == TableControllerA::bankerSeatIndex)
                continue; // the bank never bets
            SCOPED_TRACE("seat " + std::to_string(i));
            SeatView* seat = table->seatViews[size_t(i)].Get();
            seat->amountLabel->set_text(ScriptStringNew("3,000").Get());
            for (double bet : placed)
            {
                std::vector<double> bets(8, 0.0);
                bets[size_t(i)] = bet;
                table->OnBetPlaced(i + 1, bets);
                f.scope.Frames(40, 0.05);
            }
            ScriptRef<api::Transform> stack = seat->chipStack->get_transform();
            int32_t resting = 0;
            for (int32_t k = 0; k < stack->get_childCount(); ++k)
            {
                ScriptRef<api::Transform> chip = stack->GetChild(k);
                if (!chip->get_gameObject()->get_activeSelf())
                    continue;
                ++resting;
                const api::Vector3 at = chip->get_position();
                auto distance = [&](SeatView* other) {
                    const api::Vector3 place = other->get_transform()->get_position();
                    return std::hypot(at.x - place.x, at.y - place.y);
                };
                for (int32_t j = 0; j < 8; ++j)
                {
                    if (j == i)
                        continue;
                    EXPECT_LT(distance(seat), distance(table->seatViews[size_t(j)].Get())) << "chip " << k << " lies nearer seat " << j;
                }
                EXPECT_TRUE(tabletest::Apart(tabletest::WorldBox(chip.Get()), lines)) << "chip " << k << " lies over the rule lines";
            }
            EXPECT_GT(resting, 0) << "no chip came to rest";
            EXPECT_LE(resting, 2) << "one bet's pile";
        }
    }
}

// A tap on a taken seat's plate shows that seat's player in the seat popup; a free seat's plate
// is hidden and its button takes the seat instead.
// The banker scene's room command button: its press, and the shared button handler reading it
// as the selected control (the remote control's key), each send the room command through the
// table's sender, and the local server receives it from the signed-in player.
TEST(TableScenes, TheBankerScenesRoomCommandButtonSendsTheRoomCommandToTheServer)
{
    namespace F = GameLiterals::FifthRoom;
    SceneFixture f;
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    std::unique_ptr<gameserver::GameServer> server = clienttest::StartServer(options);
    SessionManager* session = SessionManager::GetInstance();
    const std::string extension = session->ExtensionName;
    PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    SignInToLobbyRoom(f.scope, session, server->LegacyPort(), "alice");
    f.root->SetActive(false);
    TableControllerA* table = BuildTableAScreen(f.root.Get(), f.root.Get());
    f.GivePictures(table->cardSprites.Get());
    f.root->SetActive(true);
    f.scope.Frames(1, 0.1);
    ScriptRef<api::GameObject> events = f.scope.MakeObject("EventSystem");
    events->AddComponent<api::EventSystems::EventSystem>();
    ASSERT_TRUE(IsAlive(table->roomCommandSender.Get())) << "the table has no room command sender";
    ScriptRef<api::Transform> found = table->roomCommandSender->get_transform()->Find(ScriptStringNew(AL::ObjRoomCommandButton).Get());
    ASSERT_TRUE(found) << "the scene has no " << AL::ObjRoomCommandButton;
    ScriptRef<ui::Button> button = found->GetComponent<ui::Button>();
    ASSERT_TRUE(button) << AL::ObjRoomCommandButton << " is no button";
    struct Case
    {
        const char* name;
        std::function<void()> press;
    };
    const Case cases[] = {
        { "the button's press", [&] { button->get_onClick()->Invoke(); } },
        { "the shared handler on the selected button",
          [&] {
              api::EventSystems::EventSystem::get_current()->SetSelectedGameObject(found->get_gameObject().Get());
              table->OnTableButton();
          } },
    };
    size_t sent = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UIManager::GetInstance()->HideLoading(true);
        c.press();
        ++sent;
        EXPECT_TRUE(FramesUntil(f.scope, [&] { return gameserver::CommandRecords(server->GameRecords("alice"), F::kTokenFormBetCommand).size() >= sent; }))
            << "the server never heard the room command";
        EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown()) << "the command waits for its answer under the loading overlay";
    }
    UIManager::GetInstance()->HideLoading(true);
    session->GetClient().Disconnect();
    session->ExtensionName = extension;
}

TEST(TableScenes, TheBankerScenesTakenSeatShowsItsPlayerWhenTapped)
{
    SceneFixture f;
    PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
    PlayerRegistry::GetInstance()->GetLocalPlayer()->SetNumber(-1);
    auto bob = std::make_shared<PlayerInfo>("bob");
    bob->SetNumber(4);
    bob->SetAmount(2500.0);
    PlayerRegistry::GetInstance()->AddPlayer(bob);
    TableControllerA* table = f.StartOnRoot(BuildTableAScreen);
    ASSERT_NE(table, nullptr);
    SeatView* seat = table->seatViews[4].Get();
    seat->sitButton->SetActive(false);
    seat->occupiedMarker->SetActive(true);
    ASSERT_TRUE(IsAlive(seat->infoView.Get()));
    EXPECT_FALSE(seat->infoView->get_gameObject()->get_activeSelf());
    ScriptRef<ui::Button> plate = seat->occupiedMarker->GetComponent<ui::Button>();
    ASSERT_TRUE(plate) << "the plate of a taken seat is a button";
    plate->get_onClick()->Invoke();
    EXPECT_TRUE(seat->infoView->get_gameObject()->get_activeSelf());
    EXPECT_EQ(TextOf(seat->infoView->infoNameText.Get()), "bob");
    EXPECT_EQ(TextOf(seat->infoView->infoBalanceText.Get()), GameUtility::FormatNumber(2500.0));
    // The controller's empty handler answers a binding that names it and leaves the seat as it was.
    ScriptMethod* empty = ScriptClassGetMethod(api::ScriptClassOf<TableControllerA>(), "EmptyHandler", 0);
    ASSERT_NE(empty, nullptr);
    ScriptRef<ScriptException> raised;
    ScriptRuntimeInvoke(empty, table, nullptr, &raised);
    EXPECT_FALSE(raised);
    EXPECT_TRUE(seat->infoView->get_gameObject()->get_activeSelf());
}
} // namespace tablecontrollerascenestests
