/*
 * Answers whether the network is reachable through a replaceable function pointer, with
 * GameUtility's check as the default.
 */
#include "Game/Services/NetworkCheck.h"

#include "Game/Helpers/GameUtility.h"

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
    return s_Check ? s_Check() : GameUtility::HasInternetConnection();
}
} // namespace Game
