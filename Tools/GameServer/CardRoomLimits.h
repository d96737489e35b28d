// The older server's bet limits of card rooms 1 and 2 (money units: the rooms show them divided
// by a thousand). The rooms' details carry them when the lobby's row enters (settingA the
// minimum bet, settingB the maximum), and the rooms' tables check every bet against them.
#pragma once

#include <cstdint>

namespace gameserver
{
struct CardRoomLimits
{
    int64_t minimum;
    int64_t maximum;
};
inline constexpr CardRoomLimits kCardRoomLimits{ 1000, 20000 };
} // namespace gameserver
