/*
 * Answers size and layout questions about texture formats by number, and copies compressed images
 * between block grids of different widths. CalculateImageSize is the base of the size functions: a
 * mip level is one call with halved sides, and a chain is the sum of its levels. The format
 * numbers are tested as ranges and switch cases, so a new or renumbered format has to be fitted
 * into each of them by hand. There is no shared state; results depend only on the arguments.
 */
#include "Runtime/Images/TextureFormat.h"

#include <algorithm>
#include <cstring>

namespace textureformat_detail
{
// Rounds up for v >= 0: DivUp(6, 4) is (6 + 3) / 4 = 2. Working in 64 bits keeps v + d - 1 from
// overflowing for the largest int32_t side.
inline uint64_t DivUp(int64_t v, int64_t d) { return static_cast<uint64_t>((v + d - 1) / d); }

int32_t FloorLog2(int32_t v)
{
    // A side of zero or less gives -1, so it never wins the maximum in CalculateMipMapCount3D
    // while another side is positive.
    if (v <= 0)
        return -1;
    int32_t r = 0;
    // Counts the halvings until 1 is left: 10, 5, 2, 1 gives 3.
    while (v >>= 1)
        ++r;
    return r;
}

// Bytes of one block in the packing path's block copies.
int32_t PackedBlockBytes(TextureFormat format)
{
    switch (format)
    {
    case 10: case 26: case 34: case 35: case 41: case 42: case 45: case 46: return 8;
    default: return 16;
    }
}
} // namespace textureformat_detail

int32_t GetBytesFromTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatR8: case kTexFormatLuminance8: return 1;
    case kTexFormatARGB4444: case kTexFormatRGB565: case kTexFormatR16: case kTexFormatRGBA4444: case kTexFormatRHalf:
    case kTexFormatYUY2: case kTexFormatRG16: case kTexFormatARGB1555: return 2;
    case kTexFormatRGB24: case kTexFormatBGR24: return 3;
    case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGRA32: case kTexFormatRGHalf: case kTexFormatRFloat:
    case kTexFormatRGB9e5Float: case kTexFormatABGR32: return 4;
    case kTexFormatRGBAHalf: case kTexFormatRGFloat: return 8;
    case kTexFormatRGBFloat: return 12;
    case kTexFormatARGBFloat: case kTexFormatRGBAFloat: return 16;
    // Zero also flows into CalculateImageSize, whose default case multiplies by it. Formats with
    // neither a case there nor one here, such as the crunched ones, therefore have size 0.
    default: return 0;
    }
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 27) || (format >= 30 && format <= 36) || (format >= 41 && format <= 63);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    // Not the same set as IsValidTextureFormat: the crunched formats 28 and 29 are compressed but
    // not valid, while 60 and 61 are valid but not counted here.
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
}

bool IsPlainImageFormat(TextureFormat format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 || (format >= 1000 && format <= 1002);
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20: case 25: case 31:
    case 33: case 36: case 46: case 47: case 61: return true;
    default: return format >= 54 && format <= 59;
    }
}

bool IsHalfTextureFormat(TextureFormat format) { return format >= 15 && format <= 17; }

bool IsFloatTextureFormat(TextureFormat format) { return format == 6 || (format >= 18 && format <= 20) || format == 23; }

bool IsHDRTextureFormat(TextureFormat format) { return format == 6 || (format >= 15 && format <= 20) || (format >= 22 && format <= 24); }

bool IsASTCTextureFormat(TextureFormat format) { return format >= 48 && format <= 59; }

int32_t GetTextureBlockSize(TextureFormat format)
{
    if ((format >= 10 && format <= 12) || (format >= 24 && format <= 29) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    return 1;
}

int32_t GetCompressedBlockWidth(TextureFormat format)
{
    // The ASTC numbers list the six footprints twice in the same order, RGB from 48 and RGBA from
    // 54. So 56 gives (56 - 48) % 6 = 2, which is 6 texels.
    static const int32_t kASTC[6] = { 4, 5, 6, 8, 10, 12 };
    if (IsASTCTextureFormat(format))
        return kASTC[(format - 48) % 6];
    return IsCompressedTextureFormat(format) ? 4 : 1;
}

int32_t GetMinimumDecompressionBlockSize(TextureFormat format)
{
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33 || format == 60 || format == 61)
        return 8;
    if ((format >= 10 && format <= 12) || (format >= 24 && format <= 27) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47))
        return 4;
    return 1;
}

uint64_t CalculateImageSize(int32_t width, int32_t height, TextureFormat format)
{
    using namespace textureformat_detail;
    // Must come before the casts below, which would turn a negative side into a huge unsigned one.
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    const uint64_t blocks4 = DivUp(width, 4) * DivUp(height, 4);
    // The 4 x 4 block formats counted by pixels take whole blocks: sides round up to a multiple of
    // 4 (the minimum of 4 alone would give a 6 x 6 image fewer bytes than its 2 x 2 blocks).
    const uint64_t pixels4 = DivUp(width, 4) * 4 * DivUp(height, 4) * 4;
    switch (format)
    {
    case 10: case 26: case 35: return blocks4 * 8;
    case 11: case 12: case 24: case 25: case 27: case 36: case 48: case 54: return blocks4 * 16;
    // PVRTC has a smallest stored size, 16 x 8 at 2 bits per pixel and 8 x 8 at 4 bits. A 4 x 4
    // image in format 33 thus takes 8 * 8 * 4 / 8 = 32 bytes. The + 7 rounds bits up to whole
    // bytes.
    case 30: case 31: return (std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 + 7) / 8;
    case 32: case 33: return (std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 + 7) / 8;
    case 34: case 41: case 42: case 45: case 46: case 60: return (pixels4 * 4 + 7) / 8;
    // At 8 bits per pixel the padded pixel count is already the byte count.
    case 43: case 44: case 47: case 61: return pixels4;
    case 21: return w * h * 2;
    case 49: case 55: return DivUp(width, 5) * DivUp(height, 5) * 16;
    case 50: case 56: return DivUp(width, 6) * DivUp(height, 6) * 16;
    case 51: case 57: return DivUp(width, 8) * DivUp(height, 8) * 16;
    case 52: case 58: return DivUp(width, 10) * DivUp(height, 10) * 16;
    case 53: case 59: return DivUp(width, 12) * DivUp(height, 12) * 16;
    default: return h * w * static_cast<uint64_t>(GetBytesFromTextureFormat(format));
    }
}

