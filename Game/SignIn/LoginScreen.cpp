#include "Game/SignIn/LoginScreen.h"

#include "../../ServerClient/Transport/Requests.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/QueryString.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/SignIn/SignInAnswers.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/WWW.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Button.h"
#include "UI/Core/Dropdown.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/EventSystem/TouchInputModule.h"
#include "UI/Graphics/Image.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cwctype>
#include <locale.h>
#include <wctype.h>
#include <random>

namespace Game
{
namespace api = OrvexEngine;
namespace S = GameLiterals::SignIn;
namespace L = GameLiterals::Services;

namespace
{
void SignInLog(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
void SignInError(const std::string& line) { api::Debug::LogError(ScriptStringNew(line.c_str()).Get()); }

} // namespace

std::string InputText(const ScriptRef<api::UI::InputField>& field)
{
    if (!IsAlive(field.Get()))
        RaiseNullReferenceError();
    ScriptRef<ScriptString> text = field->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

void SetInputText(const ScriptRef<api::UI::InputField>& field, const std::string& text)
{
    if (!IsAlive(field.Get()))
        RaiseNullReferenceError();
    field->set_text(ScriptStringNew(text.c_str()).Get());
}

namespace
{
std::string FormatOneArgument(std::string format, const std::string& value)
{
    for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + value.size()))
        format.replace(at, 3, value);
    return format;
}

std::string AccountAddress(const char* action)
{
    return SessionManager::GetInstance()->GetUrl() + FormatOneArgument(S::kAccountPathFormat, action);
}

} // namespace

std::string UpperCaseText(const std::string& text)
{
    // The Unicode case mapping of the platform's UTF-8 locale (the process's own locale may be
    // the plain C one, which maps ASCII only); characters outside the basic plane stay.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    ScriptRef<ScriptString> source = ScriptStringNew(text.c_str());
    std::u16string wide(source->Chars(), source->Chars() + source->m_Length);
    for (char16_t& c : wide)
        if (c < 0xD800 || c > 0xDFFF)
            c = char16_t(utf8 != locale_t(0) ? towupper_l(wint_t(c), utf8) : std::towupper(wint_t(c)));
    return ScriptStringToUtf8(ScriptStringNewUtf16(wide.data(), wide.size()).Get());
}

namespace
{
ScriptRef<ScriptObject> SignInNextFrame() { return ScriptRef<ScriptObject>(); }

void CloseCurrentWebPage()
{
    if (WebLoginPanel* page = WebLoginPanel::Instance())
        page->Close();
}

ScriptRef<ScriptObject> BoxedInt(int32_t value) { return ScriptRef<ScriptObject>(ScriptValueBox(ScriptGetCorlibClasses().int32, &value)); }
ScriptRef<ScriptObject> BoxedBool(bool value) { return ScriptRef<ScriptObject>(ScriptValueBox(ScriptGetCorlibClasses().boolean, &value)); }

int32_t RandomOneOrTwo()
{
    static std::mt19937 generator{ std::random_device{}() };
    return std::uniform_int_distribution<int32_t>(1, 2)(generator);
}
} // namespace

bool IsSpecialAccount(const std::string& userName) { return userName.find(S::kSpecialAccountMarker) != std::string::npos; }

bool SendsPlainPassword(int32_t gameKind)
{
    return std::find(std::begin(S::kPlainPasswordKinds), std::end(S::kPlainPasswordKinds), gameKind) != std::end(S::kPlainPasswordKinds);
}

bool KeepsOwnUserName(int32_t gameKind)
{
    return std::find(std::begin(S::kOwnNameKinds), std::end(S::kOwnNameKinds), gameKind) != std::end(S::kOwnNameKinds);
}

std::string TrimText(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::map<std::string, std::string> AccountHeaders(bool always)
{
    std::map<std::string, std::string> headers;
    const std::string& value = SessionManager::GetInstance()->GetSessionHeader();
    if (always || !value.empty())
        headers[L::kSessionHeaderName] = value;
    return headers;
}

// ---- Start-up ------------------------------------------------------------------------------------

void ShowGameKindLogo(const std::vector<LogoEntry>& logos, api::Component* logoComponent)
{
    if (logos.empty() || !IsAlive(logoComponent))
        return;
    const auto found = std::find_if(logos.begin(), logos.end(), &LoginScreen::IsCurrentGameKind);
    if (found == logos.end())
        logoComponent->get_gameObject()->SetActive(false);
    else if (ScriptRef<api::UI::Image> image = logoComponent->GetComponent<api::UI::Image>(); IsAlive(image.Get()))
        image->set_sprite(found->sprite.Get());
}

void PrepareStartHeader()
{
    UIManager* manager = UIManager::GetInstance();
    for (const ScriptRef<api::GameObject>* header : { &manager->headerObject1, &manager->headerObject2, &manager->headerObject3 })
        if (IsAlive(header->Get()))
            (*header)->SetActive(false);
    if (IsAlive(manager->versionText.Get()))
        manager->versionText->get_gameObject()->SetActive(true);
    manager->HideSecondaryObject(true);
}

void TurnOffNavigationUnder(api::MonoBehaviour* behaviour)
{
    ScriptRef<ScriptArray> selectables = behaviour->GetComponentsInChildren<api::UI::Selectable>(false);
    const size_t count = selectables ? ScriptArrayLength(selectables.Get()) : 0;
    api::UI::Navigation none{};
    none.m_Mode = api::UI::Navigation::Mode::None;
    for (size_t i = 0; i < count; ++i)
        if (auto* selectable = selectables->At<api::UI::Selectable*>(i); selectable != nullptr)
            selectable->set_navigation(none);
}

void StopForcedInputModule()
{
    ScriptRef<api::GameObject> holder = api::GameObject::Find(ScriptStringNew(S::kInputModuleObject).Get());
    if (!IsAlive(holder.Get()))
        return;
    ScriptRef<api::EventSystems::StandaloneInputModule> module = holder->GetComponent<api::EventSystems::StandaloneInputModule>();
    if (IsAlive(module.Get()))
        module->set_forceModuleActive(false);
}

void PrepareTouchInput(api::MonoBehaviour* behaviour)
{
    if (GlobalSettings::inputFlag)
        return;
    StopForcedInputModule();
    TurnOffNavigationUnder(behaviour);
}

void ChooseLanguage(int32_t language)
{
    Localization::SetLanguage(language);
    const int32_t index = language >= 0 && language < L::kLanguageCount ? language : 0;
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Language, L::kLanguageNames[index]);
}

std::string MillisecondsNowText()
{
    // The count runs on the local clock: the local time zone's offset from UTC (its daylight
    // saving time included) is added to the time since 1970-01-01 00:00 UTC.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double milliseconds = std::chrono::duration<double, std::milli>(now.time_since_epoch()).count() + double(local.tm_gmtoff) * 1000.0;
    char number[64];
    std::snprintf(number, sizeof number, "%.15g", milliseconds);
    return number;
}

std::string ReplyCommandText(const std::any& data, const std::string& format)
{
    const std::string key = GameLiterals::Server::kReplyCommandKey;
    if (format == LegacyLiterals::kJsonFormat)
    {
        const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&data);
        if (json == nullptr || !*json || !(*json)->document.IsObject())
            return std::string();
        const auto& document = std::as_const((*json)->document);
        const auto member = document.FindMember(key.c_str());
        return member != document.MemberEnd() && member->value.IsString() ? std::string(member->value.GetString()) : std::string();
    }
    const auto* object = std::any_cast<LegacyDataObjectPtr>(&data);
    if (object == nullptr || !*object)
        return std::string();
    const LegacyValue value = (*object)->Get(LegacyKey(key));
    return value.Is<std::string>() ? value.As<std::string>() : std::string();
}

