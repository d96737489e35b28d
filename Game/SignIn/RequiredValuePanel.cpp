#include "Game/SignIn/RequiredValuePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Web/WebForm.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventSystem.h"

namespace Game
{
namespace api = OrvexEngine;
namespace signinlit = GameLiterals::SignIn;

namespace
{
void RequiredValueLog(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }

api::UI::InputField* RequiredValueField(const ScriptRef<api::UI::InputField>& field)
{
    if (!IsAlive(field.Get()))
        RaiseNullReferenceError();
    return field.Get();
}

bool RequiredValueFieldShown(const ScriptRef<api::UI::InputField>& field) { return RequiredValueField(field)->get_gameObject()->get_activeSelf(); }

std::string RequiredValueFieldText(const ScriptRef<api::UI::InputField>& field)
{
    ScriptRef<ScriptString> text = RequiredValueField(field)->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// The frames and seconds a routine waits.
ScriptRef<ScriptObject> NextFrame() { return ScriptRef<ScriptObject>(); }
} // namespace

void RequiredValuePanel::Construct() { modeText = ScriptStringNew(""); }

std::string RequiredValuePanel::Mode() const { return modeText ? ScriptStringToUtf8(modeText.Get()) : std::string(); }

void RequiredValuePanel::OnInit()
{
    ViewBehaviour::OnInit();
    TurnOffKeyboardNavigation();
}

void RequiredValuePanel::OnShow(ScriptObject* parameter)
{
    ViewBehaviour::OnShow(parameter);
    RequiredValueField(textInput)->set_text(ScriptStringNew("").Get());
    RequiredValueField(numberInput)->set_text(ScriptStringNew("").Get());
    if (parameter != nullptr)
    {
        if (parameter->m_Class != ScriptGetCorlibClasses().int32)
            RaiseInvalidCastError("Specified cast is not valid.");
        const int32_t mode = *static_cast<const int32_t*>(ScriptObjectUnbox(parameter));
        textInput->get_gameObject()->SetActive(mode == 2);
        numberInput->get_gameObject()->SetActive(mode != 2);
        modeText = ScriptStringNew(std::to_string(mode).c_str());
    }
    if (GlobalSettings::inputFlag)
    {
        ScriptRef<api::GameObject> submit = api::GameObject::Find(ScriptStringNew(signinlit::kSubmitControl).Get());
        if (IsAlive(submit.Get()))
            if (ScriptRef<api::UI::Selectable> control = submit->GetComponent<api::UI::Selectable>(); IsAlive(control.Get()))
                control->Select();
    }
}

void RequiredValuePanel::Update()
{
    if (!GlobalSettings::inputFlag || !get_gameObject()->get_activeInHierarchy())
        return;
    if (OtherKeyWentDown())
        OnKeyPressed();
}

void RequiredValuePanel::OnKeyPressed()
{
    const std::optional<std::string> selected = SelectedControlName();
    if (!selected)
        return;
    const std::string& name = *selected;
    RequiredValueLog(signinlit::kSelectedLine + name);
    if (name == signinlit::kToggleControl)
        ToggleMode();
    else if (name == signinlit::kSubmitControl)
        Submit();
    else if (name == signinlit::kBackControl)
        Back();
}

void RequiredValuePanel::ToggleMode()
{
    modeText = ScriptStringNew(Mode() == signinlit::kModeA ? signinlit::kModeB : signinlit::kModeA);
    const bool freeText = Mode() == signinlit::kModeB;
    RequiredValueField(textInput)->get_gameObject()->SetActive(freeText);
    RequiredValueField(numberInput)->get_gameObject()->SetActive(!freeText);
    textInput->set_text(ScriptStringNew("").Get());
    numberInput->set_text(ScriptStringNew("").Get());
}

std::string RequiredValuePanel::GroupNumber(const std::u16string& t)
{
    const size_t n = t.size();
    const std::u16string g1 = n <= 2 ? t : t.substr(0, 3);
    const std::u16string g2 = n <= 3 ? std::u16string() : n <= 5 ? t.substr(3) : t.substr(3, 3);
    const std::u16string g3 = (n <= 6 || n >= 14) ? std::u16string() : t.substr(6);
    const std::string ascii = signinlit::kGroupSeparator; // ASCII: one unit per character
    const std::u16string separator(ascii.begin(), ascii.end());
    const std::u16string joined = g1 + separator + g2 + separator + g3;
    ScriptRef<ScriptString> text = ScriptStringNewUtf16(joined.data(), joined.size());
    return ScriptStringToUtf8(text.Get());
}

void RequiredValuePanel::Submit()
{
    std::string value;
    bool shown = true;
    if (RequiredValueFieldShown(textInput))
        value = RequiredValueFieldText(textInput);
    else if (RequiredValueFieldShown(numberInput))
    {
        ScriptRef<ScriptString> typed = numberInput->get_text();
        if (typed && typed->m_Length > 0)
        {
            value = GroupNumber(std::u16string(typed->Chars(), size_t(typed->m_Length)));
            // The count only: the value is an account detail.
            RequiredValueLog(signinlit::kGroupedLine + std::to_string(typed->m_Length));
        }
    }
    else
        shown = false;
    if (shown && !value.empty())
    {
        RoutineHost()->StartCoroutine(SubmitRequest(value));
        return;
    }
    UIManager::GetInstance()->ShowMessage(Localization::Get(signinlit::kInvalidValueKey));
}

ScriptCoroutine RequiredValuePanel::SubmitRequest(std::string value)
{
    UIManager* manager = UIManager::GetInstance();
    manager->ShowLoading(false, true);
    const std::string address = SessionManager::GetInstance()->GetUrl() + signinlit::kRequiredValuePath;
    ScriptRef<api::WebForm> form = api::WebForm::New();
    form->AddField(ScriptStringNew(signinlit::kNameField).Get(), ScriptStringNew(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName().c_str()).Get());
    form->AddField(ScriptStringNew(signinlit::kValueField).Get(), ScriptStringNew(value.c_str()).Get());
    form->AddField(ScriptStringNew(signinlit::kModeField).Get(), ScriptStringNew(Mode().c_str()).Get());
    RequiredValueLog(signinlit::kSendingLine + AddressForLog(address));
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get(), form.Get());
    RequiredValueLog(signinlit::kModeLine + Mode());
    while (!request->get_isDone())
        co_yield NextFrame();
    manager = UIManager::GetInstance();
    manager->HideLoading(true);
    if (!RequestError(request.Get()).empty())
        manager->ShowMessageWithCallback(Localization::Get(signinlit::kRequestErrorKey), &RequiredValuePanel::OnErrorClosed);
    else if (RequestText(request.Get()).empty())
    {
        manager->CloseAllPanels();
        co_yield ScriptRef<ScriptObject>(api::WaitForSeconds::New(0.25f).Get());
        SceneLoader::GetInstance()->SwitchScene(signinlit::kNextScene, 0);
    }
    else
        manager->ShowMessage(Localization::Get(signinlit::kInvalidValueKey));
    co_yield NextFrame();
}

bool RequiredValuePanel::OnErrorClosed()
{
    SessionManager::GetInstance()->GetClient().SendLogout();
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

void RequiredValuePanel::Back() { RoutineHost()->StartCoroutine(SignOutAndReturn()); }

ScriptCoroutine RequiredValuePanel::SignOutAndReturn()
{
    UIManager::GetInstance()->CloseAllPanels();
    co_yield ScriptRef<ScriptObject>(api::WaitForSeconds::New(0.25f).Get());
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, GameLiterals::Services::kSignOutValue);
    SessionManager::GetInstance()->GetClient().SendLogout();
    SceneLoader::GetInstance()->LoadEntryScene();
}

void RegisterRequiredValuePanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "RequiredValuePanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<RequiredValuePanel>(image, "", "RequiredValuePanel", ViewBehaviourClass());
    const ScriptType fieldType = ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>());
    ScriptAddField(klass, "textInput", fieldType, kScriptFieldPublic, ScriptFieldOffset(&RequiredValuePanel::textInput));
    ScriptAddField(klass, "numberInput", fieldType, kScriptFieldPublic, ScriptFieldOffset(&RequiredValuePanel::numberInput));
    ScriptAddField(klass, "modeText", ScriptTypeOf(c.string), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&RequiredValuePanel::modeText));
    ScriptAddVoidMethod<RequiredValuePanel, &RequiredValuePanel::Construct>(klass, ".ctor");
    api::AddScriptMethod<&RequiredValuePanel::OnInit>(klass, "OnInit", kScriptMethodVirtual);
    api::AddScriptMethod<&RequiredValuePanel::OnShow>(klass, "OnShow", kScriptMethodVirtual);
    ScriptAddVoidMethod<RequiredValuePanel, &RequiredValuePanel::Update>(klass, "Update");
    ScriptAddVoidMethod<RequiredValuePanel, &RequiredValuePanel::ToggleMode>(klass, "ToggleMode");
    ScriptAddVoidMethod<RequiredValuePanel, &RequiredValuePanel::Submit>(klass, "Submit");
    ScriptAddVoidMethod<RequiredValuePanel, &RequiredValuePanel::Back>(klass, "Back");
}
} // namespace Game
