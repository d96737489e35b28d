// Where the felt lies in the table's picture (Kit::kTableFelt, drawn 600 x 320): the green inside
// the wooden rim, a band whose two ends are half circles. What lies on the table (a seat's laid
// cards) lies within it; whatever crosses its edge is drawn over the rim.
#pragma once

#include <algorithm>
#include <array>

namespace Game
{
namespace tablefelt
{
// The picture's size and the felt's edges in it (left, top, right, bottom, y downward, as the
// picture's source draws it: the rim is 26 wide, its shadow thicker below), with the ends' radius.
inline constexpr float kArtSize[2] = { 600.0f, 320.0f };
inline constexpr float kFelt[4] = { 26.0f, 26.0f, 574.0f, 286.0f };
inline constexpr float kEndRadius = (kFelt[3] - kFelt[1]) / 2.0f;

// Whether the point (x, y) of the picture, in its own units (y downward), lies on the felt.
constexpr bool OnFeltInArt(float x, float y)
{
    if (x < kFelt[0] || x > kFelt[2] || y < kFelt[1] || y > kFelt[3])
        return false;
    const float cx = std::clamp(x, kFelt[0] + kEndRadius, kFelt[2] - kEndRadius), cy = (kFelt[1] + kFelt[3]) / 2.0f;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kEndRadius * kEndRadius;
}

// Whether the rectangle `box` lies on the felt of the table pictured over `table`, both given as
// (left, top, right, bottom) with y growing downward (a window's pixels; a canvas's y negated).
// The felt is convex, so a box whose four corners lie on it lies on it.
constexpr bool LiesOnTheFelt(const std::array<float, 4>& box, const std::array<float, 4>& table)
{
    const float sx = (table[2] - table[0]) / kArtSize[0], sy = (table[3] - table[1]) / kArtSize[1];
    if (sx <= 0.0f || sy <= 0.0f)
        return false;
    for (const float x : { box[0], box[2] })
        for (const float y : { box[1], box[3] })
            if (!OnFeltInArt((x - table[0]) / sx, (y - table[1]) / sy))
                return false;
    return true;
}
} // namespace tablefelt
} // namespace Game
