#include "Game/Services/NetworkCheck.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/SessionManager.h"

namespace Game
{
namespace
{
NetworkCheck::Check s_Check = nullptr;
}

void NetworkCheck::SetCheck(Check check)
{
    s_Check = check;
}

bool NetworkCheck::IsInternetAvailable()
{
    return s_Check ? s_Check() : PageHoldsMarker(CheckAddress());
}

std::string NetworkCheck::CheckAddress()
{
    if (!address.empty())
        return address;
    // The web service the session chose answers the check on a page of its own: the game has
    // no other address known to be reachable whenever the network is.
    if (!SessionManager::HasInstance())
        return std::string();
    const SessionManager* session = SessionManager::GetInstance();
    if (session->baseUrl.empty() || !session->config)
        return std::string();
    return session->GetUrl() + GameLiterals::Services::kNetworkCheckPath;
}

bool NetworkCheck::PageHoldsMarker(const std::string& url)
{
    const std::string head = GameUtility::ReadUrlHead(url);
    return !head.empty() && head.find(GameLiterals::Services::kNetworkCheckMarker) != std::string::npos;
}
} // namespace Game