std::string WatchedStatusText(const std::any& data)
{
    const auto* object = std::any_cast<LegacyDataObjectPtr>(&data);
    if (object == nullptr || !*object)
        RaiseInvalidCastError(GameLiterals::Server::kReplyNotObjectError);
    const LegacyValue value = (*object)->Get(LegacyKey(std::string(S::kWatchedStatusKey)));
    return value.Is<std::string>() ? value.As<std::string>() : std::string();
}

void ShowImagePanel(api::GameObject* panel)
{
    if (ScriptRef<api::Animator> animator = panel->GetComponent<api::Animator>(); IsAlive(animator.Get()))
        animator->SetBool(ScriptStringNew(S::kShowFlagParameter).Get(), true);
}

std::string SavedUserName()
{
    ScriptRef<ScriptString> saved =
        api::PlayerPrefs::GetString(ScriptStringNew(S::kSavedUserNameKey).Get(), ScriptStringNew(S::kSavedUserNameDefault).Get());
    return saved ? ScriptStringToUtf8(saved.Get()) : std::string();
}

OpenedCredentials ReadOpenedCredentials(const std::string& address)
{
    OpenedCredentials values;
    if (address.empty() || address.find(S::kOpenedUrlMarker) == std::string::npos)
        return values;
    const size_t query = address.find('?');
    if (query == std::string::npos)
        return values;
    const size_t fragment = address.find('#', query);
    const QueryValues pairs = ParseQueryString(address.substr(query + 1, fragment == std::string::npos ? std::string::npos : fragment - query - 1));
    values.userName = pairs.Get(S::kOpenedUserKey);
    values.password = pairs.Get(S::kPasswordQueryKey);
    return values;
}

