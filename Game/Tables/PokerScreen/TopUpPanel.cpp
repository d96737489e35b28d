/*
 * Fills, shows and hides a panel with three amount buttons, and sends the amount the player picks
 * before it closes. Open stores the amounts and writes them on the buttons. A click comes back
 * through the listeners of BindButtons to one of the choosing methods, which reads the stored
 * amounts, and Close empties them again. A choice therefore does nothing while no amounts are
 * stored. Listeners find their methods by name on the script class, so a method has to be
 * registered at the end before a button can call it.
 */
#include "Game/Tables/PokerScreen/TopUpPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Text.h"

namespace Game::TableViews
{
namespace topuppanel_detail
{
namespace api = OrvexEngine;

// The button's first text among its children (inactive ones skipped), or null.
ScriptRef<api::UI::Text> ButtonText(api::UI::Button* button)
{
    return IsAlive(button) ? button->GetComponentInChildren<api::UI::Text>() : nullptr;
}

// All or nothing: one dead button, or one without a text, gives false, and RefreshTexts and Close
// then leave all three labels as they are.
bool HasButtonTexts(TopUpPanel& panel)
{
    for (api::UI::Button* button : { panel.firstAmountButton.Get(), panel.secondAmountButton.Get(), panel.thirdAmountButton.Get() })
        if (!IsAlive(ButtonText(button).Get()))
            return false;
    return true;
}

void SetButtonText(api::UI::Button* button, const std::string& text)
{
    tableparts::SetLabel(ButtonText(button).Get(), text);
}

// The method is looked up by name with 0 parameters, so the string must match one that
// TopUpPanelClass registers. The button is not checked here; BindButtons does that before it
// calls.
void AddClick(api::UI::Button* button, TopUpPanel* panel, const char* method)
{
    button->get_onClick()->AddListener(api::EventCallback<>::Create(panel, api::FindOwnMethod(TopUpPanelClass(), method, 0)).Get());
}
} // namespace topuppanel_detail

bool TopUpPanel::IsOpen() const
{
    return tableparts::IsShown(panelRoot.Get());
}

void TopUpPanel::Open(const std::optional<TopUpAmounts>& value)
{
    if (!value)
        return;
    // Stored first, because RefreshTexts reads the field and not the argument. The panel is shown
    // afterwards even if no label could be written.
    amounts = value;
    RefreshTexts();
    ShowPanel();
}

void TopUpPanel::RefreshTexts()
{
    namespace d = topuppanel_detail;
    // SetAmounts only stores its value, so new amounts reach the labels through this method.
    if (!amounts || !d::HasButtonTexts(*this))
        return;
    d::SetButtonText(firstAmountButton.Get(), NumberText::FormatAmountText(amounts->first));
    d::SetButtonText(secondAmountButton.Get(), NumberText::FormatAmountText(amounts->second));
    d::SetButtonText(thirdAmountButton.Get(), NumberText::FormatAmountText(amounts->third));
}

void TopUpPanel::Close()
{
    namespace d = topuppanel_detail;
    if (!d::HasButtonTexts(*this))
        return;
    // Emptied so that a further choice after closing finds no amount and sends nothing.
    amounts.reset();
    d::SetButtonText(firstAmountButton.Get(), "");
    d::SetButtonText(secondAmountButton.Get(), "");
    d::SetButtonText(thirdAmountButton.Get(), "");
    HidePanel();
}

void TopUpPanel::CloseIfOpen()
{
    // Without this check a click on a hidden panel would blank its labels, since Close itself does
    // not ask whether the panel is open.
    if (IsOpen())
        Close();
}

void TopUpPanel::Choose(double amount)
{
    const std::string name = tableparts::TextOf(elementName.Get()) + GameLiterals::TableScreen::kEvtSuffixSubmit;
    // Sent before Close, while the amounts are still stored. The amount came in by value, so the
    // reset in Close cannot touch it.
    Send(name.c_str(), tableparts::BoxedArguments({ amount }).Get());
    Close();
}

void TopUpPanel::ChooseFirst()
{
    if (amounts)
        Choose(amounts->first);
}

void TopUpPanel::ChooseSecond()
{
    if (amounts)
        Choose(amounts->second);
}

void TopUpPanel::ChooseThird()
{
    if (amounts)
        Choose(amounts->third);
}

void TopUpPanel::ShowPanel()
{
    // ShowNormal follows, so an opening starts in the normal state whatever an earlier
    // ShowAlternate left behind.
    tableparts::SetShown(panelRoot.Get(), true);
    ShowNormal();
}

void TopUpPanel::HidePanel()
{
    tableparts::SetShown(panelRoot.Get(), false);
    ShowNormal();
}

void TopUpPanel::ShowNormal()
{
    // These two objects take turns: here the close button is on, in ShowAlternate the other one.
    tableparts::SetShown(alternateObject.Get(), false);
    tableparts::SetShown(closeButton.Get(), true);
}

void TopUpPanel::ShowAlternate()
{
    tableparts::SetShown(alternateObject.Get(), true);
    tableparts::SetShown(closeButton.Get(), false);
}

void TopUpPanel::BindButtons()
{
    namespace d = topuppanel_detail;
    // One missing amount button means that nothing is bound, the close button included.
    if (!IsAlive(firstAmountButton.Get()) || !IsAlive(secondAmountButton.Get()) || !IsAlive(thirdAmountButton.Get()))
        return;
    d::AddClick(firstAmountButton.Get(), this, "ChooseFirst");
    d::AddClick(secondAmountButton.Get(), this, "ChooseSecond");
    d::AddClick(thirdAmountButton.Get(), this, "ChooseThird");
    // Once the three amount buttons exist the close button is required: its absence raises a null
    // reference, after the amount clicks are already bound.
    if (!IsAlive(closeButton.Get()))
        ScriptRaiseNullReference();
    d::AddClick(closeButton.Get(), this, "CloseIfOpen");
}

void TopUpPanel::UnbindButtons()
{
    namespace api = OrvexEngine;
    if (!IsAlive(firstAmountButton.Get()) || !IsAlive(secondAmountButton.Get()) || !IsAlive(thirdAmountButton.Get()))
        return;
    // This also drops listeners that other objects added to the amount buttons.
    for (api::UI::Button* button : { firstAmountButton.Get(), secondAmountButton.Get(), thirdAmountButton.Get() })
        button->get_onClick()->ClearListeners();
    if (!IsAlive(closeButton.Get()))
        ScriptRaiseNullReference();
    // Removal goes by target and method, so a newly created callback matches the one that
    // BindButtons added.
    closeButton->get_onClick()->RemoveListener(api::EventCallback<>::Create(this, api::FindOwnMethod(TopUpPanelClass(), "CloseIfOpen", 0)).Get());
}

void TopUpPanel::OnDestroy()
{
    // At the teardown each button still there loses the panel's listeners: one that went first
    // has none left, and the others must not keep calling a panel that is gone.
    namespace api = OrvexEngine;
    // UnbindButtons would not do here: it returns when one amount button is missing and raises
    // when the close button is.
    for (api::UI::Button* button : { firstAmountButton.Get(), secondAmountButton.Get(), thirdAmountButton.Get() })
        if (IsAlive(button))
            button->get_onClick()->ClearListeners();
    if (IsAlive(closeButton.Get()))
        closeButton->get_onClick()->RemoveListener(api::EventCallback<>::Create(this, api::FindOwnMethod(TopUpPanelClass(), "CloseIfOpen", 0)).Get());
}

ScriptClass* TopUpPanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Registration happens once; later calls get the class found by its script name, which differs
    // from the C++ name.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2TopUpPanel"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TopUpPanel>(image, "", "Table2TopUpPanel", MessagingBehaviourClass());
    // Offsets are taken from the members themselves, so moving a member within the struct needs no
    // change here.
    ScriptAddField(klass, "elementName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&TopUpPanel::elementName));
    tableparts::AddReferenceField<api::UI::Button>(klass, "closeButton", ScriptFieldOffset(&TopUpPanel::closeButton));
    tableparts::AddReferenceField<api::UI::Button>(klass, "firstAmountButton", ScriptFieldOffset(&TopUpPanel::firstAmountButton));
    tableparts::AddReferenceField<api::UI::Button>(klass, "secondAmountButton", ScriptFieldOffset(&TopUpPanel::secondAmountButton));
    tableparts::AddReferenceField<api::UI::Button>(klass, "thirdAmountButton", ScriptFieldOffset(&TopUpPanel::thirdAmountButton));
    tableparts::AddReferenceField<api::Component>(klass, "panelRoot", ScriptFieldOffset(&TopUpPanel::panelRoot));
    tableparts::AddReferenceField<api::Component>(klass, "alternateObject", ScriptFieldOffset(&TopUpPanel::alternateObject));
    // BindButtons, UnbindButtons and OnDestroy use these same strings; a name changed here has to
    // change there too.
    ScriptAddVoidMethod<TopUpPanel, &TopUpPanel::ChooseFirst>(klass, "ChooseFirst");
    ScriptAddVoidMethod<TopUpPanel, &TopUpPanel::ChooseSecond>(klass, "ChooseSecond");
    ScriptAddVoidMethod<TopUpPanel, &TopUpPanel::ChooseThird>(klass, "ChooseThird");
    ScriptAddVoidMethod<TopUpPanel, &TopUpPanel::CloseIfOpen>(klass, "CloseIfOpen");
    ScriptAddVoidMethod<TopUpPanel, &TopUpPanel::OnDestroy>(klass, "OnDestroy");
    return klass;
}
} // namespace Game::TableViews
