/*
 * Carries a pop-up request from the call that raises it to the press that answers it. Show stores
 * the request in the class-wide list and hands it to Display, which rebuilds the buttons, texts
 * and focus from that request alone. OnButton and SubmitSelected both narrow down to Press, which
 * acts on the last pending entry and then either redisplays what lies below or hides Root. Start
 * has to run before the first Display, because it fills the button slots that Display resets.
 * Registration at the end exposes the class, its inspector fields and its callable methods to the
 * script side.
 */
#include "Game/UIFramework/Core/PopupPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/Network/GameErrors.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace lit = GameLiterals::UIFramework;
using OrvexEngine::GameObject;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;

namespace
{
// Codes count from 1 while the table counts from 0, so code 1 reads entry 0. Code 0 has no entry,
// which is why the fallback button in Display passes its own empty text.
const char* Label(int32_t code)
{
    return lit::kPopupLabels[code - 1];
}

std::string ButtonName(int32_t number)
{
    return lit::kPopupButtonPrefix + std::to_string(number);
}

template<class T>
T* Required(const ScriptRef<T>& value)
{
    // Asks the engine's truth test rather than comparing the pointer, so a missing reference
    // raises the script null error here instead of being dereferenced by the caller.
    if (!OrvexEngine::Object::op_Implicit(value.Get()))
        RaiseNullReferenceError();
    return value.Get();
}
} // namespace

void PopupButton::Reset()
{
    Code = 0;
    Required(Label)->set_text(ScriptStringNew("").Get());
    Required(Button)->get_gameObject()->SetActive(false);
}

void PopupButton::Show(int32_t code, const char* label, Vector3 position)
{
    Required(Button)->get_gameObject()->SetActive(true);
    Code = code;
    Required(Label)->set_text(ScriptStringNew(label).Get());
    // Needs no second check: Required has already accepted Button at the top of this method.
    Button->set_localPosition(position);
}

std::vector<std::shared_ptr<PopupRequest>>& PopupPanel::Pending()
{
    // Created at the first call and kept for the whole run, so requests outlive the panel that
    // showed them.
    static std::vector<std::shared_ptr<PopupRequest>> pending;
    return pending;
}

void PopupPanel::Start()
{
    get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    Required(Root)->SetActive(false);
    ScriptRef<Transform> root = Root->get_transform();
    for (int32_t i = 1; i <= 3; ++i)
    {
        PopupButton& slot = Buttons[size_t(i - 1)];
        // Names count from 1 and slots from 0: Button1 fills Buttons[0], Button3 fills Buttons[2].
        slot.Button = root->Find(ScriptStringNew(ButtonName(i).c_str()).Get());
        ScriptRef<Transform> label = Required(slot.Button)->Find(ScriptStringNew(lit::kPopupButtonLabel).Get());
        slot.Label = Required(label)->GetComponent<OrvexEngine::UI::Text>();
        // Reset requires both references, so a button without a Text raises its error at start and
        // not at the first message.
        slot.Reset();
    }
}

void PopupPanel::Show(std::function<bool(int32_t)> callback, const std::string& message, const std::string& title, int32_t type, int32_t extra)
{
    const std::string line = lit::kPopupLogPrefix + title + lit::kPopupLogSeparator + message;
    OrvexEngine::Debug::Log(ScriptStringNew(line.c_str()).Get());
    auto request = std::make_shared<PopupRequest>();
    request->Type = type;
    request->Callback = std::move(callback);
    request->Title = title;
    request->Extra = extra;
    request->Message = message;
    std::vector<std::shared_ptr<PopupRequest>>& pending = Pending();
    // Makes room before adding, so the new request is never the one dropped: 1, 2, 3 plus 4 leaves
    // 2, 3, 4. The dropped request's callback is not called.
    if (pending.size() >= lit::kPopupMostPending)
        pending.erase(pending.begin());
    pending.push_back(request);
    Display(request.get());
}

void PopupPanel::Display(const PopupRequest* request)
{
    if (request == nullptr)
        return;
    Required(Root)->SetActive(true);
    // Slots are cleared first because a type fills only the ones it uses; after a three-button
    // type, type 0 would otherwise leave two old buttons visible.
    for (PopupButton& button : Buttons)
        button.Reset();
    const Vector3 a1 = Anchor1;
    const Vector3 a2 = Anchor2;
    const Vector3 a3 = Anchor3;
    auto right = [&](float d) { return Vector3(a2.x + d, a2.y, a2.z); };
    // Takes x from Anchor3 but y and z from Anchor2. With Anchor2 (-130, -120, 1) and Anchor3
    // (-200, -140, 2), row(200) gives (0, -120, 1), while the first button sits on Anchor3 itself.
    auto row = [&](float d) { return Vector3(a3.x + d, a2.y, a2.z); };
    switch (request->Type)
    {
    case 0:
        Buttons[0].Show(1, Label(1), a1);
        break;
    case 1:
        Buttons[0].Show(1, Label(1), right(260.0f));
        Buttons[1].Show(2, Label(2), a2);
        break;
    case 2:
        Buttons[0].Show(3, Label(3), a3);
        Buttons[1].Show(4, Label(4), row(200.0f));
        Buttons[2].Show(5, Label(5), row(400.0f));
        break;
    // A code belongs to the label, not the slot: code 2 is in the third slot here and in the
    // second for type 1.
    case 3:
        Buttons[0].Show(6, Label(6), a3);
        Buttons[1].Show(7, Label(7), row(175.0f));
        Buttons[2].Show(2, Label(2), row(350.0f));
        break;
    case 4:
        Buttons[0].Show(6, Label(6), right(260.0f));
        Buttons[1].Show(7, Label(7), a2);
        break;
    case 5:
        Buttons[0].Show(4, Label(4), a2);
        Buttons[1].Show(2, Label(2), right(260.0f));
        break;
    // An unlisted type still gets one button, so the message can be answered; its callback
    // receives code 0.
    default:
        Buttons[0].Show(0, "", a1);
        break;
    }
    Required(MessageText)->set_text(ScriptStringNew(request->Message.c_str()).Get());
    Required(TitleText)->set_text(ScriptStringNew(request->Title.c_str()).Get());
    Root->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 0.0f));
    if (PopupFocusSetting::enabled)
    {
        ScriptRef<Transform> own = get_transform();
        // GetChild(0) needs a child to exist. The button is then looked up under that first child,
        // not through Root, so the focus depends on the order of the children.
        if (own->get_childCount() == 0)
            return;
        ScriptRef<Transform> first = own->GetChild(0)->Find(ScriptStringNew(ButtonName(1).c_str()).Get());
        if (OrvexEngine::Object::op_Implicit(first.Get()))
            if (ScriptRef<OrvexEngine::UI::Selectable> control = first->GetComponent<OrvexEngine::UI::Selectable>(); control)
                control->Select();
    }
}

