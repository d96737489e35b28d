// The raise panel: its set-up (range, lock and shortcuts), the text's rounding step, typing and
// ending an edit, presets, and the confirm and cancel events.
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"

#include <gtest/gtest.h>

namespace table2raisepaneltests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;
using tablescreentest::Notices;

// Builds a complete panel with live controls for one test. The recorder sits on the hub's object,
// so what Confirm and Cancel send can be read back through Notices().
struct RaiseFixture
{
    tableviewstest::Table2 table{ true, false };
    Game::TableViews::RaiseSliderPanel* panel = nullptr;

    RaiseFixture()
    {
        tablescreentest::NoticeRecorderClass();
        table.hub->get_gameObject()->AddComponent<tablescreentest::NoticeRecorder>();
        // The notice list outlives a fixture, so it is emptied here. Without this, the second pass
        // of the confirm loop would find two entries where it expects one.
        Notices().clear();
        panel = table.scope.AddScript<Game::TableViews::RaiseSliderPanel>(Game::TableViews::RaiseSliderPanelClass());
        panel->elementName = ScriptStringNew("raise");
        panel->amountField = table.scope.MakeObject("Amount")->AddComponent<api::UI::InputField>();
        panel->amountSlider = table.scope.MakeObject("Slider")->AddComponent<api::UI::Slider>();
        panel->potShortcut = table.scope.MakeObject("Pot")->get_transform();
        panel->halfPotShortcut = table.scope.MakeObject("Half")->get_transform();
        panel->threeQuarterShortcut = table.scope.MakeObject("ThreeQuarters")->get_transform();
        // Binding comes after the field and the slider are assigned, as the listeners go on those
        // two controls. From here on a slider change rewrites the text without the test calling
        // the panel.
        panel->BindControls();
    }
    api::UI::Slider& Slider() { return *panel->amountSlider.Get(); }
    std::string Text() { return Game::InputText(panel->amountField); }
    bool Shown(api::Component* c) { return c->get_gameObject()->get_activeSelf(); }
    // Sets the field's focus flag directly, with no event system involved. OnInputChanged ignores
    // typing while the flag is off.
    void Focus(bool on) { panel->amountField->m_AllowInput = on; }
};

TEST(Table2RaiseSliderPanel, ASingleLegalAmountLocksTheControlsAtIt)
{
    RaiseFixture f;
    // The stack of 500 caps the maximum of 2000 at 500, which equals the minimum, so a single
    // amount is left.
    f.panel->Setup(500, 1000, 500, 2000);
    EXPECT_EQ(f.panel->maxRaise, 500);
    EXPECT_EQ(f.Slider().get_minValue(), 0.0f);
    EXPECT_EQ(f.Slider().get_maxValue(), 500.0f);
    EXPECT_EQ(f.Slider().get_value(), 500.0f);
    EXPECT_TRUE(f.panel->IsLocked());
    EXPECT_FALSE(f.panel->amountField->get_interactable());
    // Half of the 1000 pot is 500, exactly the one legal amount, yet its shortcut is hidden too: a
    // locked panel offers no shortcuts.
    EXPECT_FALSE(f.Shown(f.panel->potShortcut.Get()));
    EXPECT_FALSE(f.Shown(f.panel->halfPotShortcut.Get()));
    EXPECT_FALSE(f.Shown(f.panel->threeQuarterShortcut.Get()));
    EXPECT_EQ(f.Text(), "500");
    // The same panel is set up again on purpose, to show that the lock and the 0..500 slider range
    // do not survive a new Setup. The slider now starts at the minimum, 100.
    f.panel->Setup(2000, 1000, 100, 2000);
    EXPECT_FALSE(f.panel->IsLocked()) << "a range unlocks them again";
    EXPECT_TRUE(f.panel->amountField->get_interactable());
    EXPECT_EQ(f.Slider().get_value(), 100.0f);
}

TEST(Table2RaiseSliderPanel, EachShortcutShowsWhileItsPotFractionIsLegal)
{
    struct Case
    {
        double stack, pot, minimum, maximum;
        bool full, threeQuarters, half;
    };
    // A pot of 400 gives 400, 300 and 200. A minimum of 350 leaves only 400, and a stack of 250
    // leaves only 200. The last row fixes the upper edge: three quarters is 300, equal to the
    // maximum, and stays hidden, so a shortcut must lie below the maximum. A negative pot gives
    // amounts under the minimum of 0.
    const Case cases[] = {
        { 1000, 400, 100, 1000, true, true, true },
        { 1000, 400, 350, 1000, true, false, false },
        { 1000, -50, 0, 1000, false, false, false },
        { 250, 400, 100, 1000, false, false, true },
        { 1000, 400, 100, 300, false, false, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stack << " " << c.pot << " " << c.minimum << " " << c.maximum);
        // A new panel for each row, so no shortcut's visibility carries over from the row before.
        RaiseFixture f;
        f.panel->Setup(c.stack, c.pot, c.minimum, c.maximum);
        EXPECT_EQ(f.Shown(f.panel->potShortcut.Get()), c.full);
        EXPECT_EQ(f.Shown(f.panel->threeQuarterShortcut.Get()), c.threeQuarters);
        EXPECT_EQ(f.Shown(f.panel->halfPotShortcut.Get()), c.half);
    }
}