uint64_t GetTextureRowSize(int32_t width, TextureFormat format)
{
    if (width <= 0)
        return 0;
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(GetBytesFromTextureFormat(format));
}

int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth)
{
    using namespace textureformat_detail;
    return 1 + std::max({ FloorLog2(width), FloorLog2(height), FloorLog2(depth) });
}

uint64_t CalculateImageMipMapSize(int32_t width, int32_t height, TextureFormat format, int32_t levelCount)
{
    // Needed because CalculateMipLevelSize raises sides to at least 1 and would charge an empty
    // image for a 1 x 1 level.
    if (width == 0 || height == 0)
        return 0;
    uint64_t total = 0;
    for (int32_t i = 0; i < levelCount; ++i)
        total += CalculateMipLevelSize(width, height, format, i);
    return total;
}

uint64_t CalculateMipChainSize(int32_t width, int32_t height, TextureFormat format)
{
    // A depth of 1 adds nothing to the level count: 10 x 10 has 1 + 3 = 4 levels, 10, 5, 2 and 1.
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}

uint64_t CalculateMipLevelSize(int32_t width, int32_t height, TextureFormat format, int32_t level)
{
    // Shifting by 31 or more is undefined; every such level is 1 x 1.
    const int32_t s = std::clamp(level, 0, 31);
    const int32_t w = s >= 31 ? 1 : std::max(1, width >> s), h = s >= 31 ? 1 : std::max(1, height >> s);
    return CalculateImageSize(w, h, format);
}

void CopyBlockImagePadded(TextureFormat format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                          int32_t destinationWidth, int32_t destinationHeight, bool clear)
{
    using namespace textureformat_detail;
    if (source == nullptr || destination == nullptr)
        return;
    // Formats for which GetCompressedBlockWidth reports 1, among them 60 and 61, are laid out here
    // in blocks of 4.
    const int32_t block = GetCompressedBlockWidth(format) > 1 ? GetCompressedBlockWidth(format) : 4;
    const uint64_t blockBytes = static_cast<uint64_t>(PackedBlockBytes(format));
    const uint64_t sourceRow = DivUp(std::max(sourceWidth, 0), block) * blockBytes;
    const uint64_t destinationRow = DivUp(std::max(destinationWidth, 0), block) * blockBytes;
    const uint64_t destinationRows = DivUp(std::max(destinationHeight, 0), block);
    // A source larger than the grid is cut to the grid rather than written past it.
    const uint64_t copyRow = std::min(sourceRow, destinationRow);
    // Example: a 6 x 6 DXT1 image in a 16 x 16 grid has 2 rows of 16 bytes going into 4 rows of
    // 32. Each copied row gets 16 zero bytes behind it, and the last 2 rows, 64 bytes, are zeroed
    // whole.
    const uint64_t rows = std::min<uint64_t>(DivUp(std::max(sourceHeight, 0), block), destinationRows);
    for (uint64_t r = 0; r < rows; ++r)
    {
        uint8_t* d = destination + r * destinationRow;
        std::memcpy(d, source + r * sourceRow, copyRow);
        if (clear && destinationRow > copyRow)
            std::memset(d + copyRow, 0, destinationRow - copyRow);
    }
    // Without clear, blocks outside the source keep their old contents.
    if (clear && destinationRows > rows)
        std::memset(destination + rows * destinationRow, 0, (destinationRows - rows) * destinationRow);
}

void ExpandDXT1ToDXT5Blocks(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth)
{
    using namespace textureformat_detail;
    if (source == nullptr || destination == nullptr)
        return;
    // Only the width is limited by the destination. No destination height is passed, so the caller
    // must provide room for ceil(height / 4) block rows.
    const uint64_t blocksX = DivUp(std::max(width, 0), 4), blocksY = DivUp(std::max(height, 0), 4);
    const uint64_t destinationRow = DivUp(std::max(destinationWidth, 0), 4) * 16;
    // A wider source than the destination row keeps to the destination's blocks.
    const uint64_t written = std::min(blocksX, destinationRow / 16);
    for (uint64_t by = 0; by < blocksY; ++by)
    {
        // Steps by the full source row even when fewer blocks are written, so a cut row does not
        // shift the next one.
        const uint8_t* s = source + by * blocksX * 8;
        uint8_t* d = destination + by * destinationRow;
        for (uint64_t bx = 0; bx < written; ++bx)
        {
            // Eight 0xFF bytes are an opaque DXT5 alpha half: both end points are 255, which
            // selects the six-alpha mode, and selector 7 there means 255. The DXT1 block follows
            // as the colour half.
            std::memset(d + bx * 16, 0xFF, 8);
            std::memcpy(d + bx * 16 + 8, s + bx * 8, 8);
        }
    }
}