void LoginScreen::Start()
{
    // Where the game kind runs, the standalone input module serves touches too: a touch module
    // on the screen's object would be a second module for the same input.
    if (GlobalSettings::IsGameKindSupported())
        if (ScriptRef<api::EventSystems::TouchInputModule> touch = GetComponent<api::EventSystems::TouchInputModule>(); IsAlive(touch.Get()))
            api::Object::Destroy(touch.Get());
    ShowGameKindLogo(logos, logoComponent.Get());
    PrefillFromOpenedUrl();
    api::Screen::set_orientation(3);
    api::Application::set_targetFrameRate(60);
    api::Application::set_runInBackground(true);
    Localization::Init();
    GlobalSettings::inputFlag = GameUtility::QueryPlatformFlag();
    PrepareStartHeader();
    CredentialStore::GetInstance()->Load();
    ResourceUtil::LoadLocalization();
    SoundController::GetInstance()->StopMusic();
    // The start scene's controls are touched, never moved between by keys.
    PrepareTouchInput(this);
    if (!m_ReplyAttached)
    {
        ScriptRef<LoginScreen> self(this);
        m_ReplyToken = SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Add(
            [self](const std::any& data, const std::string& format) {
                if (self)
                    self->OnExtensionResponse(data, ReplyCommandText(data, format));
            });
        m_ReplyAttached = true;
    }
    // The login button and the language list are the screen's own controls: a scene without
    // them is set up wrongly, and the start-up stops there.
    if (!IsAlive(loginButton.Get()) || !IsAlive(languageList.Get()))
        RaiseNullReferenceError();
    ScriptClass* klass = api::ScriptClassOf<LoginScreen>();
    if (IsAlive(userNameField.Get()))
        userNameField->get_onEndEdit()->AddListener(
            api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnUserNameEdited", 1)).Get());
    loginButton->get_onClick()->AddListener(api::EventCallback<>::Create(this, api::FindOwnMethod(klass, "OnLoginClicked", 0)).Get());
    languageList->get_onValueChanged()->AddListener(
        api::EventCallback<int32_t>::Create(this, api::FindOwnMethod(klass, "OnLanguageChosen", 1)).Get());
    m_ListenersAdded = true;
    UIManager::GetInstance()->ShowLoading(false, true);
    // The check runs on the screen: it ends when the screen goes.
    StartCoroutine(SessionManager::GetInstance()->CheckVersion());
}

void LoginScreen::OnDestroy()
{
    if (m_ReplyAttached && SessionManager::HasInstance())
        SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Remove(m_ReplyToken);
    m_ReplyAttached = false;
    if (!m_ListenersAdded)
        return;
    m_ListenersAdded = false;
    ScriptClass* klass = api::ScriptClassOf<LoginScreen>();
    if (IsAlive(userNameField.Get()))
        userNameField->get_onEndEdit()->RemoveListener(
            api::EventCallback<ScriptString*>::Create(this, api::FindOwnMethod(klass, "OnUserNameEdited", 1)).Get());
    if (IsAlive(loginButton.Get()))
        loginButton->get_onClick()->RemoveListener(api::EventCallback<>::Create(this, api::FindOwnMethod(klass, "OnLoginClicked", 0)).Get());
    if (IsAlive(languageList.Get()))
        languageList->get_onValueChanged()->RemoveListener(
            api::EventCallback<int32_t>::Create(this, api::FindOwnMethod(klass, "OnLanguageChosen", 1)).Get());
}

void LoginScreen::Update()
{
    if (api::Input::GetKeyDown(27))
        api::Application::Quit();
}

std::string LoginScreen::GetOpenedUrl()
{
    using Getter = char* (*)();
    const void* getter = ScriptResolveInternalCall(S::kOpenedUrlCall);
    if (getter == nullptr)
        return std::string();
    char* copy = reinterpret_cast<Getter>(const_cast<void*>(getter))();
    if (copy == nullptr)
        return std::string();
    std::string text(copy);
    std::free(copy);
    return text;
}

void LoginScreen::PrefillFromOpenedUrl()
{
    // Both fields are always written: empty texts without a marked address.
    const OpenedCredentials values = ReadOpenedCredentials(GetOpenedUrl());
    SetInputText(userNameField, values.userName.value_or(std::string()));
    SetInputText(passwordField, values.password.value_or(std::string()));
}

bool LoginScreen::AreFieldsFilled() const
{
    if (!IsAlive(userNameField.Get()) || !IsAlive(passwordField.Get()))
        return false;
    return !InputText(userNameField).empty() && !InputText(passwordField).empty();
}

void LoginScreen::OnUserNameEdited(ScriptString* text)
{
    if (text == nullptr)
        return;
    const std::string typed = ScriptStringToUtf8(text);
    if (!typed.empty())
        SetInputText(userNameField, UpperCaseText(typed));
}

void LoginScreen::OnLoginClicked()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    if (AreFieldsFilled())
    {
        StartCoroutine(SignIn(InputText(userNameField), InputText(passwordField)));
        return;
    }
    UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kCredentialsKey), &LoginScreen::StoreSignOut);
}

