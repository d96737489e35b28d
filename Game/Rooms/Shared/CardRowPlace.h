// Where a seat's card row starts so that its cards stay on the screen, for the card rooms that lay
// a seat's dealt cards at fixed places along a row. Pure arithmetic; any thread.
#pragma once

namespace Game
{
// The row's start, its x from the seat's centre (seatX from the felt's middle), nearest wanted
// among the starts from which the row's cards, reaching from reach[0] to reach[1] about the start,
// keep within bound of the felt's middle. An infinite wanted puts the row against that side's
// bound.
float CardRowStartX(float seatX, float wanted, const float (&reach)[2], float bound);
} // namespace Game
