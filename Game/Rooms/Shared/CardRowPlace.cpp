/*
 * Clamps a card row's wanted start between two limits set by its cards' reach.
 */
#include "Game/Rooms/Shared/CardRowPlace.h"

#include <algorithm>

namespace Game
{
float CardRowStartX(float seatX, float wanted, const float (&reach)[2], float bound)
{
    // With seatX 300, reach -40 to 200 and bound 500, the limits are -760 and 0, so wanted 50
    // gives 0.
    return std::clamp(wanted, -bound - reach[0] - seatX, bound - reach[1] - seatX);
}
} // namespace Game