void LoginScreen::LoginWith(const std::string& userName, const std::string& password)
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    StartCoroutine(SignIn(userName, password));
}

void LoginScreen::OnLanguageChosen(int32_t language)
{
    ChooseLanguage(language);
    if (IsAlive(languageHeader.Get()))
        languageHeader->Check();
}

void LoginScreen::AutoSignIn() { StartCoroutine(AutoSignInRoutine()); }

ScriptCoroutine LoginScreen::AutoSignInRoutine()
{
    ScriptRef<LoginScreen> self(this);
    UIManager::GetInstance()->ShowLoading(false, true);
    GlobalSettings::signInStarted = true;
    CredentialStore* store = CredentialStore::GetInstance();
    SoundController* sound = SoundController::GetInstance();
    if (!store->ReadBool(PreferenceSlot::EffectsOn))
        sound->SetEffectsMuted(true);
    if (!store->ReadBool(PreferenceSlot::MusicOn))
        sound->SetMusicMuted(true);
    while (SessionManager::GetInstance()->versionCheckPending)
        co_yield SignInNextFrame();
    UIManager::GetInstance()->HideLoading(true);
    const int32_t kind = SessionManager::GetInstance()->GetGameKind();
    if (!KeepsOwnUserName(kind) && !self->AreFieldsFilled())
        SetInputText(self->userNameField, SavedUserName());
    if (self->AreFieldsFilled())
        self->OnLoginClicked();
}

void LoginScreen::LoadScreenImage() { StartCoroutine(ScreenImageRoutine()); }

