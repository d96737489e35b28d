/*
 * Joins the base address and the encoded name as they are, so the base must bring its own trailing
 * separator.
 */
#include "Game/Tables/OlderClient/AvatarAddresses.h"

#include "Runtime/Core/PercentEncoding.h"

#include <algorithm>
#include <cctype>

namespace Game
{
std::string AvatarAddressOf(const std::string& baseAddress, const std::string& playerName)
{
    return baseAddress + PercentEncode(playerName);
}

bool IsFetchableAvatarAddress(const std::string& address)
{
    const auto startsWith = [&address](const std::string& prefix) {
        return address.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), address.begin(), [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
    };
    return startsWith("http://") || startsWith("https://");
}
} // namespace Game
