#include "Game/SignIn/SignInPanelsScene.h"

#include "Game/GameScripts.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/SignIn/AccountInputPanel.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/SignIn/RequiredValuePanel.h"
#include "Game/Tables/OlderClient/TableSceneKit.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace signinpanelsscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace S = GameLiterals::SignIn;
using Kit::Style;

// The dialogs' own texts.
constexpr const char kAccountTitleKey[] = "signin_account_title";
constexpr const char kAccountHintKey[] = "signin_account_hint";
constexpr const char kAccountFieldKey[] = "signin_account_field";
constexpr const char kValueTitleKey[] = "signin_value_title";
constexpr const char kValueTextKey[] = "signin_value_text";
constexpr const char kValueNumberKey[] = "signin_value_number";
constexpr const char kValueToggleKey[] = "signin_value_toggle";
constexpr const char kSubmitKey[] = "signin_panel_submit";
constexpr const char kBackKey[] = "signin_panel_back";

Kit::Place At(const float (&at)[2], float width, float height) { return Kit::Centre(at[0], at[1], width, height); }

tablescenekit::DialogParts Dialog(api::GameObject* canvas, const char* name, const char* titleKey)
{
    const tablescenekit::DialogParts parts = tablescenekit::DialogPanel(canvas, name, kSignInDialogWindow[0], kSignInDialogWindow[1]);
    Kit::AddLabel(Kit::Node("Title", parts.window.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -14.0f, 380.0f, 24.0f }).Get(), titleKey, Style(17, Kit::kGold, true));
    return parts;
}

// The submit and back buttons at the bottom of a window, under the names the panel's keyboard
// handling compares.
void Buttons(const tablescenekit::DialogParts& parts, ScriptObject* view, const char* submitName, const char* backName)
{
    Kit::OnClick(Kit::AddButton(parts.window.Get(), submitName, At(kSignInDialogSubmit, 160.0f, 36.0f), Kit::kButtonGold, kSubmitKey,
                                Style(14, Kit::kTextOnGold, true))
                     .Get(),
                 view, "Submit");
    Kit::OnClick(Kit::AddButton(parts.window.Get(), backName, At(kSignInDialogBack, 160.0f, 36.0f), Kit::kButtonDark, kBackKey, Style(14, Kit::kText, true)).Get(),
                 view, "Back");
}

// UI panel 3: the caption (required or optional), the value's field, and in the required step
// the hint and the lock beside the caption.
ScriptRef<AccountInputPanel> AccountInputDialog(api::GameObject* canvas)
{
    const tablescenekit::DialogParts parts = Dialog(canvas, kAccountInputDialogName, kAccountTitleKey);
    ScriptRef<AccountInputPanel> view = parts.root->AddComponent<AccountInputPanel>();
    view->label = Kit::AddText(Kit::Node("Caption", parts.window.Get(), Kit::Centre(0.0f, 50.0f, 340.0f, 20.0f)).Get(), "", Style(14, Kit::kText, true));
    view->extraObjectB = ScriptRef<api::Component>(
        Kit::AddImage(Kit::Node("Lock", parts.window.Get(), Kit::Centre(-150.0f, 50.0f, 18.0f, 18.0f)).Get(), Kit::kIconLock, Kit::kGold).Get());
    view->input = Kit::AddField(parts.window.Get(), "AccountValue", At(kSignInDialogField, 340.0f, 36.0f), kAccountFieldKey, Kit::kIconUser, false);
    view->extraObjectA = ScriptRef<api::Component>(
        Kit::AddLabel(Kit::Node("Hint", parts.window.Get(), Kit::Centre(0.0f, -32.0f, 360.0f, 18.0f)).Get(), kAccountHintKey, Style(12, Kit::kTextMuted, false)).Get());
    Kit::OnChange(view->input->get_onEndEdit().Get(), view.Get(), "FocusNextControl");
    Buttons(parts, view.Get(), S::kAccountSubmitControl, S::kAccountBackControl);
    tablescenekit::RegisterDialogPanel(parts, S::kFollowUpPanel, view.Get());
    return view;
}

// UI panel 4: the free-text field (mode 2) and the number field in one place, one shown at a time,
// and the button that switches between them.
ScriptRef<RequiredValuePanel> RequiredValueDialog(api::GameObject* canvas)
{
    const tablescenekit::DialogParts parts = Dialog(canvas, kRequiredValueDialogName, kValueTitleKey);
    ScriptRef<RequiredValuePanel> view = parts.root->AddComponent<RequiredValuePanel>();
    view->textInput = Kit::AddField(parts.window.Get(), "TextValue", At(kSignInDialogField, 340.0f, 36.0f), kValueTextKey, Kit::kIconUser, false);
    view->numberInput = Kit::AddField(parts.window.Get(), "NumberValue", At(kSignInDialogField, 340.0f, 36.0f), kValueNumberKey, Kit::kIconLock, false);
    view->numberInput->set_contentType(ui::InputField::ContentType::IntegerNumber);
    // The open hook shows the field of the mode it is given.
    view->textInput->get_gameObject()->SetActive(false);
    view->numberInput->get_gameObject()->SetActive(false);
    Kit::OnClick(Kit::AddButton(parts.window.Get(), S::kToggleControl, At(kSignInDialogToggle, 200.0f, 28.0f), Kit::kPlate, kValueToggleKey,
                                Style(12, Kit::kText, true))
                     .Get(),
                 view.Get(), "ToggleMode");
    Buttons(parts, view.Get(), S::kSubmitControl, S::kBackControl);
    tablescenekit::RegisterDialogPanel(parts, S::kStatusPanel, view.Get());
    return view;
}
} // namespace signinpanelsscene

SignInPanels BuildSignInPanels(OrvexEngine::GameObject* interfaceCanvas, OrvexEngine::GameObject* canvas, LoginScreen* screen)
{
    using namespace signinpanelsscene;
    SignInPanels panels;
    // The dialogs are the UI manager's own: made once on its canvas, which outlives the sign-in
    // scene, and drawn over every screen (a return to the entry scene finds them there).
    ScriptRef<api::Transform> made = interfaceCanvas->get_transform()->Find(ScriptStringNew(kAccountInputDialogName).Get());
    if (IsAlive(made.Get()))
    {
        panels.accountInput = made->GetComponentInChildren<AccountInputPanel>(true);
        if (ScriptRef<api::Transform> value = interfaceCanvas->get_transform()->Find(ScriptStringNew(kRequiredValueDialogName).Get()); IsAlive(value.Get()))
            panels.requiredValue = value->GetComponentInChildren<RequiredValuePanel>(true);
    }
    else
    {
        panels.accountInput = AccountInputDialog(interfaceCanvas);
        panels.requiredValue = RequiredValueDialog(interfaceCanvas);
    }
    // The page shows in the web view over the screen; the panel's own object only holds it. It
    // disables itself as it wakes, until the version answer names a page.
    ScriptRef<api::GameObject> page = Kit::FillNode(kWebLoginPanelName, canvas);
    panels.webLogin = page->AddComponent<WebLoginPanel>();
    panels.webLogin->panelRoot = page;
    panels.webLogin->loginScreen = ScriptRef<LoginScreen>(screen);
    return panels;
}
} // namespace Game
