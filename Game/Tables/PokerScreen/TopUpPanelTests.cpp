// The top-up panel: opening with and without amounts, the three choices and the close button,
// the normal and alternate states, and a missing amount button.
#include "Game/Tables/PokerScreen/TopUpPanel.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/PokerScreen/Testing/TableViewsTestSupport.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace topuppaneltests
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
using Game::TableViews::TopUpAmounts;
using tablescreentest::Notices;

// A table with a notice recorder on its hub and one bound panel that starts closed. The labels
// start as "-", so a test can tell an untouched label from a filled one and from one that Close
// has blanked.
struct TopUpFixture
{
    tableviewstest::Table2 table{ true, false };
    Game::TableViews::TopUpPanel* panel = nullptr;

    explicit TopUpFixture(bool allButtons = true)
    {
        tablescreentest::NoticeRecorderClass();
        table.hub->get_gameObject()->AddComponent<tablescreentest::NoticeRecorder>();
        // The notice list is shared between tests, so each fixture starts by emptying it.
        Notices().clear();
        panel = table.scope.AddScript<Game::TableViews::TopUpPanel>(Game::TableViews::TopUpPanelClass(), false);
        panel->elementName = ScriptStringNew("topUp");
        panel->panelRoot = table.scope.MakeObject("Root")->get_transform();
        // IsOpen reads the root's state, so the root has to be hidden for the panel to count as
        // closed.
        panel->panelRoot->get_gameObject()->SetActive(false);
        panel->alternateObject = table.scope.MakeObject("Alternate")->get_transform();
        panel->closeButton = table.scope.MakeObject("Close")->AddComponent<ui::Button>();
        ScriptRef<ui::Button>* slots[3] = { &panel->firstAmountButton, &panel->secondAmountButton, &panel->thirdAmountButton };
        // With allButtons false the loop stops after two buttons and the third slot stays null.
        for (int i = 0; i < (allButtons ? 3 : 2); ++i)
        {
            *slots[i] = table.scope.MakeObject("Amount")->AddComponent<ui::Button>();
            ScriptRef<api::GameObject> label = table.scope.MakeObject("Label");
            label->AddComponent<ui::Text>()->set_text(ScriptStringNew("-").Get());
            // The panel looks for a button's text among its children, so the label must hang under
            // the button.
            label->get_transform()->SetParent((*slots[i])->get_transform().Get(), false);
        }
        // Comes last, because binding returns early while an amount button is missing. In a
        // fixture with two buttons it therefore binds nothing.
        panel->BindButtons();
    }
    // Slots count from 0. The button is used unchecked, so slot 2 may be asked for only when the
    // fixture has all three.
    std::string Label(int i) const
    {
        ui::Button* button = (i == 0 ? panel->firstAmountButton : i == 1 ? panel->secondAmountButton : panel->thirdAmountButton).Get();
        return scriptapitest::Utf8(button->GetComponentInChildren<ui::Text>()->get_text());
    }
    bool Shown(api::Component* component) const { return component->get_gameObject()->get_activeSelf(); }
};

// Members in order: first, second, third, balance, stack. The second amount fits the other two:
// (1000 + 5000) x 0.5 = 3000.
const TopUpAmounts kAmounts{ 1000, 3000, 5000, 9000, 200 };

TEST(Table2TopUpPanel, OpenShowsTheThreeAmountsAndASecondChoiceRaisesOneEventAndCloses)
{
    TopUpFixture f;
    f.panel->ChooseSecond();
    EXPECT_TRUE(Notices().empty()) << "closed: no amounts to choose";
    f.panel->Open(kAmounts);
    EXPECT_TRUE(f.panel->IsOpen());
    EXPECT_EQ(f.Label(0), "1,000");
    EXPECT_EQ(f.Label(1), "3,000");
    EXPECT_EQ(f.Label(2), "5,000");
    // The click sends 3000 and closes the panel. The direct call after it finds the amounts
    // emptied, which is why one notice is expected and not two.
    f.panel->secondAmountButton->get_onClick()->Invoke();
    f.panel->ChooseSecond();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0].name, std::string("topUp") + GameLiterals::TableScreen::kEvtSuffixSubmit);
    // The notice carries the number itself, not the label's text "3,000".
    EXPECT_EQ(Notices()[0].amounts, std::vector<double>{ 3000.0 });
    EXPECT_FALSE(f.panel->IsOpen());
    EXPECT_FALSE(f.panel->GetAmounts().has_value());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.Label(i), "") << i;
}

TEST(Table2TopUpPanel, OpenWithoutAmountsChangesNothing)
{
    struct Case
    {
        const char* name;
        bool openFirst;
    };
    // Both starting states are tried, since an empty value must neither open a closed panel nor
    // close an open one.
    for (const Case& c : { Case{ "closed", false }, Case{ "open", true } })
    {
        SCOPED_TRACE(c.name);
        TopUpFixture f;
        if (c.openFirst)
            f.panel->Open(kAmounts);
        // If Open stored the empty value before testing it, the open case would lose its amounts
        // here. The label of slot 2 shows that no text was rewritten either.
        f.panel->Open(std::nullopt);
        EXPECT_EQ(f.panel->IsOpen(), c.openFirst);
        EXPECT_EQ(f.panel->GetAmounts().has_value(), c.openFirst);
        EXPECT_EQ(f.Label(2), c.openFirst ? "5,000" : "-");
    }
}

