// The older tables' request tests start here: "alice" signed in on a local game server on
// 127.0.0.1 and in its room "Table 1" (the server answers the tables' requests in its table rooms
// only), with the commands the server recorded for her. The session closes its connection itself,
// so the loss handling (the room state cleared, the recovery's reconnect) stays out of the next
// case's connection, and puts back the shared state a table test changes.
#pragma once

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/LobbySession.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"

#include <memory>
#include <vector>

namespace gametest
{
struct ServedTableSession
{
    GameScope scope;
    std::unique_ptr<gameserver::GameServer> server;
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    Game::LocalPlayerInfo* local = nullptr;

    ServedTableSession()
    {
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        server = clienttest::StartServer(options);
        Game::PlayerRegistry::GetInstance()->SetLocalPlayer("alice", "");
        local = Game::PlayerRegistry::GetInstance()->GetLocalPlayer();
        local->SessionKey = "alice-key";
        session->ExtensionName = "game";
        session->Reconnecting = true;
        SignInToLobbyRoom(scope, session, server->LegacyPort(), "alice");
        JoinTableRoom(scope, session, "Table 1");
    }
    ~ServedTableSession()
    {
        session->GetClient().Disconnect();
        // The loss this raises is taken here, not in the next case's frames.
        FramesUntil(scope, [&] { return !session->Connected; });
        session->Reconnecting = false;
        Game::PlayerRegistry::GetInstance()->GetPlayers().clear();
        local->seated = false;
        local->Number = -1;
        local->Option1 = false;
        Game::NetworkEvents::GetInstance()->Settings.reset();
        Game::UIManager::GetInstance()->HideLoading(true);
        Game::UIManager::GetInstance()->screenCounter = 0;
        Game::GlobalSettings::inputFlag = false;
    }
    ServedTableSession(const ServedTableSession&) = delete;
    ServedTableSession& operator=(const ServedTableSession&) = delete;

    // The commands the server recorded for alice after the sign-in, once count of them arrived.
    std::vector<gameserver::GameCommandRecord> Commands(size_t count)
    {
        std::vector<gameserver::GameCommandRecord> commands;
        FramesUntil(scope, [&] {
            commands.clear();
            for (const auto& record : gameserver::CommandRecords(server->GameRecords("alice")))
                if (record.detail != GameLiterals::Network::kSessionStartCommand)
                    commands.push_back(record);
            return commands.size() >= count;
        });
        return commands;
    }
};
} // namespace gametest
