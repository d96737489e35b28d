// The bet entry's class-wide default: the amount of the player's last bet (the rooms set it when
// their bet goes through and clear it when a room opens). Main thread.
#pragma once

namespace Game
{
struct BetDefaults
{
    static inline double lastBet = 0.0;
};
} // namespace Game
