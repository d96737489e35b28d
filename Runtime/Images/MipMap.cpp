#include "Runtime/Images/MipMap.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace mipmap_detail
{
// Averages b into a element by element: halves and floats in float precision, every other
// format byte by byte (so packed multi-byte layouts average per byte).
void AverageSlices(uint8_t* a, const uint8_t* b, size_t bytes, TextureFormat format)
{
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t x, y;
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            const uint16_t r = FloatToHalfTruncate((HalfToFloat(x) + HalfToFloat(y)) * 0.5f);
            std::memcpy(a + i, &r, 2);
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            const float r = (x + y) * 0.5f;
            std::memcpy(a + i, &r, 4);
        }
    }
    else
    {
        for (size_t i = 0; i < bytes; ++i)
            a[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
    }
}

ImageReference SliceView(uint8_t* pixels, int32_t width, int32_t height, TextureFormat format)
{
    return ImageReference(width, height, width * GetBytesFromTextureFormat(format), format, pixels);
}
} // namespace mipmap_detail

void CreateMipMap(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, TextureFormat format, int32_t levelCount)
{
    using namespace mipmap_detail;
    if (width <= 0 || height <= 0)
    {
        WarningString(FormatString("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).c_str());
        return;
    }
    depth = std::max(depth, 1);
    int32_t levels = CalculateMipMapCount3D(width, height, depth);
    if (levelCount > 0)
        levels = std::min(levels, levelCount);
    // The blits would write nothing (and log per level) for the rest; the slice averaging must
    // not run over unwritten slices either.
    if (levels < 2 || pixels == nullptr || !IsPlainImageFormat(format) || !IsBlitImageFormat(format))
        return;
    const size_t bpp = static_cast<size_t>(GetBytesFromTextureFormat(format));
    if (static_cast<int64_t>(width) * static_cast<int64_t>(bpp) > INT32_MAX)
        return;

    // One temporary slice, sized for the largest next slice (level 1's) and reused throughout.
    uint8_t* temporary = nullptr;
    if (depth >= 2)
    {
        const size_t firstSlice = static_cast<size_t>(std::max(1, width / 2)) * static_cast<size_t>(std::max(1, height / 2));
        temporary = static_cast<uint8_t*>(AllocateMemory(bpp * (firstSlice + 1), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    }

    uint8_t* level = pixels;
    int32_t w = width, h = height, d = depth;
    for (int32_t i = 0; i + 1 < levels; ++i)
    {
        const int32_t nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const size_t slice = static_cast<size_t>(w) * static_cast<size_t>(h) * bpp;
        const size_t nextSlice = static_cast<size_t>(nw) * static_cast<size_t>(nh) * bpp;
        uint8_t* next = level + slice * static_cast<size_t>(d);
        if (d < 2)
        {
            ImageReference to = SliceView(next, nw, nh, format);
            to.BlitImage(SliceView(level, w, h, format), kBlitBilinear);
        }
        else
        {
            // Slices 2j and 2j + 1 make slice j; an odd last slice is not used.
            ImageReference scratch = SliceView(temporary, nw, nh, format);
            for (int32_t j = 0; j < nd; ++j)
            {
                ImageReference to = SliceView(next + nextSlice * static_cast<size_t>(j), nw, nh, format);
                to.BlitImage(SliceView(level + slice * static_cast<size_t>(2 * j), w, h, format), kBlitBilinear);
                scratch.BlitImage(SliceView(level + slice * static_cast<size_t>(2 * j + 1), w, h, format), kBlitBilinear);
                AverageSlices(to.pixels, temporary, nextSlice, format);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (temporary != nullptr)
        FreeMemory(temporary, kMemTempAlloc);
}