ScriptCoroutine LoginScreen::ScreenImageRoutine()
{
    ScriptRef<LoginScreen> self(this);
    auto query = std::make_shared<AccountQuery>(AccountQuery{ { S::kTimeQueryKey, MillisecondsNowText() } });
    auto headers = std::make_shared<std::map<std::string, std::string>>(AccountHeaders(false));
    auto body = std::make_shared<std::string>(1, '\0');
    const std::string address = AccountAddress(S::kImageAction);
    ScriptRef<api::WWW> finished;
    {
        ScriptRef<ScriptObject> nested(
            SendAccountRequest(address, query, body, headers, [&finished](api::WWW* request) { finished = ScriptRef<api::WWW>(request); })
                .ToEnumerator()
                .Get());
        co_yield nested;
    }
    if (!finished || !RequestError(finished.Get()).empty())
    {
        if (finished)
            SignInError(S::kImageFailedLine + ErrorForLog(RequestError(finished.Get()), address));
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kRequestFailedKey), &LoginScreen::Reload);
    }
    else
    {
        // The image and its panel are required parts of the screen.
        if (!IsAlive(self->screenImage.Get()))
            RaiseNullReferenceError();
        self->screenImage->set_texture(finished->get_texture().Get());
        self->screenImage->get_gameObject()->SetActive(true);
        if (!IsAlive(self->imagePanel.Get()))
            RaiseNullReferenceError();
        ShowImagePanel(self->imagePanel->get_gameObject().Get());
    }
    UIManager::GetInstance()->HideLoading(true);
}

void LoginScreen::OnExtensionResponse(const std::any& data, const std::string& command)
{
    if (command != S::kWatchedCommand)
        return;
    if (WatchedStatusText(data) == S::kWatchedStatus)
        handlerFlag = false;
}

bool LoginScreen::IsCurrentGameKind(const LogoEntry& entry) { return entry.gameKind == SessionManager::GetInstance()->GetGameKind(); }

// ---- The sign-in chain -------------------------------------------------------------------------

std::string LoginScreen::PreparePassword(const std::string& password) const
{
    if (SendsPlainPassword(SessionManager::GetInstance()->GetGameKind()) || specialAccount)
        return password;
    return PasswordDigest(std::nullopt, password);
}

ScriptCoroutine LoginScreen::SendAccountRequest(std::string address, std::shared_ptr<const AccountQuery> query,
                                                std::shared_ptr<const std::string> body,
                                                std::shared_ptr<const std::map<std::string, std::string>> headers,
                                                std::function<void(api::WWW*)> callback)
{
    // The session's web request routine, its query started here, with no line of the address.
    if (query && !query->empty() && !address.empty())
        address += '?';
    return SessionManager::SendWebRequest(std::move(address), std::move(query), std::move(body), std::move(headers), std::move(callback), false);
}

ScriptCoroutine LoginScreen::SignIn(std::string userName, std::string password)
{
    ScriptRef<LoginScreen> self(this);
    UIManager::GetInstance()->ShowLoading(false, true);
    ScriptRef<ScriptObject> nested(self->SendSignIn(std::move(userName), std::move(password)).ToEnumerator().Get());
    co_yield nested;
}

ScriptCoroutine LoginScreen::SendSignIn(std::string userName, std::string password)
{
    ScriptRef<LoginScreen> self(this);
    if (userName.empty() || password.empty() || password.find(S::kForbiddenPasswordText) != std::string::npos)
    {
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kCredentialsKey), &LoginScreen::Reload);
        co_return;
    }
    SignInLog(S::kSignInLine + userName);
    self->specialAccount = IsSpecialAccount(userName);
    ProfileLoginScreen::specialAccount = self->specialAccount ? 1 : 0;
    const std::string prepared = self->PreparePassword(TrimText(password));
    const std::string address = AccountAddress(self->specialAccount ? S::kSpecialSignInAction : S::kSignInAction);
    auto query = std::make_shared<AccountQuery>(AccountQuery{ { S::kVersionQueryKey, std::to_string(S::kSignInVersion) },
                                                              { S::kUserQueryKey, userName },
                                                              { S::kPasswordQueryKey, prepared },
                                                              { S::kClientQueryKey, GameUtility::GetClientTag() } });
    auto headers = std::make_shared<std::map<std::string, std::string>>(AccountHeaders(false));
    auto body = std::make_shared<std::string>(1, '\0');
    ScriptRef<ScriptObject> nested(SendAccountRequest(address, query, body, headers,
                                                      [self, userName, prepared, address](api::WWW* request) {
                                                          if (self)
                                                              self->OnSignInAnswer(request, address, userName, prepared);
                                                      })
                                       .ToEnumerator()
                                       .Get());
    co_yield nested;
}

