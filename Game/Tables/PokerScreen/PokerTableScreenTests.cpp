// The second table's screen: its 1-based seat look-ups and the seat records' look-ups through it,
// the action and jackpot toggles, the seat layouts and the player count, the result widgets by
// option kind, the notice, the counter and a destroyed dealer button.
#include "Game/Tables/PokerScreen/PokerTableScreen.h"

#include "Game/Tables/Shared/LayoutPresetSwitcher.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"
#include "Game/Tables/PokerScreen/SeatModel.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Attributes.h"
#include "ScriptApi/Core/EditorMarks.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace table2screentests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;
using tableviewstest::Table2Screen;

// The expected wording goes through the same localization look-up and root upper-casing as the
// screen's words, so the tests hold whatever text the key currently gives.
std::string Upper(const char* key)
{
    return Game::UpperCaseRoot(Game::Localization::Get(key));
}

// A label that was never given a text holds a null string, which reads here as the empty string.
// The label itself must exist: it is dereferenced unchecked.
std::string TextOf(api::UI::Text* label)
{
    return label->get_text() ? ScriptStringToUtf8(label->get_text().Get()) : std::string();
}

// One table of three seats with its screen, plus builders for the widgets a test hangs on it. The
// builders create their objects through the table's scope and hand back raw pointers, so a test
// must not use them after the fixture is gone.
struct ScreenFixture
{
    // Declared before screen, because members are initialised in declaration order and screen is
    // read from it.
    Table2Screen table{ 3 };
    Game::TableViews::PokerTableScreen* screen = table.screen;

