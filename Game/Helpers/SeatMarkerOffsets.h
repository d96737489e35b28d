// Fixed local offsets, in canvas units, at which a table marker sits relative to a seat's view:
// the nine-seat table's two layouts and the eight-seat table. A seat the table does not have
// gets no offset (the zero vector). Stateless.
#pragma once

#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace Game
{
struct SeatMarkerOffsets
{
    // Layout 1 is the compact layout, any other layout the tall one; seats 0 to 8.
    static OrvexEngine::Vector3 ForSeat(uint32_t seat, int32_t layout);
};

struct SeatMarkerOffsets8
{
    // Seats 0 to 7.
    static OrvexEngine::Vector3 ForSeat(uint32_t seat);
};
} // namespace Game
