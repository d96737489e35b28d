#include "Game/Lobby/LobbyReplies.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Home/ExtensionReplies.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <any>

namespace Game
{
void LobbyReplies::Attach(LegacyServerClient& client)
{
    // Always afresh, even on what looks like the same client: a handler this object believes it
    // holds may have gone with the client it was added to, and a switch waiting on the sign-in
    // reply would then wait for ever. Detaching first keeps one handler at most.
    Detach();
    m_Client = &client;
    m_Token = client.Handlers().ExtensionResponse().Add([](const std::any& object, const std::string& format) {
        if (format == LegacyLiterals::kJsonFormat)
        {
            if (const auto* json = std::any_cast<std::shared_ptr<LegacyJsonObject>>(&object); json != nullptr && *json)
                OnJsonReply(GameUtility::ReadJsonCommand(JsonValueToText(**json)));
            return;
        }
        if (format != LegacyLiterals::kXmlFormat)
            return;
        if (const auto* data = std::any_cast<LegacyDataObjectPtr>(&object))
            OnReply(*data);
    });
}

void LobbyReplies::Detach()
{
    // Only a client that still lives (the session's) is touched; a session that went away took
    // its client and handlers with it.
    if (m_Client != nullptr && SessionManager::HasInstance() && &SessionManager::GetInstance()->GetClient() == m_Client)
        m_Client->Handlers().ExtensionResponse().Remove(m_Token);
    m_Client = nullptr;
}

void LobbyReplies::OnReply(const LegacyDataObjectPtr& data)
{
    if (!data)
        return;
    namespace H = GameLiterals::Home;
    const std::string* command = data->GetString(std::string(GameLiterals::Server::kReplyCommandKey));
    if (command == nullptr)
        return;
    if (*command == GameLiterals::Server::kSignInSuccessCommand)
        SessionManager::GetInstance()->commandFlag = true;
    else if (*command == H::kBalanceReplyCommand)
    {
        const std::string* amount = data->GetString(std::string(H::kBalanceReplyAmountKey));
        if (amount == nullptr)
            return;
        LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // An amount that is no number still answers the request: the text is what waits.
        if (const std::optional<double> value = ParseDecimalDouble(*amount))
            player->SetAmount(*value);
        player->amountUpdateText = *amount;
    }
    else if (*command == H::kTableReadyReplyCommand)
        NetworkEvents::GetInstance()->ReplyFlag = true;
}

void LobbyReplies::OnJsonReply(const std::string& command)
{
    // The game server sends the sign-in confirmation and the table-ready reply in either format.
    if (command == GameLiterals::Server::kSignInSuccessCommand)
        SessionManager::GetInstance()->commandFlag = true;
    else if (command == GameLiterals::Home::kTableReadyReplyCommand)
        NetworkEvents::GetInstance()->ReplyFlag = true;
}
} // namespace Game
