/*
 * Works out the byte layout of packed textures from a numeric format code. LevelSize is the base:
 * it takes bytes per pixel for plain formats and bytes per 4 x 4 block for the others, and a code
 * found in neither table yields 0. MipOffset adds up levels, and ImageSize is the offset just past
 * the last one.
 */
#include "Runtime/Textures/TextureFormatInfo.h"

namespace texinfo
{
bool IsValidFormat(int32_t format)
{
    // 37-40 were formats of GPUs no longer supported.
    return format >= 1 && format <= 63 && !(format >= 37 && format <= 40);
}

bool IsCompressedFormat(int32_t f)
{
    // Wider than the block table: format 30 counts as compressed, yet HasSizeRule is false for it.
    return (f >= 10 && f <= 12) || (f >= 24 && f <= 36) || (f >= 41 && f <= 59);
}

int32_t BytesPerPixel(int32_t f)
{
    switch (f)
    {
    case 1: case 63: return 1;
    case 2: case 7: case 9: case 13: case 15: case 21: case 62: return 2;
    case 3: case 8: return 3;
    case 4: case 5: case 14: case 16: case 18: case 22: return 4;
    case 17: case 19: return 8;
    case 23: return 12;
    case 6: case 20: return 16;
    default: return 0;
    }
}

namespace textureformatinfo_detail
{
// Bytes of one 4 x 4 block, 0 for formats that are not 4 x 4 block formats sized here.
int32_t BlockBytes(int32_t f)
{
    switch (f)
    {
    case 10: case 26: case 34: case 41: case 42: case 45: case 46: return 8;
    case 11: case 12: case 24: case 25: case 27: case 43: case 44: case 47: return 16;
    default: return 0;
    }
}
} // namespace textureformatinfo_detail
using textureformatinfo_detail::BlockBytes;

bool HasSizeRule(int32_t f)
{
    return BytesPerPixel(f) != 0 || BlockBytes(f) != 0;
}

size_t LevelSize(int32_t width, int32_t height, int32_t f)
{
    if (width <= 0 || height <= 0)
        return 0;
    if (const int32_t bpp = BytesPerPixel(f))
        return size_t(width) * size_t(height) * size_t(bpp);
    // Partial blocks count whole: 5 x 5 in format 10 takes 2 x 2 blocks, 32 bytes, and 1 x 1 still
    // takes 8.
    if (const int32_t block = BlockBytes(f))
        return size_t((width + 3) / 4) * size_t((height + 3) / 4) * size_t(block);
    return 0;
}

int32_t FullMipCount(int32_t width, int32_t height)
{
    // The longer side decides: 5 x 3 goes 5, 2, 1 and gives 3.
    int32_t size = width > height ? width : height;
    int32_t count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

size_t MipOffset(int32_t width, int32_t height, int32_t f, int32_t mip)
{
    size_t offset = 0;
    for (int32_t i = 0; i < mip; ++i)
    {
        // The shorter side reaches 0 first and is held at 1: 8 x 2 at level 2 is 2 x 1.
        const int32_t w = width >> i, h = height >> i;
        offset += LevelSize(w > 0 ? w : 1, h > 0 ? h : 1, f);
    }
    return offset;
}

size_t ImageSize(int32_t width, int32_t height, int32_t f, int32_t mipCount)
{
    return MipOffset(width, height, f, mipCount);
}
} // namespace texinfo
