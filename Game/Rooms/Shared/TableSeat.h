// The local player's seat at a game-kind 3 table, as the lobby's entry leaves it for the table
// scene: 0-based, -1 for none. Class-wide; main thread.
#pragma once

#include <cstdint>

namespace Game
{
struct TableSeat
{
    static inline int32_t ownSeatIndex = -1;
};
} // namespace Game