TEST(Table2TopUpPanel, TheCloseButtonClosesOnlyAnOpenPanel)
{
    TopUpFixture f;
    // This click reaches CloseIfOpen. Had the button been bound to Close, the "-" would be gone
    // even though the panel was never open.
    f.panel->closeButton->get_onClick()->Invoke();
    EXPECT_EQ(f.Label(0), "-") << "a closed panel keeps its texts";
    f.panel->Open(kAmounts);
    f.panel->closeButton->get_onClick()->Invoke();
    EXPECT_FALSE(f.panel->IsOpen());
    EXPECT_EQ(f.Label(0), "");
    EXPECT_TRUE(Notices().empty()) << "closing chooses nothing";
}

TEST(Table2TopUpPanel, OpeningAndClosingPutTheCloseButtonBack)
{
    TopUpFixture f;
    // Set while the panel is closed, so that Open has an alternate state to undo. The second half
    // does the same for Close.
    f.panel->ShowAlternate();
    EXPECT_TRUE(f.Shown(f.panel->alternateObject.Get()));
    EXPECT_FALSE(f.Shown(f.panel->closeButton.Get()));
    f.panel->Open(kAmounts);
    EXPECT_FALSE(f.Shown(f.panel->alternateObject.Get()));
    EXPECT_TRUE(f.Shown(f.panel->closeButton.Get()));
    f.panel->ShowAlternate();
    f.panel->Close();
    EXPECT_FALSE(f.Shown(f.panel->alternateObject.Get()));
    EXPECT_TRUE(f.Shown(f.panel->closeButton.Get()));
}

TEST(Table2TopUpPanel, WithAnAmountButtonMissingItOpensWithoutTextsAndDoesNotClose)
{
    // The null third slot makes HasButtonTexts false, so RefreshTexts and Close give up early,
    // while Open still stores the amounts and shows the root.
    TopUpFixture f(false);
    f.panel->Open(kAmounts);
    EXPECT_TRUE(f.panel->IsOpen());
    EXPECT_EQ(f.Label(0), "-");
    f.panel->Close();
    EXPECT_TRUE(f.panel->IsOpen());
    EXPECT_TRUE(f.panel->GetAmounts().has_value());
}

TEST(Table2TopUpPanel, UnbindingLeavesTheButtonsSilent)
{
    TopUpFixture f;
    // Opened before the unbinding, so that a leftover listener would show: the first button's
    // would send 1000, the close button's would hide the panel.
    f.panel->Open(kAmounts);
    f.panel->UnbindButtons();
    f.panel->firstAmountButton->get_onClick()->Invoke();
    f.panel->closeButton->get_onClick()->Invoke();
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(f.panel->IsOpen());
}
// The panel's teardown is the end of its use: its buttons, which outlive it, are unbound as the
// panel's unbinding says: every runtime listener of the three amount buttons goes (another
// panel's too), the close button loses only this panel's.
TEST(Table2TopUpPanel, ItsTeardownUnbindsTheButtonsItLeavesBehind)
{
    TopUpFixture f;
    auto* other = f.table.scope.AddScript<Game::TableViews::TopUpPanel>(Game::TableViews::TopUpPanelClass(), false);
    other->elementName = ScriptStringNew("other");
    // This second panel has no buttons and no root, but Open stores the amounts before anything
    // else, and they are all that ChooseFirst needs.
    other->Open(kAmounts);
    ScriptRef<ui::Button> first = f.panel->firstAmountButton;
    ScriptRef<ui::Button> close = f.panel->closeButton;
    // The same foreign listener goes on an amount button and on the close button, because the
    // teardown treats the two kinds differently.
    for (ui::Button* button : { first.Get(), close.Get() })
        button->get_onClick()->AddListener(
            api::EventCallback<>::Create(other, api::FindOwnMethod(Game::TableViews::TopUpPanelClass(), "ChooseFirst", 0)).Get());
    // The panel's object is active, as the scene's is (an object never awake gets no teardown).
    f.panel->get_gameObject()->SetActive(true);
    api::Object::DestroyImmediate(f.panel);
    // The other panel has no button texts, so Close leaves its amounts stored after a choice. A
    // listener surviving on the first button would therefore add a second notice and break the
    // count.
    first->get_onClick()->Invoke();
    close->get_onClick()->Invoke();
    ASSERT_EQ(Notices().size(), 1u) << "the close button's other listener only";
    EXPECT_EQ(Notices()[0].name, std::string("other") + GameLiterals::TableScreen::kEvtSuffixSubmit);
}

// A button gone before the panel does not keep the others bound: each one still there is unbound.
TEST(Table2TopUpPanel, ItsTeardownUnbindsTheButtonsLeftWhenOneWentFirst)
{
    TopUpFixture f;
    auto* other = f.table.scope.AddScript<Game::TableViews::TopUpPanel>(Game::TableViews::TopUpPanelClass(), false);
    other->elementName = ScriptStringNew("other");
    other->Open(kAmounts);
    ScriptRef<ui::Button> first = f.panel->firstAmountButton;
    // After the teardown this listener would still send 1000 if it were left on the button, which
    // makes it the probe for the check at the end.
    first->get_onClick()->AddListener(api::EventCallback<>::Create(other, api::FindOwnMethod(Game::TableViews::TopUpPanelClass(), "ChooseFirst", 0)).Get());
    f.panel->get_gameObject()->SetActive(true);
    // The third button goes before the panel. A teardown that stopped at a missing button, as
    // UnbindButtons does, would leave the first button's listeners in place.
    api::Object::DestroyImmediate(f.panel->thirdAmountButton->get_gameObject().Get());
    api::Object::DestroyImmediate(f.panel);
    first->get_onClick()->Invoke();
    EXPECT_TRUE(Notices().empty()) << "the first amount button kept its listeners";
}
} // namespace topuppaneltests
