// A local game server on 127.0.0.1 (its older protocol on a port of the system's choice, with
// the extra rooms given) and the session signed in to it as the user, in the lobby's room. The
// session's zone is put back and its client disconnected when the scope ends.
#pragma once

#include "Game/Testing/LobbySession.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/GameServer.h"

#include <memory>
#include <string>
#include <vector>

namespace gametest
{
struct ServedLobby
{
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    const std::string zone = session->Zone;
    std::unique_ptr<gameserver::GameServer> server;

    ServedLobby(GameScope& scope, const std::string& user, const std::vector<gameserver::RoomConfig>& extraRooms = {})
    {
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        options.rooms.insert(options.rooms.end(), extraRooms.begin(), extraRooms.end());
        server = clienttest::StartServer(options);
        EXPECT_TRUE(server);
        if (server)
            SignInToLobbyRoom(scope, session, server->LegacyPort(), user);
    }
    ~ServedLobby()
    {
        session->GetClient().Disconnect();
        session->Zone = zone;
    }
    ServedLobby(const ServedLobby&) = delete;
    ServedLobby& operator=(const ServedLobby&) = delete;
    // The user's extension commands of that name, in order.
    std::vector<gameserver::GameCommandRecord> Sent(const std::string& user, const char* command) const
    {
        return gameserver::CommandRecords(server->GameRecords(user), command);
    }
};
} // namespace gametest
