// The headless player's last frame as an image of the comparisons (rows from the top).
#pragma once

#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"

#include <algorithm>

namespace headlessplayer
{
inline imagecheck::Image LastFrameImage()
{
    const Display& display = GetDisplay();
    imagecheck::Image image;
    image.width = display.width;
    image.height = display.height;
    image.rgba.resize(size_t(display.width) * size_t(display.height) * 4);
    for (int y = 0; y < display.height; ++y)
        std::copy(display.Pixel(0, display.height - 1 - y), display.Pixel(0, display.height - 1 - y) + size_t(display.width) * 4, image.Pixel(0, y));
    return image;
}
} // namespace headlessplayer
