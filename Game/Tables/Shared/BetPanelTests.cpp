// The bet panel: its range, the slider and the field following each other, the presets, and the
// display rounding (halves to even).
#include "Game/Tables/Shared/BetPanel.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace betpaneltests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::Tables;

// A panel with just its field and slider bound; the four option buttons stay empty. Nothing here
// connects the slider's change event, so tests call OnSliderChanged and OnAmountEdited themselves
// and see each method's effect alone.
struct PanelFixture
{
    GameScope scope;
    ::GameObject* panelObject = nullptr;
    BetPanel* panel = nullptr;

    PanelFixture()
    {
        // Also fills panelObject, whose active flag the Close test reads.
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
    // One panel serves all rows, so each call must also undo what the row before left behind.
    PanelFixture f;
    struct Case
    {
        // The inputs are exact in single precision, 2.5 included, so the slider can be compared
        // without a tolerance.
        double min, max;
        float sliderMin, sliderMax, value;
        bool enabled;
        const char* shown;
    };
    // The order matters: the first row leaves the slider disabled and the second expects it
    // enabled again, which shows that SetRange restores it.
    const Case cases[] = {
        { 500, 500, 0, 500, 500, false, "500" },   // one amount: a full bar that cannot move
        { 0, 0, 0, 0, 0, true, lit::kBetZeroAmount },
        { 100, 400, 100, 400, 100, true, "100" },  // the bottom clamps to the minimum
        { 0, 400, 0, 400, 0, true, "0" },
        { 2.5, 7, 2.5f, 7, 2.5f, true, "2" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + " " + std::to_string(c.max));
        f.panel->SetRange(c.min, c.max);
        EXPECT_EQ(f.panel->slider->get_minValue(), c.sliderMin);
        EXPECT_EQ(f.panel->slider->get_maxValue(), c.sliderMax);
        EXPECT_EQ(f.panel->slider->get_value(), c.value);
        EXPECT_EQ(f.panel->slider->get_interactable(), c.enabled);
        EXPECT_EQ(f.Shown(), c.shown);
        // The panel keeps the limits as given, even in the first row, where the slider's own
        // minimum drops to 0 while minimum stays 500.
        EXPECT_EQ(f.panel->minimum, c.min);
        EXPECT_EQ(f.panel->maximum, c.max);
    }
}

TEST(BetPanel, TheFieldFollowsTheSliderRoundedHalfToEven)
{
    PanelFixture f;
    // Wide enough that none of the values below is clamped, so only the rounding is tested.
    f.panel->SetRange(0, 1000);
    struct Case
    {
        float value;
        const char* shown;
    };
    // The ties go to the even neighbour in both directions: 2.5 and 0.5 down, 3.5 and 999.5 up.
    // The values 2.4 and 2.6 check ordinary rounding on either side of a tie.
    for (const Case c : { Case{ 2.5f, "2" }, Case{ 3.5f, "4" }, Case{ 0.5f, "0" }, Case{ 2.4f, "2" }, Case{ 2.6f, "3" }, Case{ 999.5f, "1000" } })
    {
        SCOPED_TRACE(c.value);
        f.panel->slider->set_value(c.value);
        // The argument differs from the slider's value on purpose: the expected text appears only
        // if the method reads the slider and ignores the event value.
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
    // Covers both ends of the range and the inside. The rows with 250.5 and surrounding spaces
    // show that an accepted text is neither rounded nor trimmed in the field.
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
    // The last row left the slider at 100, so moving it to 200 gives the failed parse a distinct
    // value to preserve.
    f.panel->slider->set_value(200);
    f.Type("12abc");
    // The error is raised as a script exception, so it is caught through the test helper and
    // recognised by its class name.
    EXPECT_EQ(scriptapitest::Catch([&] { f.panel->OnAmountEdited(); }).className, "System.FormatException");
    EXPECT_EQ(f.Shown(), "12abc") << "the text stays as typed";
    EXPECT_EQ(f.panel->slider->get_value(), 200.0f) << "the slider keeps its value";
}

TEST(BetPanel, PresetsSetTheSlider)
{
    PanelFixture f;
    f.panel->SetRange(10, 1000);
    // An odd pot makes the half and three-quarter presets fractional, 150.5 and 225.75, which
    // shows that the slider is not rounded.
    f.panel->potAmount = 301;
    auto room = std::make_shared<RoomSettings>();
    room->FirstHigh = 20;
    // The settings sit on a shared instance and not on the fixture, so the test clears them again
    // near its end; a failed EXPECT does not stop it from getting there.
    NetworkEvents::GetInstance()->Settings = room;
    struct Case
    {
        const char* preset;
        float value;
    };
    // The unknown preset must follow the room multiple: it expects the 60 that row left, three
    // times FirstHigh 20.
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
    // A null name must also leave the slider at 60.
    f.panel->ApplyPreset(nullptr);
    EXPECT_EQ(f.panel->slider->get_value(), 60.0f);
    f.panel->potAmount = 5000;
    f.Preset(lit::kBetPresetPot);
    EXPECT_EQ(f.panel->slider->get_value(), 1000.0f) << "the slider clamps";
    NetworkEvents::GetInstance()->Settings = nullptr;

    // The same fractions as the presets give, now as display text: 150.5 is a tie and goes down to
    // even, 225.75 goes up. The last check covers a value that rounds to negative zero, which must
    // show no sign.
    EXPECT_EQ(BetDisplayText(150.5), "150");
    EXPECT_EQ(BetDisplayText(225.75), "226");
    EXPECT_EQ(BetDisplayText(-0.4), "0");
}

TEST(BetPanel, CloseHidesThePanel)
{
    PanelFixture f;
    f.panel->Close();
    EXPECT_FALSE(f.panelObject->IsSelfActive());
}
} // namespace betpaneltests

namespace betpaneltests
{
namespace TCL = GameLiterals::TableControllers;

// Adds the four quick-raise buttons. Its Shown hides the one in PanelFixture, so in these tests
// the name means the buttons' states and not the field's text.
struct OptionsFixture : PanelFixture
{
    OptionsFixture()
    {
        panel->potOption = scope.MakeObject("Pot");
        panel->threeQuarterOption = scope.MakeObject("ThreeQuarter");
        panel->halfPotOption = scope.MakeObject("Half");
        panel->threeStakeOption = scope.MakeObject("ThreeStake");
    }
    // Pot, three quarters, half, three stakes: shown or not.
    std::array<bool, 4> Shown() const
    {
        // Reads each button's own active flag, in the order the expected arrays use.
        return { panel->potOption->get_activeSelf(), panel->threeQuarterOption->get_activeSelf(), panel->halfPotOption->get_activeSelf(),
                 panel->threeStakeOption->get_activeSelf() };
    }
};

TEST(BetPanel, ConfigureShowsTheQuickRaisesThatFit)
{
    struct Case
    {
        double chips, blind, pot, min, max;
        std::array<bool, 4> shown;
    };
    // Three blinds are 30 in each row. In the second row three quarters of 40 is exactly 30 and
    // stays hidden because the comparison is strict; half is 20, so the three-stake button takes
    // its place.
    const Case cases[] = {
        { 1000, 10, 100, 20, 1000, { true, true, true, false } },
        { 1000, 10, 40, 20, 1000, { true, false, false, true } },
        { 25, 10, 40, 20, 1000, { false, false, false, false } },   // chips below three blinds (and the pot)
        { 1000, 10, 100, 20, 20, { false, false, false, false } },  // one possible amount: no quick raise
        { 10, 10, 100, 20, 1000, { false, false, false, false } },  // chips below the minimum
        { 1000, 10, 100, 20, 80, { false, true, true, false } },    // the maximum below the pot
        { 1000, 10, 100, 20, 60, { false, false, true, false } },   // and below three quarters
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.chips << " " << c.blind << " " << c.pot << " " << c.min << " " << c.max);
        // A new panel for each row, so no button state carries over from an earlier Configure.
        OptionsFixture f;
        f.panel->Configure(c.chips, c.blind, c.pot, c.min, c.max);
        EXPECT_EQ(f.Shown(), c.shown);
    }
    OptionsFixture f;
    // Equal limits must reach the single-amount case of SetRange: a full, disabled slider running
    // from 0 to 500.
    f.panel->Configure(1000, 10, 100, 500, 500);
    EXPECT_EQ(f.panel->slider->get_minValue(), 0.0f);
    EXPECT_EQ(f.panel->slider->get_value(), 500.0f);
    EXPECT_FALSE(f.panel->slider->get_interactable());
    // Negative chips become 0, and the maximum of 100 is raised to the minimum of 300.
    f.panel->Configure(-5, -1, -1, 300, 100);
    EXPECT_EQ(f.panel->chips, 0.0);
    EXPECT_EQ(f.panel->maximum, 300.0) << "the maximum at least the minimum";
}

TEST(BetPanel, ModesShowAndHideTheQuickRaises)
{
    struct Case
    {
        const char* mode;
        std::array<bool, 4> shown; // from all shown
    };
    // The two rows whose modes leave the three-stake button alone expect it shown, because it
    // starts that way.
    const Case cases[] = {
        { TCL::PanelModeTurn, { false, false, false, true } },
        { TCL::PanelModeAllPot, { true, true, true, false } },
        { TCL::PanelModeUpToThreeQuarter, { false, true, true, true } },
        { TCL::PanelModeHalfOnly, { false, false, true, true } },
        { "noSuchMode", { true, true, true, true } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The buttons start active, and a new set is made for each row; with a shared one, a
        // button left unchanged would show the previous mode's state.
        OptionsFixture f;
        f.panel->SetMode(ScriptStringNew(c.mode).Get());
        EXPECT_EQ(f.Shown(), c.shown);
    }
    OptionsFixture f;
    // A missing mode must behave like an unknown one and leave all four buttons shown.
    f.panel->SetMode(nullptr);
    EXPECT_EQ(f.Shown(), (std::array<bool, 4>{ true, true, true, true }));
}
} // namespace betpaneltests
