#include "Game/SignIn/SignInConfiguration.h"

#include "Game/SignIn/LoginScreen.h"

namespace Game
{
std::vector<std::string>& SignInRunConfiguration::WebServers()
{
    static std::vector<std::string> servers;
    return servers;
}

std::vector<std::string> SignInRunConfiguration::ParseWebServers(const std::string& list)
{
    std::vector<std::string> servers;
    size_t start = 0;
    while (start <= list.size())
    {
        const size_t comma = list.find(',', start);
        const std::string address = TrimText(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!address.empty())
            servers.push_back(address);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return servers;
}
} // namespace Game
