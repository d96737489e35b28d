// The session manager's answer to a lost connection: recovery in the entry scene, else the
// sign-out or no-network dialog; the network check and the reconnect routine. Also the ping
// display, the older client's login routine and the update dialog's store page.
#include "Game/Services/SessionManager.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/NetworkCheck.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "ScriptApi/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WebForm.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace
{
namespace L = GameLiterals::Services;
namespace api = OrvexEngine;

bool Contains(const std::string& text, const std::string& part)
{
    return !part.empty() && text.find(part) != std::string::npos;
}
} // namespace

void SessionManager::OnConnectionLost()
{
    api::Debug::LogError(ScriptStringNew(L::kConnectionLostLine).Get());
    const bool manual = Reconnecting;
    if (!manual)
        NetworkEvents::GetInstance()->Reset();
    Connected = false;
    // A lost connection ends the sign-in with it, and one under way.
    LoggedIn = false;
    signInAwaitingRoomList = false;
    CancelInvoke();
    if (manual)
        return;
    if (const std::string scene = ActiveSceneText(); scene == L::kEntryScene || scene == EntrySceneOf(10))
    {
        RecoverConnection();
        return;
    }
    UIManager* ui = UIManager::GetInstance();
    if (Contains(ui->PopupText(), L::kSignedOutMarker))
    {
        ui->ShowMessageWithCallback(Localization::Get(L::kConnectionLostKeyA), &SessionManager::LogoutClearingMessage);
        return;
    }
    ui->ShowLoading(false, true);
    const bool available = NetworkCheck::IsInternetAvailable();
    ui->HideLoading(true);
    const std::string text = Localization::Get(available ? L::kConnectionLostKeyB : L::kNoNetworkKey);
    if (ui->IsPopupActive() && Contains(ui->PopupText(), text))
        return; // that dialog is already up
    if (available)
        ui->ShowMessageWithCallback(text, &SessionManager::Logout);
    else
        ui->ShowMessageWithCallback(text, [self = ScriptRef<SessionManager>(this)] { return self->RetryNetworkCheck(); });
}

void SessionManager::CheckNetwork()
{
    UIManager* ui = UIManager::GetInstance();
    ui->ShowLoading(false, true);
    const bool available = NetworkCheck::IsInternetAvailable();
    ui->HideLoading(true);
    if (!available)
    {
        ui->ShowMessageWithCallback(Localization::Get(L::kNoNetworkKey), [self = ScriptRef<SessionManager>(this)] { return self->RetryNetworkCheck(); });
        return;
    }
    const std::string separator = L::kNetworkCheckLineSeparator;
    const std::string line = Zone + separator + ExtensionName + separator + host + separator + ActiveSceneText();
    api::Debug::Log(ScriptStringNew(line.c_str()).Get());
}

bool SessionManager::RetryNetworkCheck()
{
    CheckNetwork();
    return true;
}

bool SessionManager::Logout()
{
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, L::kSignOutValue);
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

bool SessionManager::LogoutClearingMessage()
{
    UIManager::GetInstance()->ClearPopupText();
    return Logout();
}

void SessionManager::RecoverConnection()
{
    StartCoroutine(RecoverRoutine());
}

ScriptCoroutine SessionManager::RecoverRoutine()
{
    ScriptRef<api::MonoBehaviour> keep(this);
    UIManager::GetInstance()->ShowLoading(false, true);
    versionCheckPending = false;
    StartCoroutine(CheckVersion());
    if (!Connected)
        ConnectClient();
    while (!Connected)
        co_yield ScriptRef<ScriptObject>();
    co_yield NewWaitForSeconds(1.0f);
    UIManager::GetInstance()->HideLoading(true);
}

// ---- The ping display ------------------------------------------------------------------------

std::string SessionManager::PingLine(const std::string& address, int32_t milliseconds)
{
    return L::kPingTextPrefix + address + L::kPingTextSeparator + std::to_string(milliseconds) + L::kPingTextSuffix;
}

void SessionManager::ShowPing()
{
    StartCoroutine(PingRoutine());
}

ScriptCoroutine SessionManager::PingRoutine()
{
    ScriptRef<api::MonoBehaviour> keep(this);
    for (;;)
    {
        const std::string address = Config().pingAddress;
        ScriptRef<api::Ping> ping = api::Ping::New(ScriptStringNew(address.c_str()).Get());
        while (!ping->get_isDone())
            co_yield ScriptRef<ScriptObject>();
        const int32_t milliseconds = ping->get_time();
        // Each ping holds an engine measurement: given back as soon as its time is read.
        ping->DestroyPing();
        UIManager* ui = UIManager::GetInstance();
        if (api::Object::op_Implicit(ui->pingText.Get()))
            ui->pingText->set_text(ScriptStringNew(PingLine(address, milliseconds).c_str()).Get());
        co_yield NewWaitForSeconds(L::kPingPauseSeconds);
    }
}

// ---- The older client's login ----------------------------------------------------------------

void SessionManager::StartLogin()
{
    StartCoroutine(LoginRoutine());
}

ScriptCoroutine SessionManager::LoginRoutine()
{
    ScriptRef<api::MonoBehaviour> keep(this);
    UIManager::GetInstance()->ShowLoading(false, true);
    const LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    const std::string name = player->GetName();
    // The notice carries the player's credential: in a form body, never in the address, which
    // servers and proxies write to their logs. Its answer is not read.
    ScriptRef<api::WebForm> form = api::WebForm::New();
    form->AddField(ScriptStringNew(L::kLoginNoticeNameField).Get(), ScriptStringNew(name.c_str()).Get());
    form->AddField(ScriptStringNew(L::kLoginNoticeCredentialField).Get(), ScriptStringNew(player->GetCredential().c_str()).Get());
    const std::string address = GetUrl() + L::kLoginNoticePath;
    ScriptRef<api::WWW> notice = api::WWW::New(ScriptStringNew(address.c_str()).Get(), form.Get());
    co_yield ScriptRef<ScriptObject>(notice.Get());
    ConnectClient();
    // No time-out here: the overlay's own gives up on the player's side.
    while (!Connected)
        co_yield ScriptRef<ScriptObject>();
    client->SendLogin(Zone, name, loginCredential);
    co_yield NewWaitForSeconds(L::kLoginPauseSeconds);
    UIManager* ui = UIManager::GetInstance();
    ui->HideLoading(true);
    ui->CloseAllPanels();
    SceneLoader::LoadScene(GameLiterals::Network::kLobbySceneName);
    co_yield ScriptRef<ScriptObject>();
}

// ---- The store page ---------------------------------------------------------------------------

std::string SessionManager::StoreAddress(int32_t platform, const std::string& appId)
{
    if (platform == L::kPlatformPhone)
    {
        // The identifier comes from the web server's answer: escaped, it stays one path part.
        return L::kStorePagePrefix + EscapeForAddress(appId) + L::kStorePageSuffix;
    }
    if (platform == L::kPlatformOtherHandheld)
        return appId + L::kStorePageOtherSuffix;
    return std::string();
}

bool SessionManager::OpenStorePage(const std::string& appId)
{
    const std::string address = StoreAddress(api::Application::get_platform(), appId);
    api::Application::OpenURL(ScriptStringNew(address.c_str()).Get());
    return true;
}
} // namespace Game
