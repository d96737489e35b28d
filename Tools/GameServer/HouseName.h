// The name a room's house shows the user it answers. The client knows the players of a room by
// name alone (its registry is keyed by name, and a seated name equal to the user's own is taken
// for the user's seat), so a user signed in under the house's own name would be seated at the
// house's seat and the house lost from the registry: the house shows that user another name.
#pragma once

#include <string>

namespace gameserver
{
// The house's name for a user not named like it; for one who is, the other.
inline constexpr const char kHouseNameApart[] = "House";

inline std::string HouseNameFor(const char* houseName, const std::string& user)
{
    return user == houseName ? std::string(kHouseNameApart) : std::string(houseName);
}
} // namespace gameserver
