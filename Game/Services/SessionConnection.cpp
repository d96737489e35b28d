// The session manager's answer to a lost connection: recovery in the entry scene, else the
// sign-out or no-network dialog; the network check and the reconnect routine.
#include "Game/Services/SessionManager.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/NetworkCheck.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "ScriptApi/Core/Logging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace
{
namespace L = GameLiterals::Services;
namespace api = OrvexEngine;

std::string ActiveSceneName()
{
    const ScriptRef<ScriptString> name = api::SceneManager::GetActiveScene().get_name();
    return name ? ScriptStringToUtf8(name.Get()) : std::string();
}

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
    CancelInvoke();
    if (manual)
        return;
    if (const std::string scene = ActiveSceneName(); scene == L::kEntryScene || scene == EntrySceneOf(10))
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
    const std::string line = Zone + separator + ExtensionName + separator + host + separator + ActiveSceneName();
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
    LoadEntryScene();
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
    if (config)
        CheckVersion();
    if (!Connected)
        ConnectClient();
    while (!Connected)
        co_yield ScriptRef<ScriptObject>();
    co_yield NewWaitForSeconds(1.0f);
    UIManager::GetInstance()->HideLoading(true);
}
} // namespace Game
