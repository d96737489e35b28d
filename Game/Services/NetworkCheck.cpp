#include "Game/Services/NetworkCheck.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/ServicesLiterals.h"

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
    return s_Check ? s_Check() : PageHoldsMarker(address);
}

bool NetworkCheck::PageHoldsMarker(const std::string& url)
{
    const std::string head = GameUtility::ReadUrlHead(url);
    return !head.empty() && head.find(GameLiterals::Services::kNetworkCheckMarker) != std::string::npos;
}
} // namespace Game
