// The bet panel: its range, the slider and the field following each other, the presets, and the
// display rounding (halves to even).
#include "Game/Tables/BetPanel.h"

#include "Game/Network/NetworkEvents.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace betpaneltests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::Tables;

// A new panel for each test, with just the amount field and the slider wired. Type only changes
// the text, so a test has to call OnAmountEdited itself, while Preset goes straight to the panel's
// handler.
struct PanelFixture
{
    GameScope scope;
    ::GameObject* panelObject = nullptr;
    BetPanel* panel = nullptr;

    PanelFixture()
    {
        panel = scope.AddScript<BetPanel>(GameClass("BetPanel"), true, &panelObject);
        panel->amountInput = scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        panel->slider = scope.MakeObject("Slider")->AddComponent<ui::Slider>();
    }
    std::string Shown() const { return scriptapitest::Utf8(panel->amountInput->get_text()); }
    void Type(const char* text) { panel->amountInput->set_text(ScriptStringNew(text).Get()); }
    void Preset(const char* name) { panel->ApplyPreset(ScriptStringNew(name).Get()); }
};

TEST(BetPanel, SetRangeSetsTheSliderAndTheField)
{
    PanelFixture f;
    struct Case
    {
        double min, max;
        float sliderMin, sliderMax, value;
        bool enabled;
        const char* shown;
    };
    // Equal ends of 500 lock a full slider, but equal ends of 0 leave it enabled. In the last row
    // the slider keeps 2.5 while the field shows 2, because only the text is rounded.
    const Case cases[] = {
        { 500, 500, 0, 500, 500, false, "500" },   // one amount: a full bar that cannot move
        { 0, 0, 0, 0, 0, true, lit::kBetZeroAmount },
        { 100, 400, 100, 400, 100, true, "100" },  // the bottom clamps to the minimum
        { 0, 400, 0, 400, 0, true, "0" },
        { 2.5, 7, 2.5f, 7, 2.5f, true, "2" },
    };
    // One panel goes through all the rows, so each SetRange also has to undo the one before: the
    // first row locks the slider and the second expects it enabled again.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.max));
        f.panel->SetRange(c.min, c.max);
        EXPECT_EQ(f.panel->slider->get_minValue(), c.sliderMin);
        EXPECT_EQ(f.panel->slider->get_maxValue(), c.sliderMax);
        EXPECT_EQ(f.panel->slider->get_value(), c.value);
        EXPECT_EQ(f.panel->slider->get_interactable(), c.enabled);
        EXPECT_EQ(f.Shown(), c.shown);
        EXPECT_EQ(f.panel->minimum, c.min);
        EXPECT_EQ(f.panel->maximum, c.max);
    }
}

TEST(BetPanel, TheFieldFollowsTheSliderRoundedHalfToEven)
{
    PanelFixture f;
    f.panel->SetRange(0, 1000);
    struct Case
    {
        float value;
        const char* shown;
    };
    // 2.5, 3.5 and 0.5 are exact ties as floats and go to the even neighbours 2, 4 and 0; rounding
    // halves up would show 3 for the first and 1 for the third.
    for (const Case c : { Case{ 2.5f, "2" }, Case{ 3.5f, "4" }, Case{ 0.5f, "0" }, Case{ 2.4f, "2" }, Case{ 2.6f, "3" }, Case{ 999.5f, "1000" } })
    {
        SCOPED_TRACE(c.value);
        f.panel->slider->set_value(c.value);
        // The argument is 0 in every row, so a text such as 4 can only come from the slider's own
        // value.
        f.panel->OnSliderChanged(0.0f);
        EXPECT_EQ(f.Shown(), c.shown);
    }
}

TEST(BetPanel, ATypedAmountIsClampedToTheRangeAndMovesTheSlider)
{
    PanelFixture f;
    f.panel->SetRange(100, 400);
    struct Case
    {
        const char* typed;
        const char* shown;
        float value;
    };
    // The text is replaced only when clamping changes the amount: 1000000 becomes 400, while 250.5
    // is not rounded and the spaces around 300 stay, although the slider moves to 300.
    const Case cases[] = {
        { "1000000", "400", 400 },
        { "5", "100", 100 },
        { "250.5", "250.5", 250.5f },
        { " 300 ", " 300 ", 300 },
        { "", "100", 100 }, // no text is 0, below the minimum
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        f.Type(c.typed);
        f.panel->OnAmountEdited();
        EXPECT_EQ(f.Shown(), c.shown);
        EXPECT_EQ(f.panel->slider->get_value(), c.value);
    }
    // The last row left the slider at 100, which is also what 12 would clamp to. Starting from 200
    // makes a wrongly moved slider visible.
    f.panel->slider->set_value(200);
    f.Type("12abc");
    EXPECT_EQ(scriptapitest::Catch([&] { f.panel->OnAmountEdited(); }).className, "System.FormatException");
    EXPECT_EQ(f.Shown(), "12abc") << "the text stays as typed";
    EXPECT_EQ(f.panel->slider->get_value(), 200.0f) << "the slider keeps its value";
}

TEST(BetPanel, PresetsSetTheSlider)
{
    PanelFixture f;
    f.panel->SetRange(10, 1000);
    // An odd pot gives fractions: half of 301 is 150.5 and three quarters are 225.75, and the
    // slider is expected to take both unrounded.
    f.panel->potAmount = 301;
    auto room = std::make_shared<RoomSettings>();
    // The room multiple row expects 60, three times this 20.
    room->FirstHigh = 20;
    NetworkEvents::GetInstance()->Settings = room;
    struct Case
    {
        const char* preset;
        float value;
    };
    // The order matters for the last row: an unknown name must leave the slider where the room
    // multiple put it, at 60. The null name after the loop relies on the same value.
    const Case cases[] = {
        { lit::kBetPresetHalfPot, 150.5f },
        { lit::kBetPresetThreeQuarterPot, 225.75f },
        { lit::kBetPresetPot, 301 },
        { lit::kBetPresetMinimum, 10 },
        { lit::kBetPresetMaximum, 1000 },
        { lit::kBetPresetRoomMultiple, 60 },
        { "unknown", 60 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        f.Preset(c.preset);
        EXPECT_EQ(f.panel->slider->get_value(), c.value);
    }
    f.panel->ApplyPreset(nullptr);
    EXPECT_EQ(f.panel->slider->get_value(), 60.0f);
    f.panel->potAmount = 5000;
    f.Preset(lit::kBetPresetPot);
    EXPECT_EQ(f.panel->slider->get_value(), 1000.0f) << "the slider clamps";
    // The settings hang on the shared NetworkEvents instance, not on the fixture, so they are
    // taken off here to keep them out of other tests.
    NetworkEvents::GetInstance()->Settings = nullptr;

    // 150.5 is a tie and goes down to the even 150, while 225.75 is simply nearer to 226. -0.4
    // rounds to zero and has to show without a minus sign.
    EXPECT_EQ(BetDisplayText(150.5), "150");
    EXPECT_EQ(BetDisplayText(225.75), "226");
    EXPECT_EQ(BetDisplayText(-0.4), "0");
}

TEST(BetPanel, CloseHidesThePanel)
{
    PanelFixture f;
    f.panel->Close();
    // Checks the object's own active flag, so the state of a parent plays no part.
    EXPECT_FALSE(f.panelObject->IsSelfActive());
}
} // namespace betpaneltests
