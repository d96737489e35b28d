/*
 * Lays out two web forms and links each to a host, a separate object that shows and hides it.
 * BuildHomeForms makes a dialog, adds the form component to the dialog's node, gives it its
 * controls, creates the host and hides the dialog again. From then on an open button calls the
 * host's OpenForm, the send button calls the form and the close button calls the host's CloseForm.
 * The hosts must exist before the open buttons, which are therefore added last.
 */
#include "Game/Home/HomeFormsScene.h"

#include "Game/Helpers/CodeSubmitForm.h"
#include "Game/Home/HomeScreen.h"
#include "Game/Shared/WebRequestForm.h"
#include "Game/UIFramework/Kit/ArtKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Button.h"
#include "UI/Core/Dropdown.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
namespace homeformsscene
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
using Kit::Style;

// One size for the fields and the drop-down, so that their edges line up. Centred on x 60, a
// control of width 260 runs from -70 to 190 in a window that ends at 220.
constexpr float kControlHeight = 34.0f;
constexpr float kControlWidth = 260.0f;

// A dimmed dialog on the canvas with its framed window and title, hidden until its host opens it.
struct Dialog
{
    // The object that covers the canvas: it carries the form component and is what gets switched
    // on and off.
    ScriptRef<api::GameObject> node;
    // The framed part in the middle; the controls go under it, placed from its centre.
    ScriptRef<api::GameObject> window;
};

// The dialog comes back active. The caller adds its components and controls, then hides it.
Dialog MakeDialog(api::GameObject* canvas, const char* name, const float (&size)[2], const char* titleKey)
{
    Dialog dialog;
    dialog.node = Kit::FillNode(name, canvas);
    // The dim layer takes the taps beside the window, so they do not reach the screen underneath.
    Kit::AddImage(dialog.node.Get(), Kit::kDim)->set_raycastTarget(true);
    dialog.window = Kit::Node("Window", dialog.node.Get(), Kit::Centre(0.0f, 0.0f, size[0], size[1]));
    Kit::AddImage(dialog.window.Get(), Kit::kPanel);
    // The title's width follows the window: 440 gives 380, which leaves 30 units at each side.
    Kit::AddLabel(Kit::Node("Title", dialog.window.Get(), Kit::Place{ 0.5f, 1.0f, 0.0f, -14.0f, size[0] - 60.0f, 24.0f }).Get(), titleKey,
                  Style(17, Kit::kGold, true));
    return dialog;
}

// The caption that says what a control holds, left of it on its row.
void Caption(api::GameObject* window, const char* name, float y, const char* key)
{
    // Centred on -140 and 120 wide, the caption ends at -80, 10 units before the controls begin at
    // -70.
    Kit::AddLabel(Kit::Node(name, window, Kit::Centre(-140.0f, y, 120.0f, 20.0f)).Get(), key, Style(14, Kit::kTextMuted, false, 3));
}

// Makes the caption and the field as a pair on one row. The caption's node name is built from the
// field's: "Amount" gets "AmountCaption".
ScriptRef<ui::InputField> Field(api::GameObject* window, const char* name, const float (&at)[2], const char* captionKey, const char* placeholderKey)
{
    Caption(window, (std::string(name) + "Caption").c_str(), at[1], captionKey);
    return Kit::AddField(window, name, Kit::Centre(at[0], at[1], kControlWidth, kControlHeight), placeholderKey, std::string(), false);
}

// With centres at -90 and 90 and a width of 150, the send and close buttons keep 30 units between
// them. The handler is named by text and must exist on the target's class.
ScriptRef<ui::Button> WindowButton(api::GameObject* window, const char* name, const float (&at)[2], bool primary, const char* key, ScriptObject* target,
                                   const char* method)
{
    ScriptRef<ui::Button> button = Kit::AddButton(window, name, Kit::Centre(at[0], at[1], 150.0f, 36.0f), primary ? Kit::kButtonGold : Kit::kButtonDark, key,
                                                  Style(14, primary ? Kit::kTextOnGold : Kit::kText, true));
    Kit::OnClick(button.Get(), target, method);
    return button;
}

// A host of a form: on its own object under the canvas, so it stays active (its reload routine
// runs there) while the form's dialog is hidden.
ScriptRef<FormHostScreen> Host(api::GameObject* canvas, const char* name, api::GameObject* form)
{
    ScriptRef<FormHostScreen> host = Kit::Node(name, canvas, Kit::Centre(0.0f, 0.0f, 1.0f, 1.0f))->AddComponent<FormHostScreen>();
    host->formObject = ScriptRef<api::GameObject>(form);
    // Matches the dialog, which the builder leaves hidden.
    host->formOpen = false;
    return host;
}

