// The fifth room's scene built from the kit: the table's card library holds a face for every code
// of the room's card enumeration (0 to 27), each the kit's card that code names, the no-card code's
// back, and none for a code past it; the capture history opens in the scene's picture panel.
#include "Game/Rooms/Room5/RoomController5Scene.h"

#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Tables/Effects/DealSteps.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/Testing/PicturePanelCheck.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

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
} // namespace room5scenetests