void LoginScreen::OnSignInAnswer(api::WWW* request, const std::string& address, const std::string& userName, const std::string& password)
{
    CloseCurrentWebPage();
    const std::string error = RequestError(request);
    if (!error.empty())
    {
        // The error text may quote the address, whose query holds the password (or its digest).
        SignInError(S::kSignInFailedLine + ErrorForLog(error, address));
        UIManager::GetInstance()->ShowMessageWithCallback(
            Localization::Get(error.find(S::kErrorMarker) != std::string::npos ? S::kMarkedErrorKey : S::kGeneralErrorKey), &LoginScreen::Reload);
        return;
    }
    const std::string text = RequestText(request);
    const SignInAnswer answer = ReadSignInAnswer(text, userName);
    switch (answer.kind)
    {
    case SignInAnswer::Kind::Credentials: {
        SessionManager* session = SessionManager::GetInstance();
        session->SetLoginCredential(answer.credential);
        session->SetAccountId(answer.accountId);
        NetworkEvents::GetInstance()->Attach();
        PlayerRegistry::GetInstance()->SetLocalPlayer(answer.accountId, password);
        api::PlayerPrefs::SetString(ScriptStringNew(S::kSavedUserNameKey).Get(), ScriptStringNew(userName.c_str()).Get());
        api::PlayerPrefs::Save();
        session->StartPolling(userName, specialAccount);
        StartCoroutine(FinishSignIn(answer.status, userName, password));
        break;
    }
    case SignInAnswer::Kind::Message:
        if (answer.hasFields)
            ShowServerMessage(answer.code.value_or(0), answer.text, nullptr);
        break;
    case SignInAnswer::Kind::Code:
        ShowServerMessage(answer.code.value_or(0), answer.text, &LoginScreen::ResetAndReload);
        break;
    }
}

void LoginScreen::ShowServerMessage(int32_t code, const std::string& text, std::function<bool()> callback)
{
    std::string message;
    switch (code)
    {
    case 1: message = Localization::Get(S::kCredentialsKey); break;
    case 2: message = Localization::Get(S::kSecondCodeKey); break;
    case 3: message = Localization::Get(S::kThirdCodeKey); break;
    case 5: message = std::string(S::kFifthCodePrefix) + text + S::kFifthCodeSuffix; break;
    case 6: message = std::string(S::kSixthCodePrefix) + text; break;
    default: message = FormatOneArgument(Localization::Get(S::kGeneralCodeKey), text); break;
    }
    if (callback)
        UIManager::GetInstance()->ShowMessageWithCallback(message, std::move(callback));
    else
        UIManager::GetInstance()->ShowMessage(message);
}

