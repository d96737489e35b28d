#include "Game/SignIn/ProfileLoginScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/AccountWebFlow.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/WWW.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace api = OrvexEngine;
namespace S = GameLiterals::SignIn;
namespace L = GameLiterals::Services;

void ProfileLoginScreen::Start()
{
    ShowGameKindLogo(logos, logoComponent.Get());
    api::Application::set_targetFrameRate(60);
    api::Application::set_runInBackground(true);
    Localization::Init();
    // Only a pair of values is taken: the scene's texts stay otherwise.
    const OpenedCredentials values = ReadOpenedCredentials(LoginScreen::GetOpenedUrl());
    if (values.userName && !values.userName->empty() && values.password && !values.password->empty())
    {
        SetInputText(userNameField, *values.userName);
        SetInputText(passwordField, *values.password);
    }
    GlobalSettings::inputFlag = GameUtility::QueryPlatformFlag();
    PrepareStartHeader();
    if (!m_ReplyAttached)
    {
        ScriptRef<ProfileLoginScreen> self(this);
        m_ReplyToken = SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Add(
            [self](const std::any& data, const std::string& format) {
                if (self)
                    self->OnExtensionResponse(data, ReplyCommandText(data, format));
            });
        m_ReplyAttached = true;
    }
    CredentialStore::GetInstance()->Load();
    ResourceUtil::LoadLocalization();
    StartCoroutine(SessionManager::GetInstance()->CheckVersion());
    SoundController::GetInstance()->StopMusic();
    PrepareTouchInput(this);
    UIManager::GetInstance()->ShowLoading(false, true);
    api::Screen::set_orientation(3);
}

void ProfileLoginScreen::OnDestroy()
{
    if (m_ReplyAttached && SessionManager::HasInstance())
        SessionManager::GetInstance()->GetClient().Handlers().ExtensionResponse().Remove(m_ReplyToken);
    m_ReplyAttached = false;
}

void ProfileLoginScreen::Update()
{
    if (api::Input::GetKeyDown(27))
        api::Application::Quit();
}

bool ProfileLoginScreen::HasUserName() const { return !InputText(userNameField).empty(); }

void ProfileLoginScreen::OnUserNameEdited()
{
    const std::string typed = InputText(userNameField);
    if (!typed.empty())
        SetInputText(userNameField, UpperCaseText(typed));
}

void ProfileLoginScreen::OnLoginClicked()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    const std::string userName = InputText(userNameField);
    const std::string password = InputText(passwordField);
    if (!userName.empty() && !password.empty())
    {
        (void)InputText(thirdField);
        StartCoroutine(CreateAccountWebFlow(userName, password));
        UIManager::GetInstance()->ShowLoading(false, true);
        return;
    }
    UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kCredentialsKey), &LoginScreen::StoreSignOut);
}

void ProfileLoginScreen::OnLanguageChosen(int32_t language)
{
    ChooseLanguage(language);
    // The header is a required part of this screen: a scene without one is set up wrongly.
    if (!IsAlive(languageHeader.Get()))
        RaiseNullReferenceError();
    languageHeader->Check();
}

void ProfileLoginScreen::ApplyLanguage(int32_t language)
{
    ChooseLanguage(language);
    UIManager* manager = UIManager::GetInstance();
    if (!IsAlive(manager->versionText.Get()))
        return;
    SessionManager* session = SessionManager::GetInstance();
    const std::string line = Localization::Get(L::kVersionKey) + L::kVersionSeparator1 + session->GetAppVersion() + L::kVersionSeparator2 +
                             session->GetBuildNumber();
    manager->versionText->set_text(ScriptStringNew(line.c_str()).Get());
}

ScriptCoroutine ProfileLoginScreen::CreateAccountWebFlow(std::string userName, std::string password)
{
    return AccountWebFlow(std::move(userName), std::move(password), userNameField);
}

void ProfileLoginScreen::AutoSignIn() { StartCoroutine(AutoSignInRoutine()); }

