// The older client's seat plate as the scene kit lays it out: whatever the figure under the
// player's name, the figure and its "chips" caption stay inside the plate.
#include "Game/Tables/OlderClient/TableSceneKit.h"

#include "Game/Tables/Shared/SeatView.h"
#include "Game/Tables/Shared/Testing/GameFontFixture.h"
#include "Game/Tables/Shared/Testing/SeatChipsCaptionCheck.h"
#include "Game/Tables/Shared/Testing/WorldBoxes.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutRebuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tablescenekittests
{
namespace api = OrvexEngine;

using tabletest::Box;
using tabletest::Inside;
using tabletest::WorldBox;

// The plate measured with the bold weight for figure and caption alike (the caption is drawn
// regular, narrower).
using TableSceneKit = tabletest::GameFontFixture;

TEST_F(TableSceneKit, ASeatPlatesFigureAndCaptionStayInsideThePlateUpToSixDigits)
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
    ScriptRef<api::GameObject> parts = scope.MakeObject("Parts");
    const Game::tablescenekit::ChipParts chips = Game::tablescenekit::AddChipParts(parts.Get());
    Game::SeatView* seat = Game::tablescenekit::Seat(canvas.Get(), 0, api::Vector3{ 0.0f, 0.0f, 0.0f }, api::Vector3{ 0.0f, 1.0f, 0.0f }, chips,
                                                     Game::tablescenekit::SeatLook{});
    ASSERT_NE(seat, nullptr);
    ASSERT_TRUE(tabletest::HasChipsCaption(seat->amountLabel.Get()));
    ScriptRef<api::Transform> figure = seat->amountLabel->get_transform();
    ScriptRef<api::Transform> caption = figure->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption);
    seat->amountLabel->set_font(Font());
    caption->GetComponent<api::UI::Text>()->set_font(Font());
    caption->GetComponent<api::UI::Text>()->set_text(ScriptStringNew("chips").Get());
    // A taken seat: its plate shows.
    seat->occupiedMarker->SetActive(true);
    // The plate is the player's node the figure lies on.
    ScriptRef<api::Transform> plate = figure->get_parent();
    ASSERT_TRUE(plate);
    const Box plateBox = WorldBox(plate.Get());
    for (const char* shown : { "0", "950", "10,000", "100,000", "999,999" })
    {
        SCOPED_TRACE(shown);
        seat->amountLabel->set_text(ScriptStringNew(shown).Get());
        // The figure's and the caption's rects follow their texts as the canvas lays them out.
        for (api::Transform* fitted : { figure.Get(), caption.Get() })
            api::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(static_cast<api::RectTransform*>(fitted));
        const Box figureBox = WorldBox(figure.Get());
        const Box captionBox = WorldBox(caption.Get());
        EXPECT_GE(figureBox.right - figureBox.left, seat->amountLabel->get_preferredWidth() - 0.5f) << "the figure's rect holds its text";
        ScriptRef<api::UI::Text> captionText = caption->GetComponent<api::UI::Text>();
        ASSERT_TRUE(captionText);
        ASSERT_GT(captionText->get_preferredWidth(), 0.0f) << "no font to measure with";
        EXPECT_GE(captionBox.right - captionBox.left, captionText->get_preferredWidth() - 0.5f) << "the caption's rect holds its text";
        EXPECT_TRUE(Inside(figureBox, plateBox)) << "the figure";
        EXPECT_TRUE(Inside(captionBox, plateBox)) << "the caption";
        EXPECT_GE(captionBox.left, figureBox.right) << "the caption after the figure";
    }
}
} // namespace tablescenekittests
