#include "Game/SignIn/AccountInputPanel.h"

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
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/RequiredValuePanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptText.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/Graphics/Text.h"

#include <cctype>
#include <climits>

namespace Game
{
namespace api = OrvexEngine;
namespace accountlit = GameLiterals::SignIn;

namespace
{
void AccountLog(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
void AccountLogError(const std::string& line) { api::Debug::LogError(ScriptStringNew(line.c_str()).Get()); }

std::string AccountTrimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::string AccountWithout(std::string text, const std::string& fragment)
{
    for (size_t at = text.find(fragment); !fragment.empty() && at != std::string::npos; at = text.find(fragment, at))
        text.erase(at, fragment.size());
    return text;
}

// A decimal 32-bit integer: blanks around, an optional sign, digits; anything else is none.
std::optional<int32_t> AccountParseInt32(const std::string& text)
{
    const std::string t = AccountTrimmed(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i == t.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < t.size(); ++i)
    {
        if (t[i] < '0' || t[i] > '9')
            return std::nullopt;
        value = value * 10 + (t[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return int32_t(value);
}

void SelectNamedControl(const char* name)
{
    ScriptRef<api::GameObject> go = api::GameObject::Find(ScriptStringNew(name).Get());
    if (!IsAlive(go.Get()))
        RaiseNullReferenceError();
    ScriptRef<api::UI::Selectable> control = go->GetComponent<api::UI::Selectable>();
    if (!IsAlive(control.Get()))
        RaiseNullReferenceError();
    control->Select();
}
} // namespace

bool AccountInputPanel::IsDesktopPlatform()
{
    const int32_t platform = api::Application::get_platform();
    return platform == 2 || platform == 0;
}

void AccountInputPanel::OnInit()
{
    ViewBehaviour::OnInit();
    TurnOffKeyboardNavigation();
}

void AccountInputPanel::OnShow(ScriptObject* parameter)
{
    ViewBehaviour::OnShow(parameter);
    if (parameter == nullptr || parameter->m_Class != ScriptGetCorlibClasses().boolean)
        RaiseInvalidCastError("Specified cast is not valid.");
    optional = *static_cast<const bool*>(ScriptObjectUnbox(parameter));
    if (!IsAlive(input.Get()))
        RaiseNullReferenceError();
    input->set_text(ScriptStringNew("").Get());
    if (GlobalSettings::inputFlag)
        SelectNamedControl(accountlit::kAccountSubmitControl);
    if (IsDesktopPlatform() && IsAlive(input.Get()))
    {
        ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
        ScriptRef<api::EventSystems::PointerEventData> click = api::EventSystems::PointerEventData::New(events.Get());
        input->OnPointerClick(click.Get());
        if (IsAlive(events.Get()))
            events->SetSelectedGameObject(input->get_gameObject().Get(), click.Get());
    }
    if (!IsAlive(extraObjectB.Get()))
        return;
    // With the second object there, the first object and the caption belong to the panel too: a
    // scene without them is a null-reference failure once the second object has been switched.
    extraObjectB->get_gameObject()->SetActive(!optional);
    if (!IsAlive(extraObjectA.Get()))
        RaiseNullReferenceError();
    extraObjectA->get_gameObject()->SetActive(!optional);
    if (!IsAlive(label.Get()))
        RaiseNullReferenceError();
    const std::string caption = Localization::Get(optional ? accountlit::kAccountOptionalCaptionKey : accountlit::kAccountRequiredCaptionKey);
    label->set_text(ScriptStringNew(caption.c_str()).Get());
}

void AccountInputPanel::Update()
{
    if (IsDesktopPlatform() && api::Input::GetKeyDown(13))
        Submit();
    if (!GlobalSettings::inputFlag || !get_gameObject()->get_activeInHierarchy())
        return;
    if (OtherKeyWentDown())
        OnKeyPressed();
}

void AccountInputPanel::OnKeyPressed()
{
    const std::optional<std::string> selected = SelectedControlName();
    if (!selected)
        return;
    const std::string& name = *selected;
    AccountLog(name);
    if (name == accountlit::kAccountSubmitControl)
        Submit();
    else if (name == accountlit::kAccountBackControl)
        Back();
}

void AccountInputPanel::Back()
{
    if (optional)
        UIManager::GetInstance()->CloseAllPanels();
    else
        RoutineHost()->StartCoroutine(RequiredValuePanel::SignOutAndReturn());
}

void AccountInputPanel::Submit()
{
    if (!IsAlive(input.Get()))
        RaiseNullReferenceError();
    ScriptRef<ScriptString> typed = input->get_text();
    if (typed && typed->m_Length > 5)
    {
        SoundController::GetInstance()->PlaySound(1, false, 0.0f);
        RoutineHost()->StartCoroutine(SubmitRequest());
        return;
    }
    UIManager::GetInstance()->ShowMessage(Localization::Get(accountlit::kAccountTooShortKey));
}

void AccountInputPanel::FocusNextControl()
{
    if (!GlobalSettings::inputFlag || !IsAlive(input.Get()))
        return;
    ScriptRef<api::UI::Selectable> below = input->FindSelectableOnDown();
    if (IsAlive(below.Get()))
        below->Select();
}

std::string AccountInputPanel::RequestAddress(bool optionalForm, const std::string& name, const std::string& value)
{
    return SessionManager::GetInstance()->GetUrl() + (optionalForm ? accountlit::kAccountSetPath : accountlit::kAccountCheckPath) + EscapeForAddress(name) +
           accountlit::kAccountSeparator + EscapeForAddress(value);
}

std::optional<int32_t> AccountInputPanel::CountToShow(const std::string& answer)
{
    if (answer.find(accountlit::kAccountCountMarker) != std::string::npos)
        return AccountParseInt32(AccountTrimmed(AccountWithout(AccountTrimmed(AccountWithout(answer, accountlit::kAccountCountFragment1)), accountlit::kAccountCountFragment2)));
    const std::optional<int32_t> n = AccountParseInt32(answer);
    if (!n || *n < 4)
        return std::nullopt;
    return n;
}

std::string AccountInputPanel::CountMessage(int32_t n)
{
    ScriptRef<ScriptString> counted = api::ScriptText::FormatInts(Localization::Get(accountlit::kAccountCountKey).c_str(), { n });
    return ScriptStringToUtf8(counted.Get()) + accountlit::kAccountCountJoiner + Localization::Get(accountlit::kAccountCountSuffixKey);
}

ScriptCoroutine AccountInputPanel::SubmitRequest()
{
    UIManager* manager = UIManager::GetInstance();
    manager->ShowLoading(false, true);
    const std::string value = ScriptStringToUtf8(input->get_text().Get());
    const std::string address = RequestAddress(optional, PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), value);
    ScriptRef<api::WWW> request = StartGamePost(address);
    // The address holds the value: the log gets the service base only.
    if (optional)
        AccountLogError(accountlit::kAccountSendingLine + AddressForLog(address));
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    manager = UIManager::GetInstance();
    manager->HideLoading(true);
    const std::string answer = RequestText(request.Get());
    if (!RequestError(request.Get()).empty())
        manager->ShowMessageWithCallback(Localization::Get(accountlit::kAccountRequestErrorKey), &AccountInputPanel::OnRequestFailedClosed);
    else if (optional)
    {
        if (answer == accountlit::kAccountSuccess)
        {
            manager->ShowMessage(Localization::Get(accountlit::kAccountSetSuccessKey));
            optional = false;
            if (ScriptStringToUtf8(api::SceneManager::GetActiveScene().get_name().Get()) == accountlit::kAccountLobbyScene)
                manager->CloseAllPanels();
            else
            {
                const bool no = false;
                ScriptRef<ScriptObject> parameter = ScriptValueBox(ScriptGetCorlibClasses().boolean, &no);
                OnShow(parameter.Get());
            }
        }
        else
        {
            AccountLogError(accountlit::kAccountRefusedPrefix + answer);
            manager->ShowMessage(accountlit::kAccountRefusedText);
        }
    }
    else if (answer == accountlit::kAccountSuccess)
    {
        manager->CloseAllPanels();
        co_yield ScriptRef<ScriptObject>(api::WaitForSeconds::New(0.25f).Get());
        SceneLoader::GetInstance()->SwitchScene(accountlit::kAccountLobbyScene, 0);
    }
    else if (answer.find(accountlit::kAccountCountMarker) != std::string::npos)
    {
        if (const std::optional<int32_t> n = CountToShow(answer))
            manager->ShowMessage(CountMessage(*n));
    }
    else if (answer == accountlit::kAccountLocked)
        manager->ShowMessageWithCallback(Localization::Get(accountlit::kAccountLockedKey), &AccountInputPanel::OnLockedClosed);
    else if (const std::optional<int32_t> n = CountToShow(answer))
        manager->ShowMessage(CountMessage(*n));
    UIManager::GetInstance()->HideLoading(true);
}

bool AccountInputPanel::OnRequestFailedClosed()
{
    SessionManager::GetInstance()->GetClient().SendLogout();
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

bool AccountInputPanel::OnLockedClosed()
{
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, GameLiterals::Services::kSignOutValue);
    SceneLoader::GetInstance()->LoadEntryScene();
    UIManager::GetInstance()->HideLoading(true);
    return true;
}

void RegisterAccountInputPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "AccountInputPanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<AccountInputPanel>(image, "", "AccountInputPanel", ViewBehaviourClass());
    const ScriptType component = ScriptTypeOf(api::ScriptClassOf<api::Component>());
    ScriptAddField(klass, "input", ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>()), kScriptFieldPublic, ScriptFieldOffset(&AccountInputPanel::input));
    ScriptAddField(klass, "optional", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&AccountInputPanel::optional));
    ScriptAddField(klass, "extraObjectA", component, kScriptFieldPublic, ScriptFieldOffset(&AccountInputPanel::extraObjectA));
    ScriptAddField(klass, "label", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), kScriptFieldPublic, ScriptFieldOffset(&AccountInputPanel::label));
    ScriptAddField(klass, "extraObjectB", component, kScriptFieldPublic, ScriptFieldOffset(&AccountInputPanel::extraObjectB));
    api::AddScriptMethod<&AccountInputPanel::OnInit>(klass, "OnInit", kScriptMethodVirtual);
    api::AddScriptMethod<&AccountInputPanel::OnShow>(klass, "OnShow", kScriptMethodVirtual);
    ScriptAddVoidMethod<AccountInputPanel, &AccountInputPanel::Update>(klass, "Update");
    ScriptAddVoidMethod<AccountInputPanel, &AccountInputPanel::Submit>(klass, "Submit");
    ScriptAddVoidMethod<AccountInputPanel, &AccountInputPanel::Back>(klass, "Back");
    ScriptAddVoidMethod<AccountInputPanel, &AccountInputPanel::FocusNextControl>(klass, "FocusNextControl");
}
} // namespace Game