ScriptCoroutine ProfileLoginScreen::AutoSignInRoutine()
{
    ScriptRef<ProfileLoginScreen> self(this);
    CredentialStore* store = CredentialStore::GetInstance();
    SoundController* sound = SoundController::GetInstance();
    if (!store->ReadBool(PreferenceSlot::EffectsOn))
        sound->SetEffectsMuted(true);
    if (!store->ReadBool(PreferenceSlot::MusicOn))
        sound->SetMusicMuted(true);
    UIManager::GetInstance()->ShowLoading(false, true);
    while (SessionManager::GetInstance()->versionCheckPending)
        co_yield ScriptRef<ScriptObject>();
    UIManager::GetInstance()->HideLoading(true);
    if (!KeepsOwnUserName(SessionManager::GetInstance()->GetGameKind()) && InputText(self->userNameField).empty() &&
        InputText(self->passwordField).empty())
        SetInputText(self->userNameField, SavedUserName());
    if (IsAlive(self->shownBehaviour.Get()))
        self->shownBehaviour->set_enabled(true);
    GlobalSettings::signInStarted = true;
    if (!InputText(self->userNameField).empty() && !InputText(self->passwordField).empty())
        self->OnLoginClicked();
}

void ProfileLoginScreen::LoadScreenImage() { StartCoroutine(ImageRoutine()); }

ScriptCoroutine ProfileLoginScreen::ImageRoutine()
{
    ScriptRef<ProfileLoginScreen> self(this);
    const std::string address = SessionManager::GetInstance()->GetUrl() + S::kProfileImagePath + MillisecondsNowText();
    ScriptRef<api::WWW> request = StartGamePost(address);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const std::string error = RequestError(request.Get());
    if (!error.empty())
    {
        api::Debug::LogError(ScriptStringNew((S::kProfileImageFailedLine + ErrorForLog(error, address)).c_str()).Get());
        self->ShowScreenImage(nullptr);
        // The overlay stays until the reload (or its own time-out).
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kRequestFailedKey), &LoginScreen::Reload);
        co_return;
    }
    self->ShowScreenImage(request->get_texture().Get());
}

void ProfileLoginScreen::ShowScreenImage(api::Texture2D* texture)
{
    if (texture == nullptr)
        return;
    // The image and its panel are required parts of the screen.
    if (!IsAlive(screenImage.Get()))
        RaiseNullReferenceError();
    screenImage->set_texture(texture);
    screenImage->get_gameObject()->SetActive(true);
    if (!IsAlive(imagePanel.Get()))
        RaiseNullReferenceError();
    ShowImagePanel(imagePanel.Get());
    if (IsAlive(shownBehaviour.Get()))
        shownBehaviour->set_enabled(true);
    UIManager::GetInstance()->HideLoading(true);
}

void ProfileLoginScreen::OnExtensionResponse(const std::any& data, const std::string& command)
{
    api::Debug::Log(ScriptStringNew((S::kProfileReplyLine + command).c_str()).Get());
    if (command != S::kWatchedCommand)
        return;
    if (WatchedStatusText(data) == S::kWatchedStatus)
    {
        handlerFlag = false;
        api::Debug::Log(ScriptStringNew(S::kProfileReadyLine).Get());
    }
}

// The screen's two operations with nothing to do: no code binds them.
void ProfileLoginScreen::ReservedAction1() {}

void ProfileLoginScreen::ReservedAction2() {}

void RegisterProfileLoginScreenClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "ProfileLoginScreen") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<ProfileLoginScreen>(image, "", "ProfileLoginScreen", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::Start>(klass, "Start");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::OnDestroy>(klass, "OnDestroy");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::Update>(klass, "Update");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::OnLoginClicked>(klass, "OnLoginClicked");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::OnUserNameEdited>(klass, "OnUserNameEdited");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::AutoSignIn>(klass, "AutoSignIn");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::LoadScreenImage>(klass, "LoadScreenImage");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::ReservedAction1>(klass, "ReservedAction1");
    ScriptAddVoidMethod<ProfileLoginScreen, &ProfileLoginScreen::ReservedAction2>(klass, "ReservedAction2");
    api::AddScriptMethod<&ProfileLoginScreen::OnLanguageChosen>(klass, "OnLanguageChosen");
    if (ScriptClass* header = ScriptClassFromName(image, "", "RequiredTextCheck"))
        ScriptAddField(klass, "languageHeader", ScriptTypeOf(header), kScriptFieldPublic, ScriptFieldOffset(&ProfileLoginScreen::languageHeader));
}
} // namespace Game
