/*
 * Does orientation arithmetic by mapping each orientation to a count of clockwise quarter turns,
 * adding or subtracting modulo 4, and mapping back through a table. Input is normalised first,
 * except in OrientationForAspect, which compares the values as given.
 */
#include "Classes/UI/OrientationSupport.h"

int32_t NormalizedOrientation(int64_t orientation)
{
    if (orientation <= 0)
        return kOrientationUnknown;
    return orientation > 4 ? kOrientationPortrait : static_cast<int32_t>(orientation);
}

int64_t OrientationMaskBit(int32_t orientation)
{
    // Normalising first keeps the shift between 1 and 4: 9 becomes 1 and gives bit 2.
    const int32_t o = NormalizedOrientation(orientation);
    return o == kOrientationUnknown ? 0 : int64_t(1) << o;
}

int32_t QuarterTurnsOfOrientation(int32_t orientation)
{
    // Landscape right has the home side on the right: the interface is turned a quarter
    // clockwise from portrait; landscape left a quarter the other way.
    switch (NormalizedOrientation(orientation))
    {
        case kOrientationPortraitUpsideDown: return 2;
        case kOrientationLandscapeRight: return 1;
        case kOrientationLandscapeLeft: return 3;
        default: return 0;
    }
}

int32_t QuarterTurnsBetweenOrientations(int32_t from, int32_t to)
{
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // modulo: from 4 to 1 is -3, which becomes 1.
    return ((QuarterTurnsOfOrientation(to) - QuarterTurnsOfOrientation(from)) % 4 + 4) % 4;
}

int32_t OrientationTurnedBy(int32_t orientation, int32_t quarterTurns)
{
    // Indexed by quarter turns from portrait, so the order must stay the inverse of
    // QuarterTurnsOfOrientation.
    static const int32_t byTurns[4] = { kOrientationPortrait, kOrientationLandscapeRight, kOrientationPortraitUpsideDown, kOrientationLandscapeLeft };
    if (NormalizedOrientation(orientation) == kOrientationUnknown)
        return kOrientationUnknown;
    const int32_t turns = ((QuarterTurnsOfOrientation(orientation) + quarterTurns) % 4 + 4) % 4;
    return byTurns[turns];
}

// Each correction equals one clockwise quarter turn, and a square surface takes neither branch.
int32_t OrientationForAspect(uint32_t width, uint32_t height, int32_t orientation)
{
    if (width > height)
    {
        if (orientation == kOrientationPortrait)
            return kOrientationLandscapeRight;
        if (orientation == kOrientationPortraitUpsideDown)
            return kOrientationLandscapeLeft;
    }
    else if (height > width)
    {
        if (orientation == kOrientationLandscapeRight)
            return kOrientationPortraitUpsideDown;
        if (orientation == kOrientationLandscapeLeft)
            return kOrientationPortrait;
    }
    return orientation;
}
