#include "Game/Home/ServerSwitch.h"

#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Lobby/LobbyReplies.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace
{
namespace H = GameLiterals::Home;

void Warn(const std::string& text)
{
    OrvexEngine::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

void Error(const std::string& text)
{
    OrvexEngine::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}

LegacyKey Key(const char* text)
{
    return LegacyKey(std::string(text));
}

void SendSessionCommand(const char* command, const LegacyTable& params)
{
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, command, params, LegacyLiterals::kXmlFormat, -1);
}
} // namespace

void ServerSwitchState::Abandon()
{
    if (Running() && ownsManualDisconnect)
        if (SessionManager::HasInstance())
            SessionManager::GetInstance()->Reconnecting = false;
    ownsManualDisconnect = false;
    step = -1;
}

namespace serverswitch_detail
{
// Held by the routine's frame: ends the switch's record when the frame goes.
struct SwitchEnd
{
    std::shared_ptr<ServerSwitchState> state;
    ~SwitchEnd() { state->Abandon(); }
};
} // namespace serverswitch_detail

ScriptCoroutine RunServerSwitch(ScriptRef<OrvexEngine::MonoBehaviour> owner, ServerSwitchInputs inputs, std::shared_ptr<ServerSwitchState> state)
{
    SessionManager* session = SessionManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    (void)owner; // the routine runs on it and stops with it
    // However the routine ends (finished, or disposed by its scheduler when the owner stops it),
    // its record says so, and a switch cut off before its last step gives the manual-disconnect
    // flag back.
    serverswitch_detail::SwitchEnd end{ state };

    // Step 0: drop the current connection; its loss is no failure while the flag is set.
    state->step = 0;
    if (inputs.variant == ServerSwitchVariant::Prompt)
        Error(H::kSwitchPromptStartLog + inputs.roomNumberText());
    session->Reconnecting = true;
    state->ownsManualDisconnect = true;
    // The balance and table-ready answers the later steps wait for.
    LobbyReplies::GetInstance()->Attach(session->GetClient());
    session->GetClient().Disconnect();

    // Step 1: once the drop has been seen, connect to the room's server.
    state->step = 1;
    while (session->Connected)
    {
        co_yield ScriptRef<ScriptObject>();
        if (!state->Running())
            co_return;
    }
    const std::string host = inputs.host();
    session->SetHost(host);
    session->Port = inputs.port();
    session->SetPingAddress(host);
    session->ConnectClient();

    // Step 2: sign in again as the local player.
    state->step = 2;
    while (!session->Connected)
    {
        co_yield ScriptRef<ScriptObject>();
        if (!state->Running())
            co_return;
    }
    Warn(H::kSwitchConnectedLog);
    session->LoggedIn = false;
    session->commandFlag = false;
    session->GetClient().SendLogin(session->Zone, PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), session->GetLoginCredential());

    // Step 3: the shared lobby room. The keep-alive restarts once the sign-in is accepted: the
    // server refuses extension messages of a connection that has not signed in, so a pair sent
    // with the sign-in would be lost and the next one come a minute later.
    // Both: the server's sign-in reply (the flag the lobby's handler sets) and the session's own
    // sign-in state, which follows the room list the client waits for before it joins a room.
    state->step = 3;
    while (!session->commandFlag || !session->LoggedIn)
    {
        co_yield ScriptRef<ScriptObject>();
        if (!state->Running())
            co_return;
    }
    session->StartKeepAlive();
    events->JoinedRoom = nullptr;
    session->GetClient().JoinRoom(LegacyKey(NetworkEvents::LobbyRoomName));

    // Step 4: the balance request.
    state->step = 4;
    while (!events->JoinedRoom)
    {
        co_yield ScriptRef<ScriptObject>();
        if (!state->Running())
            co_return;
    }
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    player->amountUpdateText.clear();
    Warn(H::kSwitchJoinedLog);
    {
        LegacyTable params;
        params.emplace_back(Key(H::kKeyCommand), LegacyValue(std::string(H::kBalanceRequestCommand)));
        params.emplace_back(Key(H::kBalanceExtraKey), LegacyValue(std::string(H::kBalanceExtraValue)));
        params.emplace_back(Key(H::kKeyToken), LegacyValue(session->GetServerToken()));
        SendSessionCommand(H::kBalanceRequestCommand, params);
    }

    // Step 5: table-ready, once the balance has come.
    state->step = 5;
    while (PlayerRegistry::GetInstance()->GetLocalPlayer()->amountUpdateText.empty())
    {
        co_yield ScriptRef<ScriptObject>();
        if (!state->Running())
            co_return;
    }
    events->ReplyFlag = false;
    Warn(H::kSwitchBalanceLog);
    {
        LegacyTable params;
        params.emplace_back(Key(H::kKeyToken), LegacyValue(session->GetServerToken()));
        SendSessionCommand(H::kTableReadyCommand, params);
    }

    // Step 6: the table-join with the room number and the password.
    state->step = 6;
    while (!events->ReplyFlag)
    {
        co_yield ScriptRef<ScriptObject>();
        if (!state->Running())
            co_return;
    }
    const std::string numberText = inputs.roomNumberText();
    Warn(H::kSwitchTableJoinLog + numberText);
    const std::optional<int32_t> number = ParseDecimalInt32(numberText);
    if (!number)
    {
        // Nothing is sent; the switch is over, so the next loss must be reported again.
        Error(H::kSwitchBadRoomLog + numberText);
        state->Abandon();
        co_return;
    }
    {
        LegacyTable params;
        params.emplace_back(Key(H::kKeyRoom), LegacyValue(*number));
        params.emplace_back(Key(H::kKeyPassword), LegacyValue(inputs.password()));
        params.emplace_back(Key(H::kKeyBalanceText), LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->amountUpdateText));
        params.emplace_back(Key(H::kKeyToken), LegacyValue(session->GetServerToken()));
        events->SelectedId = *number;
        SendSessionCommand(H::kTableJoinCommand, params);
    }
    session->Reconnecting = false;
    state->ownsManualDisconnect = false;
    if (inputs.variant == ServerSwitchVariant::Form)
        UIManager::GetInstance()->ShowLoading(false, true);
    else
        UIManager::GetInstance()->HideLoading(true);
    state->step = -1;
}
} // namespace Game