void PopupPanel::OnButton(ScriptString* buttonName)
{
    // A null name becomes an empty string, which matches no button.
    const std::string name = buttonName != nullptr ? ScriptStringToUtf8(buttonName) : std::string();
    for (int32_t i = 1; i <= 3; ++i)
        if (name == ButtonName(i))
        {
            Press(i - 1);
            return;
        }
}

void PopupPanel::Press(int32_t slot)
{
    std::vector<std::shared_ptr<PopupRequest>>& pending = Pending();
    // Tested before the slot range, so with nothing pending even an invalid slot returns quietly.
    if (pending.empty())
        return;
    if (slot < 0 || slot >= int32_t(Buttons.size()))
        RaiseArgumentError("PopupPanel.Press: no button slot " + std::to_string(slot));
    // Held across the callback: it may show or close requests itself.
    std::shared_ptr<PopupRequest> shown = pending.back();
    // For type 1, slot 1 passes code 2. An answer of false leaves the list and the display as they
    // are, so the next press asks the same callback again.
    if (shown->Callback && !shown->Callback(Buttons[size_t(slot)].Code))
        return;
    // The callback may have shown another request, which is then last; comparing with the answered
    // one keeps that newcomer from being removed in its place.
    if (!pending.empty() && pending.back() == shown)
        pending.pop_back();
    if (!ShowPrevious())
        Close();
}

void PopupPanel::SubmitSelected()
{
    const std::optional<std::string> name = SelectedControlName();
    if (!name)
        return;
    OrvexEngine::Debug::Log(ScriptStringNew(name->c_str()).Get());
    // Other selected controls are logged but press nothing.
    if (*name == ButtonName(1))
        Press(0);
}

void PopupPanel::Close()
{
    Required(Root)->SetActive(false);
}

bool PopupPanel::ShowPrevious()
{
    std::vector<std::shared_ptr<PopupRequest>>& pending = Pending();
    if (pending.empty())
        return false;
    // Display also reactivates Root, so this brings the pop-up back after Close.
    Display(pending.back().get());
    return true;
}

void RegisterPopupPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes a repeated call harmless: a class already registered is left as it is.
    if (ScriptClassFromName(image, "", "PopupPanel") != nullptr)
        return;
    using OrvexEngine::AddScriptMethod;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<PopupPanel>(image, "", "PopupPanel", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptType text = ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::UI::Text>());
    const ScriptType vector = ScriptTypeOf(OrvexEngine::ScriptClassOf<Vector3>());
    // Each field is tied to its member by offset. Buttons is left out, since Start fills it from
    // the hierarchy.
    ScriptAddField(klass, "Root", ScriptTypeOf(OrvexEngine::ScriptClassOf<GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&PopupPanel::Root));
    ScriptAddField(klass, "MessageText", text, kScriptFieldPublic, ScriptFieldOffset(&PopupPanel::MessageText));
    ScriptAddField(klass, "TitleText", text, kScriptFieldPublic, ScriptFieldOffset(&PopupPanel::TitleText));
    ScriptAddField(klass, "Anchor1", vector, kScriptFieldPublic, ScriptFieldOffset(&PopupPanel::Anchor1));
    ScriptAddField(klass, "Anchor2", vector, kScriptFieldPublic, ScriptFieldOffset(&PopupPanel::Anchor2));
    ScriptAddField(klass, "Anchor3", vector, kScriptFieldPublic, ScriptFieldOffset(&PopupPanel::Anchor3));
    ScriptAddVoidMethod<PopupPanel, &PopupPanel::Start>(klass, "Start");
    AddScriptMethod<&PopupPanel::OnButton>(klass, "OnButton");
    AddScriptMethod<&PopupPanel::Press>(klass, "Press");
    AddScriptMethod<&PopupPanel::SubmitSelected>(klass, "SubmitSelected");
    AddScriptMethod<&PopupPanel::Close>(klass, "Close");
    AddScriptMethod<&PopupPanel::ShowPrevious>(klass, "ShowPrevious");
}
} // namespace Game
