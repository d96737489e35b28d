// What the texture classes need to know of a texture format: its validity, bytes per pixel of the
// plain formats, the 4 x 4 block formats and their block bytes, and the packed size of an image
// with its mip chain (each level right after the one above; block formats round up to whole
// blocks). Formats with no size rule here (PVRTC, ASTC, crunched) are treated as unsupported.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace texinfo
{
enum Format : int32_t
{
    kAlpha8 = 1,
    kARGB4444 = 2,
    kRGB24 = 3,
    kRGBA32 = 4,
    kARGB32 = 5,
    kRGB565 = 7,
    kDXT1 = 10,
    kDXT5 = 12,
    kRGBA4444 = 13,
    kBGRA32 = 14,
    kRHalf = 15,
    kRGHalf = 16,
    kRGBAHalf = 17,
    kRFloat = 18,
    kRGFloat = 19,
    kRGBAFloat = 20,
    kRGB9e5Float = 22,
};

// A code the texture classes know at all (1-63 with a name).
bool IsValidFormat(int32_t format);
bool IsCompressedFormat(int32_t format);
// 0 for block formats and formats without a size rule.
int32_t BytesPerPixel(int32_t format);
// Whether the packed size of the format can be computed here.
bool HasSizeRule(int32_t format);
// Bytes of one level; 0 when the format has no size rule.
size_t LevelSize(int32_t width, int32_t height, int32_t format);
// 1 + floor(log2(max(width, height))).
int32_t FullMipCount(int32_t width, int32_t height);
// Bytes of levels 0 .. mipCount-1.
size_t ImageSize(int32_t width, int32_t height, int32_t format, int32_t mipCount);
// Offset of a level inside the packed chain.
size_t MipOffset(int32_t width, int32_t height, int32_t format, int32_t mip);
} // namespace texinfo
