// The seat offset tables: per table layout, the canvas offset (x, y, 0) of each seat's element
// in the table view. A seat index without an entry gives (0, 0, 0). Table A: card-table
// controller A; B: no caller (two blocks by layout number); C: room controller 1; D: room
// controller 2; E: room controller 3; F: card-table controllers A and C and room controller 4;
// G: room controller 4; H: room controller 5's chip and card animations. Plain C++, no state.
#pragma once

#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace Game
{
struct SeatOffsetTableA
{
    static OrvexEngine::Vector3 GetOffset(uint32_t seat);
};
struct SeatOffsetTableB
{
    // Layout 1 selects the first block, any other number the second.
    static OrvexEngine::Vector3 GetOffset(uint32_t seat, int32_t layout);
};
struct SeatOffsetTableC
{
    static OrvexEngine::Vector3 GetOffset(uint32_t seat);
};
struct SeatOffsetTableD
{
    static OrvexEngine::Vector3 GetOffset(uint32_t seat);
};
struct SeatOffsetTableE
{
    static OrvexEngine::Vector3 GetOffset(uint32_t seat);
};
struct SeatOffsetTableF
{
    static OrvexEngine::Vector3 GetOffset(uint32_t seat);
};
struct SeatOffsetTableG
{
    static OrvexEngine::Vector3 GetOffset(uint32_t seat);
};
struct SeatOffsetTableH
{
    static OrvexEngine::Vector3 GetOffset(uint32_t seat);
};
} // namespace Game
