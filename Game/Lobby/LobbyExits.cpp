// The lobby's ways out (back to the sign-in scene, signing out), the quick-join button and its
// small callbacks and timed routines.
#include "Game/Lobby/LobbyController.h"

#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Network/TableCommand.h"
#include "Game/Network/TablePayloads.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ExitLit = GameLiterals::Lobby;

// Works on two connections: the session's client gets a logout message but is not disconnected
// here, while the login flow's client is disconnected. The scene change itself is left to
// LeaveLobbyRoutine.
void LobbyController::LeaveLobby()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    if (client.IsConnected())
        client.SendLogout();
    // The login flow or its client may be absent; the exit then goes on without this step.
    if (LoginFlow* flow = LoginFlow::GetInstance(); flow != nullptr && flow->GetClient() != nullptr)
        flow->GetClient()->Disconnect();
    StartCoroutine(LeaveLobbyRoutine());
}

// Unlike LeaveLobby, this switches scene at once, without a wait or the loading scene.
void LobbyController::SignOut()
{
    SessionManager* session = SessionManager::GetInstance();
    session->Reconnecting = true;
    api::GameObject* banner = UIManager::GetInstance()->bannerObject.Get();
    // A banner that is gone raises here, before the logout, so the connection and the scene stay
    // as they were.
    if (!IsAlive(banner))
        RaiseNullReferenceError();
    banner->SetActive(false);
    // The logout has to go out before Disconnect, while there is still a connection to carry it.
    session->GetClient().SendLogout();
    session->GetClient().Disconnect();
    SceneLoader::GetInstance()->SwitchScene(ExitLit::kLoginScene, 0);
}

void LobbyController::OnQuickJoinClicked()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    StartCoroutine(QuickJoinRoutine());
}

ScriptCoroutine LobbyController::LeaveLobbyRoutine()
{
    UIManager::GetInstance()->ShowLoading(false, true);
    co_yield NewWaitForSeconds(ExitLit::kLeaveLobbySeconds);
    // Set before the load starts, because the loading scene goes on to the scene named here.
    GlobalSettings::nextScene = ExitLit::kLoginScene;
    LoadSceneAsync(ExitLit::kLoadingScene);
}

// The hide follows the wait unconditionally, even if other code has shown the loading display
// again meanwhile.
ScriptCoroutine LobbyController::ShowLoadingForRoutine(float seconds)
{
    UIManager::GetInstance()->ShowLoading(false, true);
    co_yield NewWaitForSeconds(seconds);
    UIManager::GetInstance()->HideLoading(true);
}

// Passing c_str() cuts the logged text at the first embedded null character.
void LobbyController::LogMessage(const std::string& message) { api::Debug::Log(ScriptStringNew(message.c_str()).Get()); }

void LobbyController::ClearPendingEntry() { NetworkEvents::GetInstance()->SelectedId = -1; }

void LobbyController::RegisterLoginHandlers()
{
    LoginFlow* flow = LoginFlow::GetInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    // Entries are keyed by the reply kind's name, so UnregisterLoginHandlers must erase exactly
    // the kinds added here.
    flow->GetReplyTypes()[ReplyKindName(ReplyKind::Chat)] = ReplyType::Of<ChatReply>();
    flow->GetReplyTypes()[ReplyKindName(ReplyKind::Balance)] = ReplyType::Of<BalanceReply>();
}

void LobbyController::UnregisterLoginHandlers()
{
    LoginFlow* flow = LoginFlow::GetInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    flow->GetReplyTypes().erase(ReplyKindName(ReplyKind::Chat));
    flow->GetReplyTypes().erase(ReplyKindName(ReplyKind::Balance));
}

// With currentGameKind at 4, an entry of kind 4 matches and one of kind 6 does not.
bool LobbyController::IsCurrentKind(const LobbyTitleEntry& entry) { return entry.kind == currentGameKind; }
} // namespace Game