ScriptCoroutine LoginScreen::FinishSignIn(std::string status, std::string userName, std::string password)
{
    ScriptRef<LoginScreen> self(this);
    if (status == S::kFollowUpStatus)
    {
        const std::string address = AccountAddress(self->specialAccount ? S::kSpecialFollowUpAction : S::kFollowUpAction);
        auto query = std::make_shared<AccountQuery>(AccountQuery{ { S::kUserQueryKey, userName }, { S::kPasswordQueryKey, password } });
        auto headers = std::make_shared<std::map<std::string, std::string>>(AccountHeaders(false));
        auto body = std::make_shared<std::string>(1, '\0');
        ScriptRef<ScriptObject> nested(SendAccountRequest(address, query, body, headers,
                                                          [self, address](api::WWW* request) {
                                                              if (self)
                                                                  self->OnFollowUpAnswer(request, address);
                                                          })
                                           .ToEnumerator()
                                           .Get());
        co_yield nested;
        co_return;
    }
    if (status == S::kPanelStatus)
    {
        // The sign-in's loading overlay goes first, as the web flow's does before its panel: left
        // up, it would take the panel's touches until its time-out message.
        UIManager::GetInstance()->HideLoading(true);
        UIManager::GetInstance()->OpenPanel(S::kStatusPanel, BoxedInt(RandomOneOrTwo()).Get());
        co_return;
    }
    self->lobbyWaitDeadline = api::Time::get_fixedTime() + S::kLobbyWaitSeconds;
    for (;;)
    {
        if (GlobalSettings::entryList)
        {
            SceneLoader::LoadScene(S::kSignedInScene);
            co_return;
        }
        if (api::Time::get_fixedTime() >= self->lobbyWaitDeadline)
        {
            self->lobbyWaitDeadline = 0.0f;
            UIManager::GetInstance()->ShowMessage(Localization::Get(S::kRequestFailedKey));
            co_return;
        }
        co_yield ScriptRef<ScriptObject>(api::WaitForEndOfFrame::New().Get());
    }
}

void LoginScreen::OnFollowUpAnswer(api::WWW* request, const std::string& address)
{
    UIManager::GetInstance()->HideLoading(true);
    const std::string error = RequestError(request);
    if (!error.empty())
    {
        SignInError(S::kFollowUpFailedLine + ErrorForLog(error, address));
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kRequestFailedKey), &LoginScreen::SignOutAndReload);
        return;
    }
    const std::string text = RequestText(request);
    if (text.empty())
    {
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kCredentialsKey), &LoginScreen::Reload);
        return;
    }
    const FollowUpAnswer answer = ReadFollowUpAnswer(text);
    if (answer.accountCode)
        SessionManager::GetInstance()->SetAccountCode(*answer.accountCode);
    CloseCurrentWebPage();
    UIManager::GetInstance()->OpenPanel(S::kFollowUpPanel, BoxedBool(answer.panel).Get());
}

// ---- Message callbacks ---------------------------------------------------------------------------

bool LoginScreen::Reload()
{
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

bool LoginScreen::ResetAndReload()
{
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, L::kSignOutValue);
    UIManager::GetInstance()->HideLoading(true);
    return Reload();
}

bool LoginScreen::SignOutAndReload()
{
    SessionManager::GetInstance()->GetClient().SendLogout();
    return Reload();
}

bool LoginScreen::StoreSignOut()
{
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, L::kSignOutValue);
    return true;
}

void RegisterLoginScreenClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "LoginScreen") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<LoginScreen>(image, "", "LoginScreen", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<LoginScreen, &LoginScreen::Start>(klass, "Start");
    ScriptAddVoidMethod<LoginScreen, &LoginScreen::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<LoginScreen, &LoginScreen::Update>(klass, "Update");
    ScriptAddVoidMethod<LoginScreen, &LoginScreen::OnLoginClicked>(klass, "OnLoginClicked");
    ScriptAddVoidMethod<LoginScreen, &LoginScreen::AutoSignIn>(klass, "AutoSignIn");
    ScriptAddVoidMethod<LoginScreen, &LoginScreen::LoadScreenImage>(klass, "LoadScreenImage");
    api::AddScriptMethod<&LoginScreen::OnUserNameEdited>(klass, "OnUserNameEdited");
    api::AddScriptMethod<&LoginScreen::OnLanguageChosen>(klass, "OnLanguageChosen");
    if (ScriptClass* header = ScriptClassFromName(image, "", "RequiredTextCheck"))
        ScriptAddField(klass, "languageHeader", ScriptTypeOf(header), kScriptFieldPublic, ScriptFieldOffset(&LoginScreen::languageHeader));
}
} // namespace Game
