// The class-wide settings of the room controllers that the network layer writes. Done here:
// room controller 1's newer-client flag and room controller 2's table size. Not done here: the
// room controllers themselves (the game rooms' work).
#pragma once

#include <cstdint>

namespace Game
{
struct RoomController1
{
    static inline bool UseNewerClient = false;
};

struct RoomController2
{
    static inline int32_t TableSize = 0;
    static void SetTableSize(int32_t size) { TableSize = size; }
};
} // namespace Game
