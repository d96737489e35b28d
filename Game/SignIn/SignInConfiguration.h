// What the program was started with for the sign-in: the game web servers' base addresses
// (the Player's --web-servers option) and the older game server the way into the lobby signs in
// to (--game-server), run-time configuration rather than scene values or
// literals, so that a run can point the game at any service. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
struct SessionManager;

struct SignInRunConfiguration
{
    // What the program's start gives every session as it is made (SessionManager::SetStartValues),
    // where a scene would set it: a configuration record of the application's version and build,
    // the web request path, the web servers above and the first game's kind (0), and the local
    // game server's zone and host, which the lobby's way in and the rooms sign in with before
    // any version answer writes them.
    static void GiveStartValues(SessionManager& session);

    static std::vector<std::string>& WebServers();
    // The addresses of a comma-separated list, blanks around each removed, empty ones left out.
    static std::vector<std::string> ParseWebServers(const std::string& list);

    // An empty host: the session keeps its own.
    struct GameServerAddress
    {
        std::string host;
        int32_t port = 0;
    };
    static GameServerAddress& GameServer();
    // "host:port", a port of 1 to 65535 in decimal digits; false (the address unchanged) otherwise.
    static bool ParseGameServer(const std::string& text, GameServerAddress& address);
};
} // namespace Game
