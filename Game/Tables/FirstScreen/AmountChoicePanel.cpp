/*
 * Runs a panel that offers three amounts and sends the picked one as a notification. ShowChoice
 * stores the offer, writes the labels and opens the panel; a button handler passes one stored
 * amount to Choose, which sends it and calls Close. The optional choice links these steps, since
 * the handlers act only while it holds a value. The script class registered at the end exposes the
 * handlers by name, and BindButtons looks them up there to attach them.
 */
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "ScriptApi/Core/Events.h"
#include "UI/Core/Button.h"

namespace Game
{
namespace amountchoicepanel
{
namespace api = OrvexEngine;

// The first text among the button's children, hidden ones too (the panel fills its labels
// while it is still closed); null for a dead button or none.
ScriptRef<api::UI::Text> ButtonText(api::UI::Button* button)
{
    if (!IsAlive(button))
        return nullptr;
    return button->GetComponentInChildren<api::UI::Text>(true);
}

// Stops at the first missing text and leaves the later entries unset, so callers may use the array
// only after a true result.
bool AllTexts(AmountChoicePanel& panel, ScriptRef<api::UI::Text> (&texts)[3])
{
    api::UI::Button* buttons[3] = { panel.buttonLow.Get(), panel.buttonMid.Get(), panel.buttonHigh.Get() };
    for (int i = 0; i < 3; ++i)
    {
        texts[i] = ButtonText(buttons[i]);
        if (!IsAlive(texts[i].Get()))
            return false;
    }
    return true;
}

void SetObjectActive(api::GameObject* object, bool active)
{
    if (IsAlive(object))
        object->SetActive(active);
}

void ShowCloseButton(AmountChoicePanel& panel, bool shown)
{
    if (IsAlive(panel.closeButton.Get()))
        panel.closeButton->get_gameObject()->SetActive(shown);
}
} // namespace amountchoicepanel

void AmountChoicePanel::ShowChoice(const AmountChoices* value)
{
    if (value == nullptr)
        return;
    // Stores a copy, so the caller's struct need not outlive the call. Labels are written before
    // the panel opens, which avoids showing an earlier offer's amounts.
    choice = *value;
    FillLabels();
    ShowPanel();
}

bool AmountChoicePanel::IsShown() const
{
    // Reads the object's own active flag, so a panel under an inactive parent can still count as
    // shown.
    return IsAlive(panelRoot.Get()) && panelRoot->get_activeSelf();
}

void AmountChoicePanel::FillLabels()
{
    ScriptRef<OrvexEngine::UI::Text> texts[3];
    // Both conditions are settled before the first label is written, so the three labels change
    // together or not at all.
    if (!choice || !amountchoicepanel::AllTexts(*this, texts))
        return;
    tableparts::SetLabel(texts[0].Get(), NumberText::FormatAmountText(choice->low));
    tableparts::SetLabel(texts[1].Get(), NumberText::FormatAmountText(choice->middle));
    tableparts::SetLabel(texts[2].Get(), NumberText::FormatAmountText(choice->high));
}

void AmountChoicePanel::ShowPanel()
{
    amountchoicepanel::SetObjectActive(panelRoot.Get(), true);
    amountchoicepanel::SetObjectActive(shownMarker.Get(), false);
    amountchoicepanel::ShowCloseButton(*this, true);
}

// Besides closing the root it undoes ShowMarker, so the marker is off and the close button is back
// for the next opening.
void AmountChoicePanel::HidePanel()
{
    amountchoicepanel::SetObjectActive(panelRoot.Get(), false);
    amountchoicepanel::SetObjectActive(shownMarker.Get(), false);
    amountchoicepanel::ShowCloseButton(*this, true);
}

// The root's own active flag is not touched, so the panel can show its marker while it stays open.
void AmountChoicePanel::ShowMarker()
{
    amountchoicepanel::SetObjectActive(shownMarker.Get(), true);
    amountchoicepanel::ShowCloseButton(*this, false);
}

void AmountChoicePanel::Close()
{
    ScriptRef<OrvexEngine::UI::Text> texts[3];
    // Tested before the reset: with a button or text missing, the choice and the panel's
    // visibility both stay as they were.
    if (!amountchoicepanel::AllTexts(*this, texts))
        return;
    choice.reset();
    for (const auto& text : texts)
        tableparts::SetLabel(text.Get(), "");
    HidePanel();
}

void AmountChoicePanel::CloseIfShown()
{
    if (IsShown())
        Close();
}

// The amount arrives by value, so it does not depend on the choice that Close resets. Send comes
// first, while the choice still holds the offer.
void AmountChoicePanel::Choose(double amount)
{
    const std::string name = tableparts::TextOf(notifyPrefix.Get()) + GameLiterals::TableScreen::kEvtSuffixSubmit;
    Send(name.c_str(), tableparts::BoxedArguments({ amount }).Get());
    Close();
}

void AmountChoicePanel::ChooseLow()
{
    // Reading through an empty optional is undefined behaviour, so the handler tests it first; the
    // other two do the same.
    if (choice)
        Choose(choice->low);
}

void AmountChoicePanel::ChooseMid()
{
    if (choice)
        Choose(choice->middle);
}

void AmountChoicePanel::ChooseHigh()
{
    if (choice)
        Choose(choice->high);
}

void AmountChoicePanel::BindButtons()
{
    namespace api = OrvexEngine;
    // One dead amount button stops all binding, the close button's included, so the three are
    // never bound in part.
    if (!IsAlive(buttonLow.Get()) || !IsAlive(buttonMid.Get()) || !IsAlive(buttonHigh.Get()))
        return;
    ScriptClass* klass = AmountChoicePanelClass();
    // The method is looked up by name and parameter count, so these strings must match the names
    // registered in AmountChoicePanelClass.
    buttonLow->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(klass, "ChooseLow", 0)).Get());
    buttonMid->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(klass, "ChooseMid", 0)).Get());
    buttonHigh->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(klass, "ChooseHigh", 0)).Get());
    if (IsAlive(closeButton.Get()))
        closeButton->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(klass, "Close", 0)).Get());
}

