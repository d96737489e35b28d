// What the program was started with for the sign-in: the game web servers' base addresses
// (the Player's --web-servers option), run-time configuration rather than scene values or
// literals, so that a run can point the game at any service. Main thread.
#pragma once

#include <string>
#include <vector>

namespace Game
{
struct SignInRunConfiguration
{
    static std::vector<std::string>& WebServers();
    // The addresses of a comma-separated list, blanks around each removed, empty ones left out.
    static std::vector<std::string> ParseWebServers(const std::string& list);
};
} // namespace Game
