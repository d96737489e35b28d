// The local offset of a seat's chip target on the older-client tables (the same seat table as
// card-table controllers A and C and room controller 4 lay out). Plain C++, no state.
#pragma once

#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace Game
{
// (0, 160, 0) for seats 0, 2, 4, 6 and 7, (220, 160, 0) for seat 1, (-220, 160, 0) for seat 5;
// (0, 0, 0) for seat 3, for any seat above 7 and for a negative seat.
OrvexEngine::Vector3 ChipOffset(int32_t seat);
} // namespace Game
