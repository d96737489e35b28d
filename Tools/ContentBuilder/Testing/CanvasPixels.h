// The screen checks' pixel reads: a point of the canvas (from its centre, y up) in a shot of the
// whole screen, and whether two pixels match within a tolerance on each colour channel.
#pragma once

#include "Tools/ContentBuilder/Testing/ImageComparison.h"

#include <cstdint>
#include <cstdlib>

namespace canvaspixels
{
inline const uint8_t* At(const imagecheck::Image& image, float x, float y)
{
    return image.Pixel(int(float(image.width) / 2.0f + x), int(float(image.height) / 2.0f - y));
}

inline bool Near(const uint8_t* a, const uint8_t* b, int tolerance = 8)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance)
            return false;
    return true;
}
} // namespace canvaspixels
