// The older client's seat plate as the scene kit lays it out: whatever the figure under the
// player's name, the figure and its "chips" caption stay inside the plate. The raise panel as the
// tables place it: its quick raises, field, slider, confirm and close drive the bet panel.
#include "Game/Tables/OlderClient/TableSceneKit.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Button.h"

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

#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tablescenekittests
{
namespace api = OrvexEngine;

using tabletest::Box;
using tabletest::Inside;
using tabletest::WorldBox;

// The plate measured with the bold weight for figure and caption alike (the caption is drawn
// regular, narrower).
using TableSceneKit = tabletest::GameFontFixture;

// Up to six digits the pair is drawn at its size; a house's eight or nine digits are drawn smaller,
// just enough to end inside the plate.
TEST_F(TableSceneKit, ASeatPlatesFigureAndCaptionStayInsideThePlateAtFullSizeUpToSixDigits)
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
    const struct
    {
        const char* shown;
        bool fullSize;
    } cases[] = { { "0", true }, { "950", true }, { "10,000", true }, { "100,000", true }, { "999,999", true }, { "10,002,000", false }, { "999,999,999", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        seat->amountLabel->set_text(ScriptStringNew(c.shown).Get());
        // The frame's late step sizes the pair to the new figure; the figure's and the caption's
        // rects follow their texts as the canvas lays them out.
        scope.Frames(1, 0.02);
        for (api::Transform* fitted : { figure.Get(), caption.Get() })
            api::UI::LayoutRebuilder::ForceRebuildLayoutImmediate(static_cast<api::RectTransform*>(fitted));
        const Box figureBox = WorldBox(figure.Get());
        const Box captionBox = WorldBox(caption.Get());
        const float scale = figure->get_localScale().x;
        EXPECT_EQ(scale == 1.0f, c.fullSize) << scale;
        EXPECT_GE(figureBox.right - figureBox.left, scale * seat->amountLabel->get_preferredWidth() - 0.5f) << "the figure's rect holds its text";
        ScriptRef<api::UI::Text> captionText = caption->GetComponent<api::UI::Text>();
        ASSERT_TRUE(captionText);
        ASSERT_GT(captionText->get_preferredWidth(), 0.0f) << "no font to measure with";
        EXPECT_GE(captionBox.right - captionBox.left, scale * captionText->get_preferredWidth() - 0.5f) << "the caption's rect holds its text";
        EXPECT_TRUE(Inside(figureBox, plateBox)) << "the figure";
        EXPECT_TRUE(Inside(captionBox, plateBox)) << "the caption";
        EXPECT_GE(captionBox.left, figureBox.right) << "the caption after the figure";
    }
}

// A seat's hand value badge (the banker tables' and room 4's) says what its figure is: the word
// under the figure, in agreement with it ("1 point", "6 points"; a value of one read "1 points"),
// both drawn within the badge, apart. The badge showed a bare digit.
TEST_F(TableSceneKit, AHandValueBadgeCarriesItsWordUnderItsFigure)
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content
    auto localization = std::make_shared<Game::LocalizationTable>();
    localization->LoadText(std::string(Game::tablescenekit::kPointsCaptionKey) + ",points\n" + Game::tablescenekit::kPointCaptionKey + ",point\n");
    Game::Localization::CurrentTable = localization;
    const int32_t savedLanguage = Game::Localization::CurrentLanguage;
    Game::Localization::CurrentLanguage = 0;
    struct Restore
    {
        int32_t language;
        ~Restore()
        {
            Game::Localization::CurrentTable.reset();
            Game::Localization::CurrentLanguage = language;
        }
    } restore{ savedLanguage };
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
    ScriptRef<api::GameObject> parts = scope.MakeObject("Parts");
    const Game::tablescenekit::ChipParts chips = Game::tablescenekit::AddChipParts(parts.Get());
    Game::tablescenekit::SeatLook look;
    look.cards = 3;
    look.valueBadge = true;
    Game::SeatView* seat = Game::tablescenekit::Seat(canvas.Get(), 0, api::Vector3{ 0.0f, 0.0f, 0.0f }, api::Vector3{ 0.0f, 1.0f, 0.0f }, chips, look);
    ASSERT_NE(seat, nullptr);
    api::GameObject* badge = seat->labelledMarkers[0].Get();
    ASSERT_NE(badge, nullptr);
    badge->SetActive(true);
    ScriptRef<api::UI::Text> figure = Game::FirstChildText(badge);
    ASSERT_TRUE(figure);
    ScriptRef<api::Transform> caption = badge->get_transform()->Find(ScriptStringNew("Caption").Get());
    ASSERT_TRUE(caption) << "the badge has no word";
    ScriptRef<api::UI::Text> word = caption->GetComponent<api::UI::Text>();
    EXPECT_EQ(ScriptStringToUtf8(word->get_text().Get()), "points") << "the word as the badge is made";
    struct Case
    {
        int32_t value;
        const char* figure;
        const char* word;
    };
    const Case cases[] = { { 6, "6", "points" }, { 1, "1", "point" }, { 0, "0", "points" }, { -1, "-1", "point" }, { 9, "9", "points" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        Game::tablescenekit::ShowValueFigure(badge, c.value);
        EXPECT_EQ(ScriptStringToUtf8(figure->get_text().Get()), c.figure);
        EXPECT_EQ(ScriptStringToUtf8(word->get_text().Get()), c.word);
        // A change of language says the word again: what it says follows the figure too.
        ScriptRef<Game::LocalizedText> localized = caption->GetComponent<Game::LocalizedText>();
        ASSERT_TRUE(localized);
        word->set_text(ScriptStringNew("").Get());
        localized->Refresh();
        EXPECT_EQ(ScriptStringToUtf8(word->get_text().Get()), c.word) << "after the word is said again";
    }
    Game::tablescenekit::ShowValueFigure(badge, 6);
    word->set_font(Font());
    figure->set_font(Font());
    const Box badgeBox = WorldBox(badge->get_transform().Get()), wordBox = WorldBox(caption.Get());
    const Box figureBox = WorldBox(figure->get_transform().Get());
    EXPECT_TRUE(Inside(tabletest::DrawnBox(word.Get()), tabletest::Grown(wordBox, tabletest::kGlyphSlack))) << "the word runs out of its box";
    EXPECT_TRUE(Inside(tabletest::DrawnBox(figure.Get()), tabletest::Grown(figureBox, tabletest::kGlyphSlack))) << "the figure runs out of its box";
    EXPECT_TRUE(Inside(wordBox, badgeBox)) << "the word lies off the badge";
    EXPECT_TRUE(Inside(figureBox, badgeBox));
    EXPECT_LE(wordBox.top, figureBox.bottom) << "the word lies over the badge's figure";
}

// The table screens open the panel from their raise button with its range and pot; from there on
// the panel's own controls work it.
// Laid out as the panel or as table B's strip, whose controls lie on its window.
class TableSceneKitRaisePanelLayouts : public ::testing::TestWithParam<bool>
{
};

TEST_P(TableSceneKitRaisePanelLayouts, ItsControlsMoveTheAmountSendAndClose)
{
    gametest::GameScope scope;
    LogCapture quiet; // the kit's pictures are not in the tests' content; no client is connected
    ScriptRef<api::GameObject> canvas = scope.MakeObject("Canvas");
    const bool strip = GetParam();
    ScriptRef<Game::BetPanel> panel =
        Game::tablescenekit::RaisePanel(canvas.Get(), strip ? Game::tablescenekit::RaiseStripLayout() : Game::tablescenekit::RaisePanelLayout{});
    ASSERT_TRUE(panel);
    api::GameObject* node = panel->get_gameObject().Get();
    auto control = [&](const char* name) {
        ScriptRef<api::Transform> child = node->get_transform()->Find(ScriptStringNew(((strip ? std::string("Window/") : std::string()) + name).c_str()).Get());
        EXPECT_TRUE(child) << name;
        return child->get_gameObject();
    };
    auto click = [&](const char* name) { control(name)->GetComponent<api::UI::Button>()->get_onClick()->Invoke(); };
    auto shown = [&] { return gametest::Utf8(panel->amountInput->get_text().Get()); };
    node->SetActive(true);
    panel->SetRange(100.0, 400.0);
    panel->potAmount = 301.0;

    // Each quick raise sets the slider from the pot, and the field follows the slider, rounded.
    const struct
    {
        const char* button;
        float value;
        const char* shown;
    } presets[] = { { "HalfPot", 150.5f, "150" }, { "ThreeQuarters", 225.75f, "226" }, { "Pot", 301.0f, "301" } };
    for (const auto& c : presets)
    {
        SCOPED_TRACE(c.button);
        click(c.button);
        EXPECT_FLOAT_EQ(panel->slider->get_value(), c.value);
        EXPECT_EQ(shown(), c.shown);
    }
    // A typed amount past the top is put back to the top when the edit ends, and moves the slider.
    panel->amountInput->set_text(ScriptStringNew("1000000").Get());
    panel->amountInput->get_onEndEdit()->Invoke(panel->amountInput->get_text().Get());
    EXPECT_EQ(shown(), "400");
    EXPECT_FLOAT_EQ(panel->slider->get_value(), 400.0f);

    // The close hides the panel; the confirm sends, shows the loading overlay and hides it too.
    click("Close");
    EXPECT_FALSE(node->get_activeSelf());
    node->SetActive(true);
    Game::UIManager::GetInstance()->HideLoading(true);
    click("Confirm");
    EXPECT_FALSE(node->get_activeSelf());
    EXPECT_TRUE(Game::UIManager::GetInstance()->IsLoadingShown());
    Game::UIManager::GetInstance()->HideLoading(true);
}

INSTANTIATE_TEST_SUITE_P(TableSceneKitRaisePanel, TableSceneKitRaisePanelLayouts, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? std::string("Strip") : std::string("Panel"); });
} // namespace tablescenekittests
