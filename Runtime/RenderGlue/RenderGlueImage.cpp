/*
 * Sizes and clears an image, and rotates 4-byte pixels in place.
 */
#include "Runtime/RenderGlue/RenderGlueImage.h"

#include <cstring>

namespace renderglue
{
void ResetImage(Image& image, int32_t width, int32_t height, TextureFormat format)
{
    image.SetImage(width, height, format, true);
    // No error is returned when sizing fails, so callers test IsValidImage themselves.
    if (image.IsValidImage())
        std::memset(image.pixels, 0, static_cast<size_t>(image.rowBytes) * static_cast<size_t>(image.height));
}

void RotatePixelBytes(uint8_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    // Widened before multiplying: 65536 x 65536 does not fit an int32_t.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* p = pixels + i * 4;
        const uint8_t first = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = first;
    }
}
} // namespace renderglue
