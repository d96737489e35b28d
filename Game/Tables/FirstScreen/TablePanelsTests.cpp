// The first table's panels: the raise slider's range, presets, rounding and typed amounts; the
// sit-in dialog's steps, balance cap and countdown; the amount choice's one-shot choice; the
// ticker's passes and the win banner's guards.
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/UIFramework/Components/FadePanel.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/UIFramework/Core/IndexedCollection.h"
#include "Game/Tables/FirstScreen/Testing/TableScreenTestSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Core/Button.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace tablepanelstests
{
using tablescreentest::Notices;
using tablescreentest::TableScreen;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TableScreen;

// Gives the field's text as UTF-8, so it compares directly with plain literals.
std::string Shown(ui::InputField* input)
{
    return scriptapitest::Utf8(input->get_text());
}

// ---- Raise slider ----

struct RaiseFixture
{
    TableScreen screen{ false };
    Game::RaiseSliderPanel* panel = nullptr;
    ScriptRef<api::GameObject> buttons[3];

    RaiseFixture()
    {
        panel = screen.scope.AddScript<Game::RaiseSliderPanel>(Game::RaiseSliderPanelClass(), false);
        panel->eventName = ScriptStringNew("raise");
        panel->amountInput = screen.scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        panel->amountSlider = screen.scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        const char* names[3] = { "Pot", "Half", "ThreeQuarter" };
        // The index order is pot, half pot, three-quarter pot. The preset checks read the buttons
        // by these numbers, so the names, the three assignments below and the checks have to
        // change together.
        for (int i = 0; i < 3; ++i)
            buttons[i] = screen.scope.MakeObject(names[i]);
        panel->potButton = buttons[0]->get_transform();
        panel->halfPotButton = buttons[1]->get_transform();
        panel->threeQuarterPotButton = buttons[2]->get_transform();
        // Comes last, once the input, the slider and the buttons it works with are in place.
        panel->Bind();
    }
    std::string Text() const { return Shown(panel->amountInput.Get()); }
};

TEST(RaiseSliderPanel, SetupClampsTheRangeAndShowsOnlyLegalPresets)
{
    struct Case
    {
        const char* name;
        double stack, pot, min, max;
        double maxRaise;
        bool pot100, half, threeQuarter;
    };
    // The largest raise is the smaller of stack and maximum, but not less than the minimum: 500
    // and 1000 give 500, and 50 and 1000 give 50, lifted to 100. A preset shows when its amount
    // lies within that range. In the second row a pot of 800 gives 800, 400 and 600 against a
    // limit of 500, so half the pot alone remains.
    const Case cases[] = {
        { "a stack below the maximum", 500, 400, 100, 1000, 500, true, true, true },
        { "a pot above the stack", 500, 800, 100, 1000, 500, false, true, false },
        { "a minimum above every preset", 5000, 400, 450, 5000, 5000, false, false, false },
        { "a stack below the minimum", 50, 400, 100, 1000, 100, false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaiseFixture f;
        f.panel->Setup(c.stack, c.pot, c.min, c.max);
        EXPECT_EQ(f.panel->maxRaise, c.maxRaise);
        EXPECT_EQ(f.buttons[0]->get_activeSelf(), c.pot100);
        EXPECT_EQ(f.buttons[1]->get_activeSelf(), c.half);
        EXPECT_EQ(f.buttons[2]->get_activeSelf(), c.threeQuarter);
    }
}

TEST(RaiseSliderPanel, OneLegalAmountFixesTheSliderFullAtIt)
{
    RaiseFixture f;
    // Minimum and maximum are equal, so there is nothing to choose. The slider's lower end drops
    // to 0, because a slider running from 250 to 250 would have no range in which to stand full.
    f.panel->Setup(1000, 300, 250, 250);
    EXPECT_EQ(f.panel->amountSlider->get_minValue(), 0.0f);
    EXPECT_EQ(f.panel->amountSlider->get_maxValue(), 250.0f);
    EXPECT_EQ(f.panel->amountSlider->get_value(), 250.0f);
    EXPECT_FALSE(f.panel->amountSlider->get_enabled());
    EXPECT_FALSE(f.panel->amountInput->get_interactable());
    EXPECT_EQ(f.Text(), "250");
    // The same panel is set up again with a real range: Setup has to undo the lock, or one turn
    // with a single legal amount would leave the slider and input dead for the turns after it.
    f.panel->Setup(1000, 300, 100, 900);
    EXPECT_TRUE(f.panel->amountSlider->get_enabled());
    EXPECT_TRUE(f.panel->amountInput->get_interactable());
    EXPECT_EQ(f.Text(), "100");
}

TEST(RaiseSliderPanel, TheTextRoundsDownToTheStepBelowTheMaximumOnly)
{
    RaiseFixture f;
    // At 2345 the text shows 2300, rounded down by hundreds. The maximum is exempt: 9999 rounded
    // the same way would show 9900, and the player could not offer the full amount.
    f.panel->Setup(10000, 4000, 2000, 9999);
    f.panel->amountSlider->set_value(2345.0f);
    EXPECT_EQ(f.Text(), "2300");
    f.panel->amountSlider->set_value(9999.0f);
    EXPECT_EQ(f.Text(), "9999");
    // In a low range the step is finer: 7.4 shows as 7, where steps of a hundred would leave
    // nothing.
    f.panel->Setup(10000, 4000, 5, 900);
    f.panel->amountSlider->set_value(7.4f);
    EXPECT_EQ(f.Text(), "7");
}

TEST(RaiseSliderPanel, PresetsMoveTheSliderAndUnknownNamesDoNothing)
{
    RaiseFixture f;
    f.panel->Setup(1000, 400, 100, 1000);
    struct Case
    {
        const char* preset;
        float value;
    };
    // The rows share one panel, so their order matters: "unknown" expects the 1000 that the
    // maximum preset left behind. The others follow from a pot of 400: half is 200, three quarters
    // 300.
    const Case cases[] = { { lit::kPresetHalfPot, 200 }, { lit::kPresetThreeQuarterPot, 300 }, { lit::kPresetPot, 400 }, { lit::kPresetMax, 1000 },
                           { "unknown", 1000 },          { lit::kPresetMin, 100 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.preset);
        f.panel->ApplyPreset(ScriptStringNew(c.preset).Get());
        EXPECT_EQ(f.panel->amountSlider->get_value(), c.value);
    }
    // A null name is ignored like an unknown one, so the slider keeps the 100 of the last row.
    f.panel->ApplyPreset(nullptr);
    EXPECT_EQ(f.panel->amountSlider->get_value(), 100.0f);
}

TEST(RaiseSliderPanel, TypedAmountsAreClampedAndUnreadableOnesGiveTheMinimum)
{
    RaiseFixture f;
    f.panel->Setup(1000, 400, 100, 800);
    struct Case
    {
        const char* typed;
        float value;
        const char* shown;
    };
    // The comma is read as a thousands separator: "5,000" becomes 5000 and is cut to 800, whereas
    // an unreadable text would give the minimum, 100. Spaces around a number do no harm, and the
    // empty text counts as unreadable.
    const Case cases[] = { { "letters", 100, "100" }, { "5,000", 800, "800" }, { " 350 ", 350, "350" }, { "-20", 100, "100" }, { "", 100, "100" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        f.panel->OnAmountTextEndEdit(ScriptStringNew(c.typed).Get());
        EXPECT_EQ(f.panel->amountSlider->get_value(), c.value);
        // The field is rewritten as well as the slider, so the player sees the amount that will
        // count and not what was typed.
        EXPECT_EQ(f.Text(), c.shown);
    }
}

TEST(RaiseSliderPanel, ConfirmAndCancelHideThePanelAndNotifyTheController)
{
    RaiseFixture f;
    f.panel->get_gameObject()->SetActive(true);
    f.panel->Setup(1000, 400, 100, 800);
    // The text is set without calling the end-edit handler, as when the player confirms while
    // still typing. The amount sent is still the maximum, 800, and not 5000.
    f.panel->amountInput->set_text(ScriptStringNew("5000").Get());
    f.panel->Confirm();
    EXPECT_FALSE(f.panel->get_gameObject()->get_activeSelf());
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].name, std::string("raise") + lit::kEvtSuffixSubmit);
    EXPECT_EQ(Notices()[0].amounts, std::vector<double>{ 800.0 });
    // The panel is already hidden here; a cancel notifies all the same, and carries no amount.
    f.panel->Cancel();
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[1].name, std::string("raise") + lit::kCmdSuffixRaiseCancel);
    EXPECT_TRUE(Notices()[1].amounts.empty());
}

