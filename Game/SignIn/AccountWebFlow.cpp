#include "Game/SignIn/AccountWebFlow.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/SignIn/ProfileLoginScreen.h"
#include "Game/SignIn/SignInAnswers.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Web/WWW.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/InputField.h"

#include "../../ServerClient/Transport/Requests.h"

#include <random>

namespace Game
{
namespace api = OrvexEngine;
namespace S = GameLiterals::SignIn;
namespace L = GameLiterals::Services;

namespace
{
void FlowLog(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
void FlowWarning(const std::string& line) { api::Debug::LogWarning(ScriptStringNew(line.c_str()).Get()); }
void FlowError(const std::string& line) { api::Debug::LogError(ScriptStringNew(line.c_str()).Get()); }

ScriptRef<ScriptObject> FlowNextFrame() { return ScriptRef<ScriptObject>(); }

void FlowCloseWebPage()
{
    if (WebLoginPanel* page = WebLoginPanel::Instance())
        page->Close();
}

bool ClosesWebPageOnRefusal(int32_t kind) { return kind == 24 || kind == 17 || kind == 21; }

void FlowOpenPanel(int32_t panel, bool flag)
{
    ScriptRef<ScriptObject> boxed(ScriptValueBox(ScriptGetCorlibClasses().boolean, &flag));
    UIManager::GetInstance()->OpenPanel(panel, boxed.Get());
}

void FlowOpenRandomPanel(int32_t panel)
{
    static std::mt19937 generator{ std::random_device{}() };
    int32_t value = std::uniform_int_distribution<int32_t>(1, 2)(generator);
    ScriptRef<ScriptObject> boxed(ScriptValueBox(ScriptGetCorlibClasses().int32, &value));
    UIManager::GetInstance()->OpenPanel(panel, boxed.Get());
}

std::string FieldTextOrEmpty(const ScriptRef<api::UI::InputField>& field)
{
    if (!IsAlive(field.Get()))
        return std::string();
    ScriptRef<ScriptString> text = field->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

void ResetAndMaybeImage(bool showOverlay)
{
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, L::kSignOutValue);
    if (ActiveSceneText() == S::kImageScene)
    {
        if (showOverlay)
            UIManager::GetInstance()->ShowLoading(false, true);
        ScriptRef<ProfileLoginScreen> screen = api::Object::FindObjectOfType<ProfileLoginScreen>();
        if (IsAlive(screen.Get()))
            screen->LoadScreenImage();
    }
    UIManager::GetInstance()->HideLoading(true);
    SceneLoader::GetInstance()->LoadEntryScene();
}

void ShowCodeMessage(const std::string& message, bool (*callback)())
{
    if (callback)
        UIManager::GetInstance()->ShowMessageWithCallback(message, callback);
    else
        UIManager::GetInstance()->ShowMessage(message);
}
} // namespace

std::string AccountWebFlowSignInAddress(const std::string& userName, const std::string& password, bool specialAccount)
{
    return SessionManager::GetInstance()->GetUrl() + (specialAccount ? S::kFlowSpecialSignInPath : S::kFlowSignInPath) +
           EscapeForAddress(userName) + S::kFlowPasswordSeparator + EscapeForAddress(password) + S::kFlowTagSeparator + GameUtility::GetClientTag();
}

std::string AccountWebFlowFollowUpAddress(const std::string& userName, const std::string& password, bool specialAccount)
{
    return SessionManager::GetInstance()->GetUrl() + (specialAccount ? S::kFlowSpecialFollowUpPath : S::kFlowFollowUpPath) +
           EscapeForAddress(userName) + S::kFlowPasswordSeparator + EscapeForAddress(password);
}

bool AccountWebFlowCallbacks::Reload()
{
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

bool AccountWebFlowCallbacks::SignOutAndReload()
{
    SessionManager::GetInstance()->GetClient().SendLogout();
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

bool AccountWebFlowCallbacks::HideAndReload()
{
    UIManager::GetInstance()->HideLoading(true);
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

bool AccountWebFlowCallbacks::ResetImageAndReload()
{
    ResetAndMaybeImage(true);
    return true;
}

bool AccountWebFlowCallbacks::ResetQuietImageAndReload()
{
    ResetAndMaybeImage(false);
    return true;
}

ScriptCoroutine AccountWebFlow(std::string userName, std::string password, ScriptRef<api::UI::InputField> userNameField)
{
    // State 0: the sign-in request.
    const std::string trimmed = TrimText(password);
    const bool special = IsSpecialAccount(userName);
    ProfileLoginScreen::specialAccount = special ? 1 : 0;
    UIManager::GetInstance()->ShowLoading(false, true);
    std::string sent;
    if (SendsPlainPassword(SessionManager::GetInstance()->GetGameKind()) || special)
    {
        FlowLog(S::kPlainPasswordLine);
        sent = trimmed;
    }
    else
        sent = PasswordDigest(std::nullopt, trimmed);
    const std::string signInAddress = AccountWebFlowSignInAddress(userName, sent, special);
    ScriptRef<api::WWW> signIn = StartGamePost(signInAddress);
    while (!signIn->get_isDone())
        co_yield FlowNextFrame();

    // State 1: the sign-in answer.
    UIManager* manager = UIManager::GetInstance();
    const std::string signInError = RequestError(signIn.Get());
    if (!signInError.empty())
    {
        FlowError(S::kFlowSignInFailedLine + ErrorForLog(signInError, signInAddress));
        manager->ShowMessageWithCallback(
            Localization::Get(signInError.find(S::kErrorMarker) != std::string::npos ? S::kMarkedErrorKey : S::kGeneralErrorKey),
            &AccountWebFlowCallbacks::Reload);
        co_yield FlowNextFrame();
        co_return;
    }
    const SignInAnswer answer = ReadSignInAnswer(RequestText(signIn.Get()), FieldTextOrEmpty(userNameField));
    const int32_t kind = SessionManager::GetInstance()->GetGameKind();
    if (answer.kind == SignInAnswer::Kind::Message)
    {
        if (answer.hasFields && answer.code == 6)
            manager->ShowMessage(S::kSixthCodePrefix + answer.text);
        else if (answer.hasFields && answer.code == 5)
            manager->ShowMessage(S::kFifthCodePrefix + answer.text + S::kFifthCodeSuffix);
        signIn->Dispose();
        co_yield FlowNextFrame();
        co_return;
    }
    if (answer.kind == SignInAnswer::Kind::Code)
    {
        // A short answer that is no number ends the attempt without a message.
        if (answer.code == 2)
        {
            if (ClosesWebPageOnRefusal(kind))
                FlowCloseWebPage();
            ShowCodeMessage(Localization::Get(S::kSecondCodeKey), nullptr);
            manager->HideLoading(true);
        }
        else if (answer.code == 1)
        {
            manager->HideLoading(true);
            ShowCodeMessage(Localization::Get(S::kCredentialsKey), &AccountWebFlowCallbacks::ResetImageAndReload);
        }
        else if (answer.code == 3)
        {
            if (ClosesWebPageOnRefusal(kind))
                FlowCloseWebPage();
            ShowCodeMessage(Localization::Get(S::kThirdCodeKey), &AccountWebFlowCallbacks::ResetImageAndReload);
        }
        else if (answer.code)
        {
            std::string format = Localization::Get(S::kGeneralCodeKey);
            const std::string number = std::to_string(*answer.code);
            for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + number.size()))
                format.replace(at, 3, number);
            ShowCodeMessage(format, &AccountWebFlowCallbacks::ResetQuietImageAndReload);
        }
        signIn->Dispose();
        co_yield FlowNextFrame();
        co_return;
    }

    SessionManager* session = SessionManager::GetInstance();
    session->SetLoginCredential(answer.credential);
    session->SetAccountId(answer.accountId);
    NetworkEvents::GetInstance()->Attach();
    PlayerRegistry::GetInstance()->SetLocalPlayer(answer.accountId, sent);
    api::PlayerPrefs::SetString(ScriptStringNew(S::kSavedUserNameKey).Get(), ScriptStringNew(userName.c_str()).Get());
    api::PlayerPrefs::Save();
    const std::string profileAddress = session->ProfileAddress(userName, ProfileLoginScreen::specialAccount != 0);
    ScriptRef<api::WWW> profile = StartGamePost(profileAddress);
    while (!profile->get_isDone())
        co_yield FlowNextFrame();

    // State 2: the profile answer, then the status.
    UIManager::GetInstance()->HideLoading(true);
    const std::string profileError = RequestError(profile.Get());
    if (!profileError.empty())
    {
        FlowError(S::kProfileFailedLine + ErrorForLog(profileError, profileAddress));
        if (profileError.find(S::kErrorMarker) != std::string::npos)
            UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kMarkedErrorKey), &AccountWebFlowCallbacks::Reload);
    }
    else if (!SessionManager::GetInstance()->ApplyProfileAnswer(RequestText(profile.Get())))
        FlowWarning(S::kProfileRefusedLine);
    profile->Dispose();

