// A local game server on 127.0.0.1 (its older protocol on a port of the system's choice, with
// the extra rooms given) and the session signed in to it as the user, in the lobby's room. The
// session's zone is put back and its client disconnected when the scope ends. A card room's
// served tests start there too, joined to the room.
#pragma once

#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/CardRoomsLiterals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Testing/LobbySession.h"
#include "ServerClient/Transport/Testing/ClientTestSupport.h"
#include "Tools/GameServer/CardRoomLimits.h"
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

// The card room of that index (GameLiterals::CardRooms::kRooms) served, the session joined to it.
struct ServedCardRoom : ServedLobby
{
    const std::string room;

    ServedCardRoom(GameScope& scope, const std::string& user, size_t index)
        : ServedLobby(scope, user, { { GameLiterals::CardRooms::kRooms[index].name, "tables", 9, "" } }),
          room(GameLiterals::CardRooms::kRooms[index].name)
    {
        if (server)
            JoinTableRoom(scope, session, room);
    }
    // The room's details with the server's limits of a card room's bets, as the room's entry
    // leaves them.
    static std::shared_ptr<Game::RoomSettings> UseServerLimits()
    {
        auto settings = std::make_shared<Game::RoomSettings>();
        settings->FirstLow = double(gameserver::kCardRoomLimits.minimum);
        settings->FirstHigh = double(gameserver::kCardRoomLimits.maximum);
        Game::NetworkEvents::GetInstance()->Settings = settings;
        return settings;
    }
    std::vector<gameserver::GameCommandRecord> Bets(const std::string& user) const { return Sent(user, Game::RoomLiterals::kRoomActPlaceBet); }
};
} // namespace gametest
