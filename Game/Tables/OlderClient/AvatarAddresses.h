// The avatar addresses of the older-client tables: a player's picture under the avatar base
// address with the player's name percent-encoded (a name cannot add a path, a query or a
// fragment), and the test that a server-given address is a web address (http or https) before it
// is fetched. Plain C++, no state.
#pragma once

#include <string>

namespace Game
{
std::string AvatarAddressOf(const std::string& baseAddress, const std::string& playerName);
// "http://" or "https://" at the start, in either letter case; nothing else is fetched.
bool IsFetchableAvatarAddress(const std::string& address);
} // namespace Game