    // An item whose toggle sits on the same object. The name is given to both the object and the
    // item's own itemName field, and two items may share one.
    Game::NamedToggleItem* Item(const char* name)
    {
        ScriptRef<api::GameObject> go = table.scope.MakeObject(name);
        ScriptRef<Game::NamedToggleItem> item = go->AddComponent<Game::NamedToggleItem>();
        item->itemName = ScriptStringNew(name);
        item->toggle = go->AddComponent<api::UI::Toggle>();
        return item.Get();
    }
    // A component with a child of the result widgets' label name that carries a text.
    api::Component* ResultWidget(const char* name)
    {
        // The label is found by its child name, so the child must carry exactly that literal. The
        // parent's transform is returned because the screen's widget fields hold a plain
        // component.
        ScriptRef<api::GameObject> go = table.scope.MakeObject(name);
        ScriptRef<api::GameObject> child = table.scope.MakeObject(lit::kScreenResultLabelChild);
        child->get_transform()->SetParent(go->get_transform().Get(), false);
        child->AddComponent<api::UI::Text>();
        return go->get_transform().Get();
    }
    std::string ResultText(api::Component* widget)
    {
        // Only for widgets built by ResultWidget: without the named child, Find gives null and the
        // chain dereferences it.
        return TextOf(widget->get_transform()->Find(ScriptStringNew(lit::kScreenResultLabelChild).Get())->GetComponent<api::UI::Text>().Get());
    }
    // A layout switcher that knows exactly the given preset names. The presets carry nothing but
    // their name, which is enough to see which one was chosen.
    Game::LayoutPresetSwitcher* Layout(std::vector<const char*> names)
    {
        auto* switcher = table.scope.AddScript<Game::LayoutPresetSwitcher>(Game::LayoutPresetSwitcherClass());
        switcher->presets = ScriptArrayNew(Game::LayoutSwitchPresetClass(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
        {
            ScriptRef<Game::LayoutSwitchPreset> preset = api::NewScriptObject<Game::LayoutSwitchPreset>();
            preset->name = ScriptStringNew(names[i]);
            // The array slot is a raw pointer, so the local reference is detached into it instead
            // of being released when this pass of the loop ends.
            switcher->presets->At<ScriptObject*>(i) = preset.Detach();
        }
        return switcher;
    }
};

// The scene's references are private fields the serializer keeps, in their order, each group's
// first under its inspector heading.
TEST(Table2Screen, TheScenesReferencesArePrivateSavedFieldsUnderTheirHeadings)
{
    // The classes are registered with the script runtime the fixture's scope starts: run alone,
    // no earlier test has started it.
    ScreenFixture f;
    ScriptClass* klass = Game::TableViews::PokerTableScreenClass();
    ScriptClass* saved = api::SerializeFieldAttributeClass(GetEngineScriptImage());
    // Field name and inspector heading, in the class's declaration order. A null heading means the
    // field carries no heading attribute of its own, as with amountText, which follows
    // captionText's "Common Display". Adding, renaming or moving a field of the screen needs the
    // same change here.
    const std::vector<std::pair<const char*, const char*>> fields = {
        { "topPanel", nullptr },         { "captionText", "Common Display" }, { "amountText", nullptr },     { "numberText", nullptr },
        { "infoText", nullptr },         { "noteText", nullptr },             { "counterText", nullptr },    { "detailPanel", nullptr },
        { "effectWidget", nullptr },     { "noticePanel", nullptr },          { "announcementBanner", nullptr }, { "tickerText", nullptr },
        { "dealerButton", nullptr },     { "actionPanel", "Actions" },        { "optionPanelA", nullptr },   { "optionPanelB", nullptr },
        { "choiceButtonA", nullptr },    { "choiceButtonB", nullptr },        { "choiceLabelA", nullptr },   { "choiceLabelB", nullptr },
        { "actionToggles", nullptr },    { "optionPanelC", nullptr },         { "resultWidgetA", nullptr },  { "resultWidgetB", nullptr },
        { "spareRef1", nullptr },        { "optionPanelD", nullptr },         { "mainButton", nullptr },     { "raisePanel", nullptr },
        { "recordPanel", nullptr },      { "topUpPanel", nullptr },           { "menuPanel", nullptr },      { "settingToggle", "Settings" },
        { "seatAnchors", "Table" },      { "seatChipMovers", nullptr },       { "labelledAmountText", "Players" }, { "playerCount", nullptr },
        { "seatViews", nullptr },        { "seatLayoutA", nullptr },          { "seatLayoutB", nullptr },    { "seatLayoutC", nullptr },
        { "spareRef2", "Jackpot" },      { "jackpotToggles", nullptr },       { "stickerPanel", "Sticker" }, { "stickerPicker", nullptr },
    };
    std::vector<std::string> order;
    for (const ScriptField* field : klass->fields)
        order.push_back(field->name);
    std::vector<std::string> expected;
    for (const auto& [name, header] : fields)
        expected.push_back(name);
    // The whole lists are compared, so an extra field in the class fails just as a missing or
    // moved one does. This check does not stop the test, and the loop below still reports the
    // fields one by one.
    EXPECT_EQ(order, expected);
    for (const auto& [name, header] : fields)
    {
        SCOPED_TRACE(name);
        ScriptField* field = ScriptClassGetField(klass, name);
        ASSERT_NE(field, nullptr);
        // This is the access recorded in the script class, not the C++ one: the struct's members
        // are public in the header, yet the script side must see them as private. The mask leaves
        // out the other flag bits.
        EXPECT_EQ(field->flags & kScriptFieldAccessMask, uint32_t(kScriptFieldPrivate));
        EXPECT_TRUE(ScriptFieldHasAttribute(field, saved));
        ScriptRef<ScriptArray> headings = ScriptFieldGetCustomAttributes(field, api::ScriptClassOf<api::HeaderAttribute>());
        // A field without headings may give a null array, counted as 0. The count is asserted
        // before element 0 is read below.
        const size_t count = headings ? ScriptArrayLength(headings.Get()) : 0;
        ASSERT_EQ(count, header != nullptr ? 1u : 0u);
        if (header != nullptr)
        {
            EXPECT_EQ(ScriptStringToUtf8(headings->At<api::HeaderAttribute*>(0)->header.Get()), header);
        }
    }
}

// Runs each seat number through the screen's three look-ups and then through a seat record, which
// must agree with the screen both where the seat exists and where it doesn't.
TEST(Table2Screen, SeatLookUpsAreOneBasedAndNullOutsideTheArrays)
{
    ScreenFixture f;
    std::vector<ScriptRef<api::GameObject>> anchors;
    std::vector<ScriptRef<Game::ChipStack>> movers;
    for (int i = 0; i < 3; ++i)
    {
        anchors.push_back(f.table.scope.MakeObject("Anchor"));
        movers.push_back(f.table.scope.MakeObject("Chips")->AddComponent<Game::ChipStack>());
    }
    // Only the anchors and chip movers are set here; the seat views are those the fixture's table
    // of three brought along.
    f.screen->seatAnchors = anchors;
    f.screen->seatChipMovers = movers;
    struct Case
    {
        int32_t seat;
        int index; // -1: none
    };
    // Both ends and one step past them: seat 1 gives index 0 and seat 3 gives index 2, while 0, -1
    // and 4 must give null rather than read outside the arrays.
    for (const Case& c : { Case{ -1, -1 }, Case{ 0, -1 }, Case{ 1, 0 }, Case{ 3, 2 }, Case{ 4, -1 } })
    {
        SCOPED_TRACE(c.seat);
        const bool some = c.index >= 0;
        EXPECT_EQ(f.screen->GetSeatAnchor(c.seat), some ? anchors[size_t(c.index)].Get() : nullptr);
        EXPECT_EQ(f.screen->GetSeatChipMover(c.seat), some ? movers[size_t(c.index)].Get() : nullptr);
        EXPECT_EQ(f.screen->GetSeatView(c.seat), some ? f.screen->seatViews[size_t(c.index)].Get() : nullptr);
        // The seat record finds the same objects through its context.
        ScriptRef<Game::TableViews::SeatModel> record = f.table.hub->get_gameObject()->AddComponent<Game::TableViews::SeatModel>();
        record->seatNumber = c.seat;
        EXPECT_EQ(record->GetSeatAnchor(), f.screen->GetSeatAnchor(c.seat));
        EXPECT_EQ(record->GetSeatView(), f.screen->GetSeatView(c.seat));
        // A new object starts active, so the answer is true for seats 1 and 3. For the others
        // there is no anchor, and a missing one answers false.
        EXPECT_EQ(record->IsSeatAnchorActive(), some);
        // For seats -1, 0 and 4 this has no anchor to act on and must pass quietly; the false
        // below then comes from the missing anchor, not from the switch.
        record->SetSeatAnchorActive(false);
        EXPECT_FALSE(record->IsSeatAnchorActive());
        if (some)
        {
            EXPECT_FALSE(anchors[size_t(c.index)]->get_activeSelf());
        }
        record->SetSeatViewActive(true);
        EXPECT_EQ(record->IsSeatViewActive(), some);
        // The record is removed before the next case so that the hub object doesn't collect one
        // per seat, and the anchor is switched back on to leave it as it was found.
        api::Object::DestroyImmediate(record.Get());
        if (some)
            anchors[size_t(c.index)]->SetActive(true);
    }
}

// The order of the array matters: "call", "fold", an empty slot, then a second "call". It lets one
// test tell apart "every item of that name" and "the first item that is on".
TEST(Table2Screen, ActionTogglesSwitchOnByNameAndNameTheirEvent)
{
    ScreenFixture f;
    Game::NamedToggleItem* callA = f.Item("call");
    Game::NamedToggleItem* fold = f.Item("fold");
    Game::NamedToggleItem* callB = f.Item("call");
    // The null stands for an unset slot in the scene. It lies before the second "call", so a loop
    // that stopped at it would leave callB off.
    f.screen->actionToggles = std::vector<ScriptRef<Game::NamedToggleItem>>{ ScriptRef<Game::NamedToggleItem>(callA), ScriptRef<Game::NamedToggleItem>(fold),
                                                                            nullptr, ScriptRef<Game::NamedToggleItem>(callB) };
    // Switched on beforehand, so that the empty name can be seen neither to switch anything on nor
    // to clear what is already on.
    fold->SetOn(true);
    f.screen->SetActionToggleOn("");
    EXPECT_FALSE(callA->IsOn());
    EXPECT_FALSE(callB->IsOn());
    EXPECT_TRUE(fold->IsOn()) << "an empty name changes nothing";
    EXPECT_EQ(f.screen->GetActionToggleEvent(), std::string("fold") + lit::kScreenActionEventSuffix);
    f.screen->SetActionToggleOn("call");
    EXPECT_TRUE(callA->IsOn());
    EXPECT_TRUE(callB->IsOn()) << "both of that name";
    EXPECT_TRUE(fold->IsOn()) << "others are not switched off";
    // Three items are on now. "call" at index 0 comes before "fold" at index 1, so the event
    // changes from fold's to call's though fold is still on.
    EXPECT_EQ(f.screen->GetActionToggleEvent(), std::string("call") + lit::kScreenActionEventSuffix) << "the first one on";
    f.screen->ClearActionToggles();
    EXPECT_FALSE(f.screen->IsAnyActionToggleOn());
    EXPECT_EQ(f.screen->GetActionToggleEvent(), "");
}

// Covers the 1-based choice and the amount labels, including a list shorter than the toggles and
// no list at all.
TEST(Table2Screen, JackpotTogglesGiveTheFirstChoiceAndShowTheirAmounts)
{
    ScreenFixture f;
    std::vector<ScriptRef<api::UI::Toggle>> toggles;
    std::vector<ScriptRef<api::UI::Text>> labels;
    for (int i = 0; i < 3; ++i)
    {
        ScriptRef<api::GameObject> go = f.table.scope.MakeObject("Jackpot");
        toggles.push_back(go->AddComponent<api::UI::Toggle>());
        // The amount's label is a text on a child of the toggle's object, not on the toggle
        // itself.
        ScriptRef<api::GameObject> child = f.table.scope.MakeObject("Text");
        child->get_transform()->SetParent(go->get_transform().Get(), false);
        labels.push_back(child->AddComponent<api::UI::Text>());
    }
    f.screen->jackpotToggles = toggles;
    EXPECT_EQ(f.screen->GetJackpotChoice(), 0);
    EXPECT_FALSE(f.screen->HasJackpotChoice());
    // With the toggles at index 1 and 2 on, the first one wins: index 1 is position 2. Position 0
    // is never a toggle, which is why 0 can mean no choice.
    toggles[1]->set_isOn(true);
    toggles[2]->set_isOn(true);
    EXPECT_EQ(f.screen->GetJackpotChoice(), 2);
    f.screen->SetAllJackpotToggles(false);
    EXPECT_EQ(f.screen->GetJackpotChoice(), 0);
    // One amount for three toggles: the first label gets 1500, and the second must be written as 0
    // instead of reading past the list.
    const std::vector<double> amounts{ 1500.0 };
    f.screen->SetJackpotAmounts(&amounts, [](double v) { return "$" + std::to_string(int(v)); });
    EXPECT_EQ(TextOf(labels[0].Get()), "$1500");
    EXPECT_EQ(TextOf(labels[1].Get()), "$0") << "past the list's end: 0";
    f.screen->SetJackpotAmounts(nullptr, nullptr);
    EXPECT_EQ(TextOf(labels[2].Get()), Game::NumberText::FormatAmountText(0.0)) << "the default formatter";
}

// Layout B is left unset on purpose, between A and C: C can only take its preset if the missing
// one is skipped rather than ending the pass.
TEST(Table2Screen, TheSeatLayoutsTakeThePlayerCountAndSkipAMissingOne)
{
    ScreenFixture f;
    f.screen->seatLayoutA = ScriptRef<Game::LayoutPresetSwitcher>(f.Layout({ "6", "9" }));
    f.screen->seatLayoutC = ScriptRef<Game::LayoutPresetSwitcher>(f.Layout({ "9" }));
    f.screen->SetPlayerCount(9);
    EXPECT_EQ(f.screen->SeatLayoutA()->GetCurrentPreset(), "9");
    EXPECT_EQ(f.screen->SeatLayoutC()->GetCurrentPreset(), "9");
    LogCapture log;
    // One warning per refused count, hence 2 below, and the stored count remains the 9 set before.
    for (int32_t bad : { 0, -3 })
        f.screen->SetPlayerCountChecked(bad);
    EXPECT_EQ(log.Count(lit::kScreenPlayerCountWarning), 2u);
    EXPECT_EQ(f.screen->GetPlayerCount(), 9);
    f.screen->SetPlayerCountChecked(6);
    // Only A is checked, because C was built without a preset named "6".
    EXPECT_EQ(f.screen->SeatLayoutA()->GetCurrentPreset(), "6");
}

// Each row gives an option kind with its amounts, then the texts expected on the two widgets and
// whether the raise panel was set up. The stack of 5000 and the pot of 700 are the same for each
// row.
TEST(Table2Screen, TheResultWidgetsFollowTheOptionKind)
{
    struct Case
    {
        int32_t kind;
        double amount, minimum, maximum;
        std::string first, second; // "" for the second: widget B stays hidden
        bool raiseSetUp;
    };
    // What widget A shows when there is an amount to call: the localized word, the separator and
    // 250 in its abbreviated form.
    const std::string amountLabel = Upper(lit::kLocScreenAmountLabel) + lit::kScreenTextSeparator + Game::NumberText::Abbreviate(250.0);
    // A "-" means the widget's text was left alone. Kind 7 with limits of 0 hides B; with 100 to
    // 900 it shows B without touching its text and sets up the raise. Kinds 8 and 11 leave the
    // raise closed even with those limits. Kinds 9 and 10 name B "raise" and "bet". Kind 3 is none
    // of the known ones, so A keeps its "-".
    const Case cases[] = {
        { 7, 0, 0, 0, Upper(lit::kLocScreenResultDefault), "", false },
        { 7, 0, 100, 900, Upper(lit::kLocScreenResultDefault), "-", true },
        { 8, 250, 100, 900, amountLabel, "", false },
        { 11, 250, 100, 900, Upper(lit::kLocScreenAllIn), "", false },
        { 9, 250, 100, 900, amountLabel, Upper(lit::kLocScreenRaise), true },
        { 10, 0, 100, 900, Upper(lit::kLocScreenResultDefault), Upper(lit::kLocScreenBet), true },
        { 3, 0, 0, 900, "-", "", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A fresh fixture for each row, so that neither a shown widget nor raise values from the
        // row before can make this one pass.
        ScreenFixture f;
        api::Component* a = f.ResultWidget("ResultA");
        api::Component* b = f.ResultWidget("ResultB");
        f.screen->resultWidgetA = ScriptRef<api::Component>(a);
        f.screen->resultWidgetB = ScriptRef<api::Component>(b);
        // Both labels start as "-", a mark that shows afterwards whether ShowResult wrote to them.
        for (api::Component* w : { a, b })
            w->get_transform()->Find(ScriptStringNew(lit::kScreenResultLabelChild).Get())->GetComponent<api::UI::Text>()->set_text(ScriptStringNew("-").Get());
        // The panel gets its input field and slider before ShowResult runs, since some rows set it
        // up.
        auto* raise = f.table.scope.AddScript<Game::TableViews::RaiseSliderPanel>(Game::TableViews::RaiseSliderPanelClass());
        raise->amountField = f.table.scope.MakeObject("Amount")->AddComponent<api::UI::InputField>();
        raise->amountSlider = f.table.scope.MakeObject("Slider")->AddComponent<api::UI::Slider>();
        f.screen->raisePanel = ScriptRef<Game::TableViews::RaiseSliderPanel>(raise);
        f.screen->ShowResult(c.kind, 5000.0, c.amount, c.minimum, c.maximum, 700.0);
        EXPECT_EQ(f.ResultText(a), c.first);
        // An empty expected text stands for a hidden widget. The text of a hidden B is not
        // checked, so nothing here depends on what it still says.
        EXPECT_EQ(b->get_gameObject()->get_activeSelf(), !c.second.empty());
        if (!c.second.empty())
        {
            EXPECT_EQ(f.ResultText(b), c.second);
        }
        // A new panel holds 0 in both values, so 0 means it was not set up, while 700 and 900 are
        // the pot and maximum passed above.
        EXPECT_EQ(raise->pot, c.raiseSetUp ? 700.0 : 0.0);
        EXPECT_EQ(raise->maxRaise, c.raiseSetUp ? 900.0 : 0.0);
    }
}

// The panel's text is looked for on a child object. After the empty text only the hiding is
// checked, not what the label still holds.
TEST(Table2Screen, TheNoticeShowsOnlyWithAText)
{
    ScreenFixture f;
    ScriptRef<api::GameObject> notice = f.table.scope.MakeObject("Notice");
    ScriptRef<api::GameObject> child = f.table.scope.MakeObject("Text");
    child->get_transform()->SetParent(notice->get_transform().Get(), false);
    ScriptRef<api::UI::Text> label = child->AddComponent<api::UI::Text>();
    f.screen->noticePanel = notice->get_transform();
    f.screen->ShowNotice("the table closes at midnight");
    EXPECT_TRUE(notice->get_activeSelf());
    EXPECT_EQ(TextOf(label.Get()), "the table closes at midnight");
    f.screen->ShowNotice("");
    EXPECT_FALSE(notice->get_activeSelf());
}

// Half-way through, the shown number is turned into a share of the distance covered, which makes
// different starts comparable: 800 on the way from 600 to 1000 is 0.5, just as 500 is on the way
// from 0.
TEST(Table2Screen, TheCounterCountsFromTheShownNumberAndResetsAnUnreadableOne)
{
    struct Case
    {
        const char* shown;
        double start; // where the count starts
    };
    // The share of the way to 1000 covered half-way through: the same for every start.
    std::vector<double> shares;
    for (const Case& c : { Case{ "600", 600.0 }, Case{ "no number", 0.0 } })
    {
        SCOPED_TRACE(c.shown);
        ScreenFixture f;
        ScriptRef<api::UI::Text> counter = f.table.scope.MakeObject("Counter")->AddComponent<api::UI::Text>();
        f.screen->counterText = counter;
        counter->set_text(ScriptStringNew(c.shown).Get());
        // Rounded to a whole number without separators or a currency sign, so the shown text can
        // be parsed back below.
        const auto plain = [](double v) { return std::to_string(int(std::lround(v))); };
        f.screen->AnimateCounter(plain, false, 1000.0);
        // A frame of no length, then 15 of 0.01 s: 0.15 s, half of the 0.3 s count.
        f.table.scope.Frame(0.0);
        f.table.scope.Frames(15, 0.01);
        double shown = 0.0;
        ASSERT_TRUE(Game::NumberText::TryParseAmount(TextOf(counter.Get()), shown));
        shares.push_back((shown - c.start) / (1000.0 - c.start));
        // Wide bounds, because the curve of the count is not pinned here: the number must merely
        // have left its start and not yet be at its target.
        EXPECT_GT(shares.back(), 0.2);
        EXPECT_LT(shares.back(), 0.95);
        // Another 0.6 s, well past the end of the count, so the counter must stand exactly on the
        // target.
        f.table.scope.Frames(30, 0.02);
        EXPECT_EQ(TextOf(counter.Get()), "1000");
        // No frame runs between this call and the check: a reset writes the 0 at once, and the
        // target of 1000 plays no part.
        f.screen->AnimateCounter(plain, true, 1000.0);
        EXPECT_EQ(TextOf(counter.Get()), "0");
    }
    ASSERT_EQ(shares.size(), 2u);
    // The two shares agree only if the unreadable text really started from 0, as the second case's
    // formula assumes.
    EXPECT_NEAR(shares[0], shares[1], 0.03) << "an unreadable text counts from 0";
}

// A counter showing a number that is no whole 32-bit number fails the whole-number read: the
// count-up ends with the overflow error and the counter keeps what it showed.
TEST(Table2Screen, ACounterNotAWholeNumberFailsItsCountUp)
{
    // Two ways to miss a whole 32-bit number: "1.5" has a fraction, and 99999999999 is above the
    // largest value, 2147483647.
    for (const char* shown : { "1.5", "99999999999" })
    {
        SCOPED_TRACE(shown);
        ScreenFixture f;
        ScriptRef<api::UI::Text> counter = f.table.scope.MakeObject("Counter")->AddComponent<api::UI::Text>();
        f.screen->counterText = counter;
        counter->set_text(ScriptStringNew(shown).Get());
        LogCapture log;
        f.screen->AnimateCounter([](double v) { return std::to_string(std::llround(v)); }, false, 1000.0);
        f.table.scope.Frame(0.0);
        // 0.6 s, twice the length of the count: had it gone on after the error, the text would
        // show another number by now.
        f.table.scope.Frames(30, 0.02);
        // The error reaches the log and not the caller: AnimateCounter returns and the frames keep
        // running.
        EXPECT_TRUE(log.Contains("OverflowException"));
        EXPECT_EQ(TextOf(counter.Get()), shown);
    }
}

// First shows that hiding, showing and moving work on a live button, so that the refusals after
// its destruction are due to the destruction alone.
TEST(Table2Screen, ADestroyedDealerButtonIsNeitherShownNorMoved)
{
    ScreenFixture f;
    ScriptRef<api::GameObject> button = f.table.scope.MakeObject("Dealer");
    f.screen->dealerButton = button->get_transform();
    f.screen->ShowDealerButton(false);
    EXPECT_FALSE(f.screen->IsDealerButtonShown());
    f.screen->ShowDealerButton(true);
    EXPECT_TRUE(f.screen->IsDealerButtonShown());
    ASSERT_NE(f.screen->MoveDealerButton(10.0f, 20.0f, 0.0f), nullptr);
    // 20 frames of 0.02 s are 0.4 s, longer than the 0.3 s flight, so the button must have
    // arrived.
    f.table.scope.Frames(20, 0.02);
    EXPECT_NEAR(button->get_transform()->get_position().x, 10.0f, 0.001f);
    // The screen's field is not cleared and still refers to the destroyed object. The operations
    // must treat that like a missing button: no effect, false, and a null handle.
    api::Object::DestroyImmediate(button.Get());
    f.screen->ShowDealerButton(true);
    EXPECT_FALSE(f.screen->IsDealerButtonShown());
    EXPECT_EQ(f.screen->MoveDealerButton(0.0f, 0.0f, 0.0f), nullptr);
}
} // namespace table2screentests