    if (answer.status == S::kFollowUpStatus)
    {
        UIManager::GetInstance()->ShowLoading(false, true);
        const std::string followUpAddress = AccountWebFlowFollowUpAddress(userName, sent, ProfileLoginScreen::specialAccount != 0);
        ScriptRef<api::WWW> followUp = StartGamePost(followUpAddress);
        while (!followUp->get_isDone())
            co_yield FlowNextFrame();

        // State 3: the follow-up answer.
        UIManager::GetInstance()->HideLoading(true);
        const std::string text = RequestText(followUp.Get());
        const FollowUpAnswer follow = ReadFollowUpAnswer(text);
        if (follow.accountCode)
            SessionManager::GetInstance()->SetAccountCode(*follow.accountCode);
        else
            FlowError(S::kFollowUpFieldsLine);
        const std::string followUpError = RequestError(followUp.Get());
        if (!followUpError.empty())
        {
            // The platform's error text may quote the address, and with it the password sent.
            FlowError(S::kFollowUpFailedLine + ErrorForLog(followUpError, followUpAddress));
            UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kRequestFailedKey), &AccountWebFlowCallbacks::SignOutAndReload);
        }
        else if (follow.panel)
        {
            FlowCloseWebPage();
            FlowOpenPanel(S::kFollowUpPanel, true);
        }
        else if (text.empty())
            UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(S::kCredentialsKey), &AccountWebFlowCallbacks::HideAndReload);
        else
        {
            FlowCloseWebPage();
            FlowOpenPanel(S::kFollowUpPanel, false);
        }
        followUp->Dispose();
    }
    else if (answer.status == S::kPanelStatus)
    {
        FlowWarning(S::kPanelStatusLine);
        FlowOpenRandomPanel(S::kStatusPanel);
    }
    else
        SceneLoader::LoadScene(S::kSignedInScene);
    signIn->Dispose();
    co_yield FlowNextFrame();
}
} // namespace Game