void AmountChoicePanel::UnbindButtons()
{
    namespace api = OrvexEngine;
    // The amount buttons lose every listener cleared by this call, while the close button below
    // loses just this panel's Close and keeps those added by others.
    for (api::UI::Button* button : { buttonLow.Get(), buttonMid.Get(), buttonHigh.Get() })
        if (IsAlive(button))
            button->get_onClick()->ClearListeners();
    // Builds a new callback with the same target and method as the one added in BindButtons, since
    // that one was not kept.
    if (IsAlive(closeButton.Get()))
        closeButton->get_onClick()->RemoveListener(api::EventCallback<>::Create(this, api::FindOwnMethod(AmountChoicePanelClass(), "Close", 0)).Get());
}

ScriptClass* AmountChoicePanelClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first call registers the class and later calls return it, so BindButtons and
    // UnbindButtons can ask for it freely.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AmountChoicePanel"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<AmountChoicePanel>(image, "", "AmountChoicePanel", MessagingBehaviourClass());
    ScriptAddField(klass, "notifyPrefix", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&AmountChoicePanel::notifyPrefix));
    tableparts::AddReferenceField<api::UI::Button>(klass, "closeButton", ScriptFieldOffset(&AmountChoicePanel::closeButton));
    tableparts::AddReferenceField<api::UI::Button>(klass, "buttonLow", ScriptFieldOffset(&AmountChoicePanel::buttonLow));
    tableparts::AddReferenceField<api::UI::Button>(klass, "buttonMid", ScriptFieldOffset(&AmountChoicePanel::buttonMid));
    tableparts::AddReferenceField<api::UI::Button>(klass, "buttonHigh", ScriptFieldOffset(&AmountChoicePanel::buttonHigh));
    tableparts::AddReferenceField<api::GameObject>(klass, "panelRoot", ScriptFieldOffset(&AmountChoicePanel::panelRoot));
    tableparts::AddReferenceField<api::GameObject>(klass, "shownMarker", ScriptFieldOffset(&AmountChoicePanel::shownMarker));
    // The script names differ from the C++ ones here: Start runs BindButtons and OnDestroy runs
    // UnbindButtons, so renaming either string would cut the engine's call to it.
    ScriptAddVoidMethod<AmountChoicePanel, &AmountChoicePanel::BindButtons>(klass, "Start");
    ScriptAddVoidMethod<AmountChoicePanel, &AmountChoicePanel::UnbindButtons>(klass, "OnDestroy");
    ScriptAddVoidMethod<AmountChoicePanel, &AmountChoicePanel::ChooseLow>(klass, "ChooseLow");
    ScriptAddVoidMethod<AmountChoicePanel, &AmountChoicePanel::ChooseMid>(klass, "ChooseMid");
    ScriptAddVoidMethod<AmountChoicePanel, &AmountChoicePanel::ChooseHigh>(klass, "ChooseHigh");
    ScriptAddVoidMethod<AmountChoicePanel, &AmountChoicePanel::Close>(klass, "Close");
    return klass;
}
} // namespace Game
