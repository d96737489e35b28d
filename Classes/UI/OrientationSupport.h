// Interface orientation values and the quarter-turn arithmetic the views and view controllers
// use while the interface rotates: 1 portrait, 2 portrait upside down, 3 landscape right,
// 4 landscape left (values above 4 count as 1), and the rule that keeps an orientation
// consistent with the aspect of the surface. Pure functions; any thread.
#pragma once

#include <cstdint>

enum : int32_t
{
    kOrientationUnknown = 0,
    kOrientationPortrait = 1,
    kOrientationPortraitUpsideDown = 2,
    kOrientationLandscapeRight = 3,
    kOrientationLandscapeLeft = 4,
};

// Values above 4 become portrait; 0 stays 0.
int32_t NormalizedOrientation(int64_t orientation);
// The interface-orientation mask bit of an orientation (1 << orientation; 0 for unknown).
int64_t OrientationMaskBit(int32_t orientation);
// Clockwise quarter turns (0..3) of the interface in an orientation, from portrait.
int32_t QuarterTurnsOfOrientation(int32_t orientation);
// The quarter turns (0..3) that take the interface from one orientation to the other.
int32_t QuarterTurnsBetweenOrientations(int32_t from, int32_t to);
// The orientation reached by turning the interface by a number of quarter turns (any sign).
int32_t OrientationTurnedBy(int32_t orientation, int32_t quarterTurns);
// A wide size with a portrait orientation becomes landscape (1 -> 3, 2 -> 4); a tall size with
// a landscape orientation becomes portrait (3 -> 2, 4 -> 1); anything else is kept.
int32_t OrientationForAspect(uint32_t width, uint32_t height, int32_t orientation);
