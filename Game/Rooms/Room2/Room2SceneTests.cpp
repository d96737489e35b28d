// The second room's scene as the content builds it: four seats with three card rows of 5, 5 and
// 3 slots, the deck's faces under the room's own names, and a seated player's deal reaching the
// scene's arrange panel and the reveal its seat's rows.
#include "Game/Rooms/Room2/Room2Scene.h"
#include "Game/Rooms/Room2/Testing/Room2Table.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Tables/Shared/Testing/PicturePanelCheck.h"
#include "Game/Tables/Shared/Testing/SeatChipsCaptionCheck.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace room2scenetests
{
namespace api = OrvexEngine;
namespace R2 = Game::Room2Literals;

TEST(Room2Scene, TheSceneWiresTheRoomAndItsDealReachesThePanelAndTheRows)
{
    gametest::GameScope scope;
    room3testing::Room3Table::Reset();
    Game::RoomController2::TableSize = 4;
    Game::PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(5000.0);
    LogCapture quiet; // the kit's pictures are not in the tests' content
    ScriptRef<api::GameObject> root = scope.MakeObject("Room2");
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
    Game::RoomController2* room = Game::BuildRoom2(root.Get(), canvas.Get());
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
    room->OnDestroy();
    room->seatViews.clear();
    room->localSeat = -1;
    Game::RoomController2::TableSize = 0;
    room3testing::Room3Table::Reset();
}

// The scene's automatic side-bet switch: turned on, it confirms the local seat's open offer (the
// offer is sent and closes); turned off, it leaves a new offer open.
TEST(Room2Scene, TurningTheAutoSwitchOnConfirmsTheLocalSeatsOpenOffer)
{
    gametest::GameScope scope;
    room3testing::Room3Table::Reset();
    Game::RoomController2::TableSize = 4;
    LogCapture quiet; // the kit's pictures are not in the tests' content; no server here
    ScriptRef<api::GameObject> root = scope.MakeObject("Room2");
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
    Game::RoomController2* room = Game::BuildRoom2(root.Get(), canvas.Get());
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
    room->OnDestroy();
    room->seatViews.clear();
    room->localSeat = -1;
    Game::RoomController2::TableSize = 0;
    room3testing::Room3Table::Reset();
}

// The result snapshots open in the picture panel the scene places, from its captures button.
TEST(Room2Scene, TheResultSnapshotsOpenInThePicturePanel)
{
    gametest::GameScope scope;
    room3testing::Room3Table::Reset();
    Game::RoomController2::TableSize = 4;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    ScriptRef<api::GameObject> root = scope.MakeObject("Room2");
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
    Game::RoomController2* room = Game::BuildRoom2(root.Get(), canvas.Get());
    ASSERT_NE(room, nullptr);
    tabletest::ExpectHistoryOpensInPicturePanel(
        room->resultSnapshots, [&] { tabletest::ClickCapturesButton(canvas.Get()); },
        [&](double seconds) {
            for (double t = 0.0; t < seconds; t += 0.05)
                scope.Frame(0.05);
        });
    room->OnDestroy();
    room->seatViews.clear();
    Game::RoomController2::TableSize = 0;
    room3testing::Room3Table::Reset();
}
} // namespace room2scenetests