// Two of these share the row: 176 wide at -96 and 96, they stand 16 units apart.
void OpenButton(api::GameObject* menuFrame, const char* name, float x, const char* key, FormHostScreen* host)
{
    ScriptRef<ui::Button> open =
        Kit::AddButton(menuFrame, name, Kit::Centre(x, kHomeFormsOpenY, 176.0f, 30.0f), Kit::kPlate, key, Style(14, Kit::kText, true));
    Kit::OnClick(open.Get(), host, "OpenForm");
}
} // namespace homeformsscene

// The menu panel must already be built with its "Frame" child, as the open buttons are put there.
void BuildHomeForms(OrvexEngine::GameObject* canvas, HomeScreen* screen)
{
    namespace d = homeformsscene;
    namespace api = OrvexEngine;
    // Both registrations come before the first AddComponent of a form, which needs the script
    // class to exist.
    RegisterWebRequestFormClasses();
    RegisterCodeSubmitFormClass();
    // Index 9 is panel 10 in HomeScreen's numbering, the one its OpenPanel shows for the last open
    // name.
    ScriptRef<api::GameObject> menu = screen->panels[9];
    ScriptRef<api::GameObject> menuFrame = menu->get_transform()->Find(ScriptStringNew("Frame").Get())->get_gameObject();

    // The request form: its choices come from the service when the form first opens (its start).
    d::Dialog request = d::MakeDialog(canvas, kHomeRequestFormName, kHomeRequestWindow, "home_request_title");
    ScriptRef<WebRequestForm> form = request.node->AddComponent<WebRequestForm>();
    d::Caption(request.window.Get(), "ChoiceCaption", kHomeRequestChoice[1], "home_request_choice");
    form->optionDropdown = Kit::AddDropdown(request.window.Get(), "Choice",
                                            Kit::Centre(kHomeRequestChoice[0], kHomeRequestChoice[1], d::kControlWidth, d::kControlHeight),
                                            Style(14, Kit::kTextDark, false, 3));
    form->amountInput = d::Field(request.window.Get(), "Amount", kHomeRequestAmount, "home_request_amount", "home_request_amount_hint");
    form->referenceInput = d::Field(request.window.Get(), "Reference", kHomeRequestReference, "home_request_reference", "home_request_reference_hint");
    ScriptRef<FormHostScreen> requestHost = d::Host(canvas, "RequestFormHost", request.node.Get());
    // The link runs both ways: Host stored the form's object, and here the form learns its host.
    form->host = requestHost;
    // A sent request returns to the menu it was opened from; the reload brings the header's
    // balance up to date with what the service now holds.
    requestHost->doneObject = menu;
    // The callback keeps its own reference to the screen. The reference does not stop the scene
    // from destroying the object, hence the check before the coroutine starts.
    ScriptRef<HomeScreen> home(screen);
    requestHost->reloaded.push_back([home] {
        if (IsAlive(home.Get()))
            home->StartCoroutine(home->LoadBalance());
    });
    d::WindowButton(request.window.Get(), "Send", kHomeRequestSend, true, "home_form_send", form.Get(), "OnSubmitClicked");
    d::WindowButton(request.window.Get(), "Close", kHomeRequestClose, false, "home_form_close", requestHost.Get(), "CloseForm");
    // Hidden within the same call that created it, so the form's start waits until the host first
    // shows it.
    request.node->SetActive(false);

    // The code form: the code is kept in capitals while it is typed.
    d::Dialog code = d::MakeDialog(canvas, kHomeCodeFormName, kHomeCodeWindow, "home_code_title");
    ScriptRef<CodeSubmitForm> codeForm = code.node->AddComponent<CodeSubmitForm>();
    codeForm->firstInput = d::Field(code.window.Get(), "Code", kHomeCodeCode, "home_code_code", "home_code_code_hint");
    codeForm->secondInput = d::Field(code.window.Get(), "Account", kHomeCodeAccount, "home_code_account", "home_code_account_hint");
    // Wired after the field is made, since the change event belongs to that field.
    Kit::OnChange(codeForm->firstInput->get_onValueChanged().Get(), codeForm.Get(), "UpperCaseFirst");
    ScriptRef<FormHostScreen> codeHost = d::Host(canvas, "CodeFormHost", code.node.Get());
    // This form's handler is named differently from the request form's; the two components are
    // separate classes.
    d::WindowButton(code.window.Get(), "Send", kHomeCodeSend, true, "home_form_send", codeForm.Get(), "Submit");
    d::WindowButton(code.window.Get(), "Close", kHomeCodeClose, false, "home_form_close", codeHost.Get(), "CloseForm");
    code.node->SetActive(false);

    d::OpenButton(menuFrame.Get(), "RequestButton", kHomeRequestOpenX, "home_request_open", requestHost.Get());
    d::OpenButton(menuFrame.Get(), "CodeButton", kHomeCodeOpenX, "home_code_open", codeHost.Get());
}
} // namespace Game