TEST(Table2RaiseSliderPanel, TheTextRoundsDownToAStepThatGrowsWithTheMinimum)
{
    struct Case
    {
        double minimum;
        int32_t factor;
        float value;
        const char* text;
    };
    // The value goes to the nearest whole number first, then down to the step. With minimum 40 the
    // step is 1 and 1234.6 becomes 1235; with 250 the step is 10 and 1235 becomes 1230; with 2500
    // it is 100 and 3456 becomes 3400. Factor 5 turns the step of 10 into 50, so 1234 becomes
    // 1200. 4999.6 becomes 5000, the maximum.
    const Case cases[] = {
        { 250, 1, 1234.6f, "1230" }, { 40, 1, 1234.6f, "1235" }, { 0, 1, 1234.4f, "1234" }, { 2500, 1, 3456, "3400" },
        { 250, 5, 1234, "1200" },    { 250, 1, 5000, "5000" },   { 250, 1, 4999.6f, "5000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimum << " x" << c.factor << " " << c.value);
        RaiseFixture f;
        f.panel->stepFactor = c.factor;
        f.panel->Setup(5000, 1000, c.minimum, 5000);
        // Moving the slider is enough: its bound listener writes the text.
        f.Slider().set_value(c.value);
        EXPECT_EQ(f.Text(), c.text);
    }
}

TEST(Table2RaiseSliderPanel, TypingMovesTheSliderAndEndingTheEditFormatsTheText)
{
    RaiseFixture f;
    f.panel->Setup(5000, 1000, 100, 4000);
    // Typing reaches the slider only with the focus on, so it is set before the first text.
    f.Focus(true);
    Game::SetInputText(f.panel->amountField, "1234");
    EXPECT_EQ(f.Slider().get_value(), 1234.0f);
    EXPECT_EQ(f.Text(), "1234") << "the slider's change does not overwrite the typed text";
    Game::SetInputText(f.panel->amountField, "99999");
    EXPECT_EQ(f.Slider().get_value(), 4000.0f) << "kept within the range";
    f.Focus(false);
    // Ending an edit is called directly and follows another path than a slider move: the fraction
    // is kept, not rounded to a step, and thousands are grouped.
    f.panel->OnInputEndEdit(ScriptStringNew("2500.5").Get());
    EXPECT_EQ(f.Slider().get_value(), 2500.5f);
    EXPECT_EQ(f.Text(), "2,500.5");
    f.panel->OnInputChanged(ScriptStringNew("3000").Get());
    EXPECT_EQ(f.Slider().get_value(), 2500.5f) << "typing counts only while the field has the focus";
}

TEST(Table2RaiseSliderPanel, PresetsSetTheSliderAndAnUnknownOneChangesNothing)
{
    struct Case
    {
        const char* preset;
        float value;
    };
    // With a pot of 1000 the fractions are 500, 750 and 1000, all inside 100..3000. The unknown
    // name leaves the slider at 100, where Setup put it.
    const Case cases[] = { { lit::kPresetMinimum, 100 }, { lit::kPresetMaximum, 3000 },  { lit::kPresetHalfPot, 500 },
                           { lit::kPresetPot, 1000 },    { lit::kPresetThreeQuarterPot, 750 }, { "quarter", 100 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        RaiseFixture f;
        f.panel->Setup(3000, 1000, 100, 3000);
        f.panel->ApplyPreset(ScriptStringNew(c.preset).Get(), nullptr);
        EXPECT_EQ(f.Slider().get_value(), c.value);
    }
    RaiseFixture f;
    f.panel->Setup(3000, 1000, 100, 3000);
    f.panel->ApplyPreset(nullptr, nullptr);
    EXPECT_EQ(f.Slider().get_value(), 100.0f);
}

TEST(Table2RaiseSliderPanel, ConfirmSendsTheClampedAmountAndCancelSendsNothingButItsName)
{
    struct Case
    {
        const char* text;
        double sent;
    };
    // The field's text decides the amount: "1,500" is read with its grouping comma, text that is
    // no number falls to the minimum of 200, and 99999 is cut to the maximum of 3000.
    for (const Case& c : { Case{ "1,500", 1500 }, Case{ "lots", 200 }, Case{ "99999", 3000 } })
    {
        SCOPED_TRACE(c.text);
        RaiseFixture f;
        f.panel->Setup(3000, 1000, 200, 3000);
        Game::SetInputText(f.panel->amountField, c.text);
        f.panel->Confirm();
        ASSERT_EQ(Notices().size(), 1u);
        EXPECT_EQ(Notices()[0].name, std::string("raise") + GameLiterals::TableScreen::kEvtSuffixSubmit);
        EXPECT_EQ(Notices()[0].amounts, std::vector<double>{ c.sent });
        EXPECT_FALSE(f.panel->get_gameObject()->get_activeSelf());
    }
    RaiseFixture f;
    // Cancel runs without a Setup before it, as it needs no range or amount.
    f.panel->Cancel();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].name, std::string("raise") + lit::kEvtSuffixCancel);
    EXPECT_TRUE(Notices()[0].amounts.empty());
    EXPECT_FALSE(f.panel->get_gameObject()->get_activeSelf());
}

TEST(Table2RaiseSliderPanel, UnboundControlsNoLongerRewriteTheText)
{
    RaiseFixture f;
    f.panel->Setup(3000, 1000, 100, 3000);
    f.panel->UnbindControls();
    // The slider still moves, but the text keeps the "100" that Setup wrote; a bound listener
    // would have replaced it.
    f.Slider().set_value(2000);
    EXPECT_EQ(f.Text(), "100");
}
} // namespace table2raisepaneltests