// The panel opens in the place of the bar's check-or-call and raise buttons: they make way while
// it shows and come back however it closes (its confirm, its cancel, the bar's hiding at the
// turn's end).
TEST(RaiseSliderPanel, TheBarsButtonsMakeWayWhileItShowsAndComeBackHoweverItCloses)
{
    struct Case
    {
        const char* name;
        void (*close)(Game::RaiseSliderPanel&);
    };
    // The third way goes through neither Confirm nor Cancel, so giving the buttons back has to
    // hang on the panel being hidden and not on those two methods.
    const Case cases[] = {
        { "confirm", [](Game::RaiseSliderPanel& panel) { panel.Confirm(); } },
        { "cancel", [](Game::RaiseSliderPanel& panel) { panel.Cancel(); } },
        { "hidden", [](Game::RaiseSliderPanel& panel) { panel.get_gameObject()->SetActive(false); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaiseFixture f;
        ScriptRef<api::GameObject> first = f.screen.scope.MakeObject("First"), second = f.screen.scope.MakeObject("Second");
        f.panel->inPlaceOfFirst = first->get_transform();
        f.panel->inPlaceOfSecond = second->get_transform();
        f.panel->Setup(1000, 400, 100, 800);
        // Shown after Setup, with both places assigned: the buttons are checked right after this
        // call, with no frame in between.
        f.panel->get_gameObject()->SetActive(true);
        EXPECT_FALSE(first->get_activeSelf()) << "the call button under the panel";
        EXPECT_FALSE(second->get_activeSelf()) << "the raise button under the panel";
        c.close(*f.panel);
        EXPECT_FALSE(f.panel->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(first->get_activeSelf());
        EXPECT_TRUE(second->get_activeSelf());
    }
}

// ---- Sit-in dialog ----

struct DialogFixture
{
    TableScreen screen{ false };
    Game::SitInDialog* dialog = nullptr;
    int confirmed = 0;
    int cancelled = 0;
    // Starts at -1, which no confirm in these tests gives, so a callback that did not run can't be
    // mistaken for an amount of 0.
    double confirmedAmount = -1.0;

    DialogFixture()
    {
        dialog = screen.scope.AddScript<Game::SitInDialog>(Game::SitInDialogClass(), false);
        dialog->amountInput = screen.scope.MakeObject("Amount")->AddComponent<ui::InputField>();
        dialog->amountSlider = screen.scope.MakeObject("Slider")->AddComponent<ui::Slider>();
        dialog->balanceLabel = screen.scope.MakeObject("Balance")->AddComponent<ui::Text>();
        dialog->rangeLabel = screen.scope.MakeObject("Range")->AddComponent<ui::Text>();
        dialog->backdrop = screen.scope.MakeObject("Backdrop")->get_transform();
        dialog->window = screen.scope.MakeObject("Window")->get_transform();
        dialog->countdownNode = screen.scope.MakeObject("Countdown")->get_transform();
        dialog->countdownLabel = screen.scope.MakeObject("Seconds")->AddComponent<ui::Text>();
        dialog->Bind();
    }
    // Builds an offer whose callbacks count into this fixture, so the fixture must outlive any
    // call to them. A countdown of 0, the default, means the offer has no time limit. Tests that
    // set a callback of their own replace the one made here and have to do the counting
    // themselves.
    std::shared_ptr<Game::SitInRequest> Request(double min, double max, double balance, double stepBase, int32_t countdown = 0)
    {
        auto request = std::make_shared<Game::SitInRequest>();
        request->SetSeat(3).SetMinimum(min).SetMaximum(max).SetBalance(balance).SetStepBase(stepBase).SetCountdown(countdown);
        request->SetOnConfirm([this](Game::SitInRequest& r) {
            ++confirmed;
            confirmedAmount = r.amount;
        });
        request->SetOnCancel([this] { ++cancelled; });
        return request;
    }
    std::string Text() const { return Shown(dialog->amountInput.Get()); }
};

TEST(SitInDialog, TheSliderStepsWithinTheRangeAndTheBalance)
{
    DialogFixture f;
    f.dialog->Show(f.Request(2000, 20000, 15000, 2000));
    EXPECT_EQ(f.Text(), "2000");
    struct Case
    {
        float position;
        const char* shown;
    };
    // The position spans the offer's own range, and the balance caps the result afterwards.
    // Position 0.5 gives 2000 + 0.5 x 18000 = 11000; a span that ended at the balance would give
    // 8500. Position 1 gives 20000, cut to 15000, and 0.123 gives 4214, which is stepped down to
    // 4000.
    for (const Case& c : { Case{ 1.0f, "15000" }, Case{ 0.5f, "11000" }, Case{ 0.123f, "4000" }, Case{ 0.0f, "2000" } })
    {
        SCOPED_TRACE(c.position);
        f.dialog->OnSliderChanged(c.position);
        EXPECT_EQ(f.Text(), c.shown);
    }
}

TEST(SitInDialog, TypedAmountsMoveTheSliderAndConfirmStoresAtMostTheBalance)
{
    DialogFixture f;
    f.dialog->Show(f.Request(2000, 20000, 15000, 2000));
    // 50,000 lies above the range, so the slider goes to its end at 1.0. What the confirm stores
    // is limited once more, by the balance: 15000 and not 20000.
    f.dialog->OnAmountTextEndEdit(ScriptStringNew("50,000").Get());
    EXPECT_EQ(f.dialog->amountSlider->get_value(), 1.0f);
    f.dialog->Confirm();
    EXPECT_EQ(f.confirmed, 1);
    EXPECT_EQ(f.confirmedAmount, 15000.0);
    EXPECT_FALSE(f.dialog->get_gameObject()->get_activeSelf());

    // A confirmed dialog can be shown again with a new request.
    f.dialog->Show(f.Request(2000, 20000, 15000, 2000));
    f.dialog->OnAmountTextEndEdit(ScriptStringNew("-5").Get());
    EXPECT_EQ(f.dialog->amountSlider->get_value(), 0.0f);
    // After typing, the field is rewritten with a thousands separator, while the slider and the
    // opening write the bare digits "2000". Code that reads the field has to accept both forms.
    EXPECT_EQ(f.Text(), "2,000");
}

TEST(SitInDialog, ShowFloorsTheBalanceInTheRequest)
{
    // The game's own text for the figure, put back as it was when the test ends.
    struct Texts
    {
        // These initializers run before the constructor's body, so they save the old table and
        // language before it replaces them. The object is declared ahead of the fixture and so
        // destroyed after it: the dialog goes away while the test's table is still in place.
        std::shared_ptr<Game::IndexedCollectionBase> table = Game::Localization::CurrentTable;
        int32_t language = Game::Localization::CurrentLanguage;
        Texts()
        {
            auto texts = std::make_shared<Game::LocalizationTable>();
            // The table does hold a captioned text for the balance. If the dialog used it, the
            // label would read "Balance: 1,234" and the check below would fail.
            texts->LoadText("key,a\ntablebuyin_balance,Balance: {0}\n");
            Game::Localization::CurrentTable = texts;
            Game::Localization::CurrentLanguage = 0;
        }
        ~Texts()
        {
            Game::Localization::CurrentTable = table;
            Game::Localization::CurrentLanguage = language;
        }
    } texts;
    DialogFixture f;
    auto request = f.Request(100, 5000, 1234.9, 100);
    f.dialog->Show(request);
    // Show changes the request it was given, so the caller's own pointer sees the floored balance:
    // 1234.9 becomes 1234.
    EXPECT_EQ(request->balance, 1234.0);
    // The bare figure: the dialog's scene captions it.
    EXPECT_EQ(scriptapitest::Utf8(f.dialog->balanceLabel->get_text()), "1,234");
    EXPECT_TRUE(f.dialog->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.dialog->countdownNode->get_gameObject()->get_activeSelf());
}

TEST(SitInDialog, ACountdownReachingZeroClosesTheDialogAndCancels)
{
    DialogFixture f;
    f.dialog->Show(f.Request(100, 5000, 3000, 100, 10));
    EXPECT_TRUE(f.dialog->countdownNode->get_gameObject()->get_activeSelf());
    std::vector<std::string> shown;
    int frames = 0, zeroAt = -1;
    // 600 frames of 0.02 s make 12 s, more than the 10 s countdown, so the loop ends even if the
    // cancel does not come.
    for (int i = 0; i < 600 && f.cancelled == 0; ++i, ++frames)
    {
        f.screen.scope.Frame(0.02);
        const std::string text = scriptapitest::Utf8(f.dialog->countdownLabel->get_text());
        // A text is recorded when it differs from the last one, so the list holds the sequence of
        // numbers without repeats, and a skipped or returning number would show.
        if (shown.empty() || shown.back() != text)
            shown.push_back(text);
        if (text == "0" && zeroAt < 0)
            zeroAt = frames;
    }
    EXPECT_EQ(shown, (std::vector<std::string>{ "10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0" }));
    EXPECT_EQ(f.cancelled, 1);
    // 0 is the nearest whole second from 0.5 s before the end; the step that first writes it
    // gives up, in the same frame.
    EXPECT_GE((zeroAt + 1) * 0.02, 9.49);
    // Frames are numbered from 0, so frame n ends at (n + 1) x 0.02 s: frame 474 ends at 9.5 s.
    // The bounds leave a few frames of slack around that moment.
    EXPECT_LE((zeroAt + 1) * 0.02, 9.61);
    // The counter goes up once more after the frame that cancels, so the two sides agree only if
    // the cancel came in the very frame that first showed 0.
    EXPECT_EQ(frames, zeroAt + 1) << "the dialog gives up when 0 first shows, not at the countdown's end";
    EXPECT_EQ(f.dialog->countdownTween, nullptr);
    EXPECT_EQ(f.confirmed, 0);
    EXPECT_FALSE(f.dialog->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(f.dialog->countdownNode->get_gameObject()->get_activeSelf());
    f.screen.scope.Frames(20, 0.02);
    EXPECT_EQ(f.cancelled, 1);
}

// A confirmed or closed dialog's countdown stops: it must not cancel (decline) what the player
// chose; and a cancelled request is forgotten, so no later confirm answers it.
TEST(SitInDialog, ClosingStopsTheCountdownAndACancelledRequestIsForgotten)
{
    for (const char* how : { "confirm", "close", "close at once" })
    {
        SCOPED_TRACE(how);
        DialogFixture f;
        // The countdown is 2 s and the 200 frames below make 4 s, so one left running would have
        // cancelled well before the checks. Neither kind of close cancels by itself, either.
        f.dialog->Show(f.Request(100, 5000, 3000, 100, 2));
        if (std::string(how) == "confirm")
            f.dialog->Confirm();
        else if (std::string(how) == "close")
            f.dialog->Close();
        else
            f.dialog->CloseAtOnce();
        f.screen.scope.Frames(200, 0.02);
        EXPECT_EQ(f.cancelled, 0);
        EXPECT_EQ(f.confirmed, std::string(how) == "confirm" ? 1 : 0);
    }
    DialogFixture f;
    f.dialog->Show(f.Request(100, 5000, 3000, 100));
    f.dialog->Cancel();
    EXPECT_EQ(f.cancelled, 1);
    // The cancel let go of the request, so this confirm has nothing to answer.
    f.dialog->Confirm();
    EXPECT_EQ(f.confirmed, 0) << "the cancelled request is not confirmed after all";
}

// The dialog closes first; the request hears of the cancel once it is down.
TEST(SitInDialog, ACancelClosesTheDialogBeforeTellingTheRequest)
{
    DialogFixture f;
    std::shared_ptr<Game::SitInRequest> request = f.Request(100, 5000, 3000, 100);
    // Starts as true, so the check fails if the callback is not called at all.
    bool openWhenTold = true;
    // Takes the place of the callback made by Request, and so keeps the count itself. It looks at
    // both the dialog and its window, since either one still showing would count as open.
    request->SetOnCancel([&f, &openWhenTold] {
        ++f.cancelled;
        openWhenTold = f.dialog->get_gameObject()->get_activeSelf() || f.dialog->window->get_gameObject()->get_activeSelf();
    });
    f.dialog->Show(request);
    f.dialog->Cancel();
    EXPECT_EQ(f.cancelled, 1);
    EXPECT_FALSE(openWhenTold) << "the dialog is closed when the request is told";
    EXPECT_FALSE(f.dialog->get_gameObject()->get_activeSelf());
}

// A cancel callback that offers the seat again reopens the dialog on the new offer: the reopen
// stops the scale-out of the close, so the window stays at full size once that tween's time is
// over.
TEST(SitInDialog, ACancelThatOffersTheSeatAgainLeavesTheNewOfferOpen)
{
    DialogFixture again;
    std::shared_ptr<Game::SitInRequest> first = again.Request(100, 5000, 3000, 100);
    // Show runs here inside the Cancel that is still in progress. Anything Cancel did to the
    // dialog after this callback would hit the new offer, so its closing work has to be finished
    // before the callback.
    first->SetOnCancel([&again] {
        ++again.cancelled;
        again.dialog->Show(again.Request(200, 4000, 3000, 100));
    });
    again.dialog->Show(first);
    again.dialog->Cancel();
    EXPECT_EQ(again.cancelled, 1);
    // 25 frames make 0.5 s, time for a scale-out that was not stopped to shrink or hide the
    // window.
    again.screen.scope.Frames(25, 0.02);
    EXPECT_TRUE(again.dialog->get_gameObject()->get_activeSelf()) << "the second offer is shown";
    EXPECT_TRUE(again.dialog->backdrop->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(again.dialog->window->get_gameObject()->get_activeSelf());
    const OrvexEngine::Vector3 scale = again.dialog->window->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    // The new offer has taken the old one's place; an old request kept or put back after the
    // callback would be found here.
    EXPECT_NE(again.dialog->GetRequest(), first);
    EXPECT_EQ(again.Text(), "200");
}

// A confirm callback that offers a new buy-in (say, the table refused the amount at once) keeps
// the dialog open on the new offer; the new offer's countdown runs.
TEST(SitInDialog, AConfirmThatOffersANewBuyInLeavesTheNewOfferOpen)
{
    DialogFixture again;
    std::shared_ptr<Game::SitInRequest> first = again.Request(100, 5000, 3000, 100);
    // As with the cancel, Show runs inside the Confirm in progress, so Confirm must not close the
    // dialog or drop its request after this call.
    first->SetOnConfirm([&again](Game::SitInRequest& r) {
        ++again.confirmed;
        again.confirmedAmount = r.amount;
        again.dialog->Show(again.Request(200, 4000, 3000, 100, 5));
    });
    again.dialog->Show(first);
    again.dialog->Confirm();
    EXPECT_EQ(again.confirmed, 1);
    // Nothing was typed or moved, so the confirm stores the amount the dialog opened with, the
    // minimum of 100.
    EXPECT_EQ(again.confirmedAmount, 100.0);
    EXPECT_TRUE(again.dialog->get_gameObject()->get_activeSelf()) << "the new offer is shown";
    EXPECT_TRUE(again.dialog->window->get_gameObject()->get_activeSelf());
    // The first offer had no time limit, so the countdown seen here can only belong to the second.
    EXPECT_TRUE(again.dialog->countdownNode->get_gameObject()->get_activeSelf());
    EXPECT_EQ(again.Text(), "200");
    EXPECT_NE(again.dialog->GetRequest(), first);
    // The new offer's countdown still gives up by itself.
    again.screen.scope.Frames(300, 0.02);
    // 300 frames make 6 s, past the 5 s countdown. The second offer uses the callback from
    // Request, which does the counting.
    EXPECT_EQ(again.cancelled, 1);
    EXPECT_FALSE(again.dialog->get_gameObject()->get_activeSelf());
}

// The range label shows the two captions on one line, a space between, then the range
// abbreviated.
TEST(SitInDialog, TheRangeShowsTheTwoCaptionsOnOneLine)
{
    DialogFixture f;
    f.dialog->Show(f.Request(100, 5000, 3000, 100));
    // The label gives the offer's own range: the maximum stays at 5K although the balance is 3000.
    // Amounts below a thousand, such as 100, are not shortened.
    EXPECT_EQ(scriptapitest::Utf8(f.dialog->rangeLabel->get_text()),
              Game::Localization::Get(lit::kLocRangeFirst) + lit::kTextSeparator + Game::Localization::Get(lit::kLocRangeSecond) + " 100 - 5K");
}

TEST(SitInRequest, TheTextSaysWhetherAConfirmIsSet)
{
    Game::SitInRequest request;
    request.SetMinimum(100).SetMaximum(500).SetBalance(300).SetAmount(200);
    // The four amounts all differ, so two of them swapped in the text would show.
    EXPECT_EQ(request.ToText(), Game::FormatComposite(lit::kSitInRequestFormat, { "100", "500", "300", "200", lit::kTextConfirmNo }));
    // An empty callback counts as set: what matters is that there is one, not what it does.
    request.SetOnConfirm([](Game::SitInRequest&) {});
    EXPECT_EQ(request.ToText(), Game::FormatComposite(lit::kSitInRequestFormat, { "100", "500", "300", "200", lit::kTextConfirmYes }));
}

// ---- Amount choice ----

struct ChoiceFixture
{
    TableScreen screen{ false };
    Game::AmountChoicePanel* panel = nullptr;

    // Passing false leaves the third button unassigned, as in a scene where it is missing.
    explicit ChoiceFixture(bool allButtons = true)
    {
        panel = screen.scope.AddScript<Game::AmountChoicePanel>(Game::AmountChoicePanelClass(), false);
        panel->notifyPrefix = ScriptStringNew("topUp");
        panel->panelRoot = screen.scope.MakeObject("Root");
        panel->panelRoot->SetActive(false);
        panel->shownMarker = screen.scope.MakeObject("Marker");
        panel->closeButton = screen.scope.MakeObject("Close")->AddComponent<ui::Button>();
        // Pointers to the panel's own fields, in the order low, mid, high, let the loop fill them
        // in place.
        ScriptRef<ui::Button>* slots[3] = { &panel->buttonLow, &panel->buttonMid, &panel->buttonHigh };
        for (int i = 0; i < (allButtons ? 3 : 2); ++i)
        {
            *slots[i] = screen.scope.MakeObject("Amount")->AddComponent<ui::Button>();
            // The "-" is a marker: as long as it stands, the panel has not written to that button.
            ScriptRef<api::GameObject> label = screen.scope.MakeObject("Label");
            label->AddComponent<ui::Text>()->set_text(ScriptStringNew("-").Get());
            label->get_transform()->SetParent((*slots[i])->get_transform().Get(), false);
        }
    }
    // Finds the text below the button, so index 2 may be asked for only when the fixture was made
    // with all three buttons.
    std::string Label(int i) const
    {
        ui::Button* button = (i == 0 ? panel->buttonLow : i == 1 ? panel->buttonMid : panel->buttonHigh).Get();
        return scriptapitest::Utf8(button->GetComponentInChildren<ui::Text>()->get_text());
    }
};

TEST(AmountChoicePanel, AChoiceIsSentOnceAndNothingWithoutOne)
{
    ChoiceFixture f;
    // No choice has been shown yet, so there is no amount to send and the press is ignored.
    f.panel->ChooseMid();
    EXPECT_TRUE(Notices().empty());
    const Game::AmountChoices choices{ 1000, 3000, 5000, 9000, 200 };
    f.panel->ShowChoice(&choices);
    EXPECT_TRUE(f.panel->IsShown());
    EXPECT_EQ(f.Label(0), "1,000");
    EXPECT_EQ(f.Label(2), "5,000");
    f.panel->ChooseMid();
    // The first press used up the choice and closed the panel, so a double press can't send the
    // amount twice.
    f.panel->ChooseMid();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].name, std::string("topUp") + lit::kEvtSuffixSubmit);
    EXPECT_EQ(Notices()[0].amounts, std::vector<double>{ 3000.0 });
    EXPECT_FALSE(f.panel->IsShown());
    // Closing empties the labels, so the old amounts don't flash up when the panel opens again.
    EXPECT_EQ(f.Label(1), "");
    f.panel->ShowChoice(nullptr);
    EXPECT_FALSE(f.panel->IsShown());
}

TEST(AmountChoicePanel, WithAButtonMissingItOpensUnchangedAndDoesNotClose)
{
    ChoiceFixture f(false);
    const Game::AmountChoices choices{ 1000, 3000, 5000, 9000, 200 };
    f.panel->ShowChoice(&choices);
    EXPECT_TRUE(f.panel->IsShown());
    // The buttons are handled all together or not at all: with one missing, the two that exist
    // keep their marker as well.
    EXPECT_EQ(f.Label(0), "-");
    f.panel->Close();
    // Closing has the same condition, so the panel stays open and the choice is still held after
    // the call.
    EXPECT_TRUE(f.panel->IsShown());
    EXPECT_TRUE(f.panel->GetChoice().has_value());
}

// ---- Ticker and win banner ----

struct TickerFixture
{
    TableScreen screen{ false };
    Game::TickerText* ticker = nullptr;
    std::vector<ScriptRef<api::GameObject>> rects;

    // A game object with a rect transform of that width; gone before the scope.
    ScriptRef<api::RectTransform> Rect(const char* name, float width)
    {
        ::GameObject* go = CreateGameObject(name, "RectTransform", nullptr);
        // The object was created with a rect transform in place of the plain one, which is what
        // makes the downcast of its transform below valid.
        ScriptRef<api::GameObject> managed(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(go)));
        rects.push_back(managed);
        ScriptRef<api::RectTransform> rect(static_cast<api::RectTransform*>(managed->get_transform().Get()));
        rect->set_sizeDelta(api::Vector2(width, 20.0f));
        return rect;
    }
    TickerFixture()
    {
        ticker = screen.scope.AddScript<Game::TickerText>(Game::TickerTextClass());
        ticker->root = screen.scope.MakeObject("Root")->get_transform();
        ticker->root->get_gameObject()->SetActive(false);
        // With a strip 200 wide and a text 100 wide, the text is just out of sight when their
        // centres are 100 + 50 = 150 apart. That gives the -150 and 150 the tests expect.
        ticker->viewport = Rect("Strip", 200.0f);
        ticker->movingText = Rect("Moving", 100.0f);
        ticker->label = ticker->movingText->get_gameObject()->AddComponent<ui::Text>();
    }
    ~TickerFixture()
    {
        // This body runs before the members are destroyed, so the objects go while the screen's
        // scope still exists. Those already destroyed are skipped.
        for (const auto& rect : rects)
            if (Game::IsAlive(rect.Get()))
                api::Object::DestroyImmediate(rect.Get());
    }
    // A copy would hold the same objects, and both destructors would set about destroying them.
    TickerFixture(const TickerFixture&) = delete;
    TickerFixture& operator=(const TickerFixture&) = delete;
};

TEST(TickerText, ATextScrollsItsPassesAndThenHidesTheTicker)
{
    TickerFixture f;
    EXPECT_EQ(f.ticker->passSeconds, 10.0f);
    EXPECT_EQ(f.ticker->passes, 4);
    f.ticker->SetText("news");
    EXPECT_TRUE(f.ticker->root->get_gameObject()->get_activeSelf());
    f.screen.scope.Frame(0.02);
    EXPECT_FLOAT_EQ(f.ticker->GetStartX(), -150.0f);
    // Four passes of 10 s end at 40 s. With the frame before, this stops at 39.82 s, still within
    // the last pass; the 30 frames below go on to 40.42 s, past the end.
    f.screen.scope.Frames(1990, 0.02); // 39.8 s
    EXPECT_EQ(f.ticker->GetText(), "news");
    EXPECT_TRUE(f.ticker->root->get_gameObject()->get_activeSelf());
    f.screen.scope.Frames(30, 0.02);
    EXPECT_EQ(f.ticker->GetText(), "");
    EXPECT_FALSE(f.ticker->root->get_gameObject()->get_activeSelf());
}

TEST(TickerText, AnEmptyTextStopsTheScrollAndTheRightToLeftOneEntersOnTheRight)
{
    TickerFixture f;
    // Direction 2 swaps the two ends: the text enters at 150 and leaves at -150.
    f.ticker->direction = 2;
    EXPECT_FLOAT_EQ(f.ticker->GetStartX(), 150.0f);
    EXPECT_FLOAT_EQ(f.ticker->GetEndX(), -150.0f);
    f.ticker->SetText("news");
    f.screen.scope.Frames(10, 0.02);
    f.ticker->SetText("");
    EXPECT_FALSE(f.ticker->root->get_gameObject()->get_activeSelf());
    // Read after the stop and compared exactly ten frames later, so a scroll that went on behind
    // the hidden root would be noticed.
    const float stopped = f.ticker->movingText->get_localPosition().x;
    f.screen.scope.Frames(10, 0.02);
    EXPECT_EQ(f.ticker->movingText->get_localPosition().x, stopped);
}

TEST(WinBanner, ShowsOnlyATextWithAnAmountAndHidesAfterTheShakeAndAPause)
{
    TableScreen screen{ false };
    auto* banner = screen.scope.AddScript<Game::WinBanner>(Game::WinBannerClass());
    banner->panel = screen.scope.MakeObject("Panel")->get_transform();
    banner->panel->get_gameObject()->SetActive(false);
    banner->label = screen.scope.MakeObject("Text")->AddComponent<ui::Text>();
    banner->amountLabel = screen.scope.MakeObject("Amount")->AddComponent<ui::Text>();
    // Each of these two calls has one good value and one that rules the banner out, so both guards
    // are tested on their own.
    banner->ShowBanner("dana wins", 0.0);
    banner->ShowBanner("", 100.0);
    EXPECT_FALSE(banner->panel->get_gameObject()->get_activeSelf());
    banner->ShowBanner("dana wins", 1500.0);
    EXPECT_TRUE(banner->panel->get_gameObject()->get_activeSelf());
    EXPECT_EQ(scriptapitest::Utf8(banner->amountLabel->get_text()), "1,500");
    // The banner is still up at 2.5 s and gone by 3.1 s, so a change to the shake or the pause has
    // to keep their end between the two.
    screen.scope.Frames(125, 0.02); // 2.5 s
    EXPECT_TRUE(banner->panel->get_gameObject()->get_activeSelf());
    screen.scope.Frames(30, 0.02);
    EXPECT_FALSE(banner->panel->get_gameObject()->get_activeSelf());
}
TEST(FadePanel, TheSequenceFadesThePanelInHoldsItAndHidesIt)
{
    TableScreen screen{ false };
    auto* panel = screen.scope.AddScript<Game::FadePanel>(Game::FadePanelClass());
    panel->target = screen.scope.MakeObject("Panel");
    panel->target->SetActive(false);
    panel->group = panel->target->AddComponent<api::CanvasGroup>();
    // Starting from 0 makes the full alpha below proof that the fade ran.
    panel->group->set_alpha(0.0f);
    panel->PlaySequence();
    EXPECT_TRUE(panel->target->get_activeSelf());
    screen.scope.Frames(20, 0.02); // 0.4 s
    EXPECT_FLOAT_EQ(panel->group->get_alpha(), 1.0f);
    // At 0.4 s the fade is over but the hold is not, so the panel has to be still there.
    EXPECT_TRUE(panel->target->get_activeSelf());
    screen.scope.Frames(75, 0.02); // 1.9 s: past the 0.3 s fade and the 1.5 s hold
    EXPECT_FALSE(panel->target->get_activeSelf());
}
} // namespace tablepanelstests
