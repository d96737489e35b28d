/*
 * Holds the process-wide start settings for signing in and copes with their text forms. The two
 * parsers only turn text into values; the web server list and the game server address live in
 * function-local statics handed out by reference, so callers change the shared objects directly.
 * GiveStartValues reads the web server list from there for a session.
 */
#include "Game/SignIn/SignInConfiguration.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/SignIn/LoginScreen.h"

namespace Game
{
void SignInRunConfiguration::GiveStartValues(SessionManager& session)
{
    auto config = std::make_shared<SessionConfig>();
    config->appVersion = kContentLoginAppVersion;
    config->buildNumber = kContentLoginBuildNumber;
    config->requestPath = GameLiterals::Services::kWebRequestPath;
    config->servers = WebServers();
    session.config = std::move(config);
    session.Zone = GameLiterals::Network::kDefaultZone;
    session.host = GameLiterals::Network::kDefaultHost;
}

std::vector<std::string>& SignInRunConfiguration::WebServers()
{
    static std::vector<std::string> servers;
    return servers;
}

std::vector<std::string> SignInRunConfiguration::ParseWebServers(const std::string& list)
{
    std::vector<std::string> servers;
    size_t start = 0;
    // The equal case lets a trailing comma finish normally: for "a," the second pass starts at the
    // end, finds an empty address and drops it.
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

SignInRunConfiguration::GameServerAddress& SignInRunConfiguration::GameServer()
{
    static GameServerAddress address;
    return address;
}

bool SignInRunConfiguration::ParseGameServer(const std::string& text, GameServerAddress& address)
{
    // The last colon separates the port, so a host may hold colons itself: "::1:80" gives "::1"
    // and 80.
    const size_t colon = text.rfind(':');
    // At most five digits are let through, so the sum below cannot exceed 99999 and cannot
    // overflow.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon - 1 > 5)
        return false;
    int32_t port = 0;
    for (size_t i = colon + 1; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        port = port * 10 + (text[i] - '0');
    }
    if (port < 1 || port > 65535)
        return false;
    // Written only once every check has passed, which keeps the caller's address intact on
    // failure.
    address.host = text.substr(0, colon);
    address.port = port;
    return true;
}
} // namespace Game
