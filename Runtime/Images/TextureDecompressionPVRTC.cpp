// PVRTC 1 decoding. A block is 64 bits, a modulation word and then a colour word (both
// little-endian), for 4 x 4 pixels (4 bpp) or 8 x 4 (2 bpp); blocks lie in Morton order (the
// lower bit of each pair is the row's) over a power-of-two grid of at least 2 x 2. Each block
// carries two low-resolution colours, A and B; the full-resolution A and B images are their
// bilinear up-sampling (block colours at the block centres, the grid wrapping at its edges), and
// every pixel blends the two by its modulation weight out of 8.
#include "Runtime/Images/TextureDecompressionBlocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace texturedecompressionpvrtc_detail
{
// 5-bit colour channels and a 4-bit alpha.
struct Colour
{
    int32_t r, g, b, a;
};

inline int32_t Widen4(uint32_t c) { return static_cast<int32_t>((c << 1) | (c >> 3)); }
inline int32_t Widen3(uint32_t c) { return static_cast<int32_t>((c << 2) | (c >> 1)); }

// Bit 15 of each half says opaque: R5 G5 B5 (B) or R5 G5 B4 (A), else A3 R4 G4 B4 (B) or
// A3 R4 G4 B3 (A). Colour A is one blue bit short because bit 0 is the block's mode flag.
Colour UnpackColourB(uint32_t word)
{
    const uint32_t v = word >> 16;
    if (v & 0x8000u)
        return { static_cast<int32_t>((v >> 10) & 31), static_cast<int32_t>((v >> 5) & 31), static_cast<int32_t>(v & 31), 15 };
    return { Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15), static_cast<int32_t>(((v >> 12) & 7) << 1) };
}

Colour UnpackColourA(uint32_t word)
{
    const uint32_t v = word & 0xFFFFu;
    if (v & 0x8000u)
        return { static_cast<int32_t>((v >> 10) & 31), static_cast<int32_t>((v >> 5) & 31), Widen4((v >> 1) & 15), 15 };
    return { Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen3((v >> 1) & 7), static_cast<int32_t>(((v >> 12) & 7) << 1) };
}

inline uint32_t LoadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Block (x, y) of a gridWidth x gridHeight grid: the bits of x and y interleaved (y's first) up
// to the shorter side, the longer side's remaining bits above.
uint64_t MortonIndex(uint32_t x, uint32_t y, uint32_t gridWidth, uint32_t gridHeight)
{
    const uint32_t shorter = std::min(gridWidth, gridHeight);
    uint64_t index = 0;
    uint32_t shift = 0;
    for (uint32_t bit = 1; bit < shorter; bit <<= 1, ++shift)
    {
        if (y & bit)
            index |= 1ull << (2 * shift);
        if (x & bit)
            index |= 1ull << (2 * shift + 1);
    }
    const uint64_t rest = (gridWidth > gridHeight ? x : y) >> shift;
    return index | (rest << (2 * shift));
}

// Modulation image entries: the weight (0-8) in the low bits, kPunchThrough for a 4 bpp pixel
// whose alpha is 0, or kInterpolate plus the way a 2 bpp pixel takes its weight from neighbours.
enum : uint8_t
{
    kWeightMask = 0x0F,
    kPunchThrough = 0x10,
    kInterpolate = 0x40,
    kFromFour = 1,
    kFromLeftRight = 2,
    kFromAboveBelow = 3,
};

const uint8_t kStandardWeights[4] = { 0, 3, 5, 8 };
const uint8_t kPunchThroughWeights[4] = { 0, 4, 4 | kPunchThrough, 8 };

// Fills the blockWidth x 4 modulation entries of one block (rows of imageWidth entries).
void FillModulation(uint32_t modulation, bool modeFlag, bool twoBitsPerPixel, uint8_t* out, size_t imageWidth)
{
    if (!twoBitsPerPixel)
    {
        const uint8_t* weights = modeFlag ? kPunchThroughWeights : kStandardWeights;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                out[static_cast<size_t>(y) * imageWidth + static_cast<size_t>(x)] = weights[(modulation >> (2 * (4 * y + x))) & 3];
        return;
    }
    if (!modeFlag)
    {
        // One bit per pixel: all of B or all of A.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                out[static_cast<size_t>(y) * imageWidth + static_cast<size_t>(x)] = ((modulation >> (8 * y + x)) & 1) ? 8 : 0;
        return;
    }
    // Two bits for each pixel of a checkerboard, the rest interpolated. The low bit of the first
    // stored value says how (clear: from all four neighbours; set: from two, bit 20 choosing above
    // and below over left and right); those two stored values then repeat their high bit.
    const uint8_t way = (modulation & 1u) == 0 ? kFromFour : ((modulation >> 20) & 1u) ? kFromAboveBelow : kFromLeftRight;
    modulation = (modulation & ~1u) | ((modulation >> 1) & 1u);
    modulation = (modulation & ~(1u << 20)) | (((modulation >> 21) & 1u) << 20);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t& entry = out[static_cast<size_t>(y) * imageWidth + static_cast<size_t>(x)];
            if (((x ^ y) & 1) == 0)
            {
                entry = kStandardWeights[modulation & 3];
                modulation >>= 2;
            }
            else
                entry = kInterpolate | way;
        }
}
} // namespace texturedecompressionpvrtc_detail

bool DecodePVRTCImage(const uint8_t* source, uint64_t sourceBytes, int32_t width, int32_t height, bool twoBitsPerPixel, uint8_t* rgba,
                      int32_t dw, int32_t dh)
{
    using namespace texturedecompressionpvrtc_detail;
    if (source == nullptr || rgba == nullptr || width <= 0 || height <= 0 || dw <= 0 || dh <= 0)
        return false;
    const int32_t blockWidth = twoBitsPerPixel ? 8 : 4;
    const uint64_t gridWidth = std::max<uint64_t>(2, (static_cast<uint64_t>(width) + blockWidth - 1) / blockWidth);
    const uint64_t gridHeight = std::max<uint64_t>(2, (static_cast<uint64_t>(height) + 3) / 4);
    if (!IsPowerOfTwo(gridWidth) || !IsPowerOfTwo(gridHeight) || gridWidth * gridHeight * 8 > sourceBytes)
        return false;

    const size_t gw = static_cast<size_t>(gridWidth), gh = static_cast<size_t>(gridHeight);
    const size_t imageWidth = gw * static_cast<size_t>(blockWidth), imageHeight = gh * 4;
    std::vector<Colour> colourA(gw * gh), colourB(gw * gh);
    std::vector<uint8_t> modulation(imageWidth * imageHeight);
    for (size_t by = 0; by < gh; ++by)
        for (size_t bx = 0; bx < gw; ++bx)
        {
            const uint8_t* block = source + MortonIndex(static_cast<uint32_t>(bx), static_cast<uint32_t>(by), static_cast<uint32_t>(gw), static_cast<uint32_t>(gh)) * 8;
            const uint32_t colourWord = LoadWord(block + 4);
            colourA[by * gw + bx] = UnpackColourA(colourWord);
            colourB[by * gw + bx] = UnpackColourB(colourWord);
            FillModulation(LoadWord(block), (colourWord & 1u) != 0, twoBitsPerPixel, modulation.data() + by * 4 * imageWidth + bx * static_cast<size_t>(blockWidth),
                           imageWidth);
        }
    if (twoBitsPerPixel)
    {
        // A pixel left out of the checkerboard has only stored or direct neighbours (block sides
        // are even), so one pass settles every one of them.
        auto weightAt = [&](size_t x, size_t y) { return static_cast<uint32_t>(modulation[y * imageWidth + x] & kWeightMask); };
        for (size_t y = 0; y < imageHeight; ++y)
            for (size_t x = 0; x < imageWidth; ++x)
            {
                uint8_t& entry = modulation[y * imageWidth + x];
                if (!(entry & kInterpolate))
                    continue;
                const size_t left = (x + imageWidth - 1) % imageWidth, right = (x + 1) % imageWidth;
                const size_t above = (y + imageHeight - 1) % imageHeight, below = (y + 1) % imageHeight;
                const uint32_t horizontal = weightAt(left, y) + weightAt(right, y), vertical = weightAt(x, above) + weightAt(x, below);
                const uint8_t way = entry & kWeightMask;
                entry = static_cast<uint8_t>(way == kFromFour ? (horizontal + vertical + 2) / 4 : way == kFromLeftRight ? (horizontal + 1) / 2 : (vertical + 1) / 2);
            }
    }

    // The colour of a block sits at pixel (blockWidth / 2, 2) of it; pixel (x, y) lies between
    // the block centres (i0, j0) and (i0 + 1, j0 + 1) at (fx, fy).
    const int32_t totalWeight = blockWidth * 4;
    const int32_t columnMax = 31 * totalWeight * 8, alphaMax = 15 * totalWeight * 8;
    const int32_t rows = std::min(height, dh), columns = std::min(width, dw);
    for (int32_t y = 0; y < rows; ++y)
    {
        const int32_t uy = y - 2;
        const int32_t j0 = (uy + 4) / 4 - 1, fy = uy - 4 * j0;
        const size_t r0 = static_cast<size_t>((j0 + static_cast<int64_t>(gh)) % static_cast<int64_t>(gh)), r1 = (r0 + 1) % gh;
        uint8_t* out = rgba + static_cast<size_t>(y) * static_cast<size_t>(dw) * 4;
        for (int32_t x = 0; x < columns; ++x, out += 4)
        {
            const int32_t ux = x - blockWidth / 2;
            const int32_t i0 = (ux + blockWidth) / blockWidth - 1, fx = ux - blockWidth * i0;
            const size_t c0 = static_cast<size_t>((i0 + static_cast<int64_t>(gw)) % static_cast<int64_t>(gw)), c1 = (c0 + 1) % gw;
            const size_t at[4] = { r0 * gw + c0, r0 * gw + c1, r1 * gw + c0, r1 * gw + c1 };
            const int32_t weights[4] = { (blockWidth - fx) * (4 - fy), fx * (4 - fy), (blockWidth - fx) * fy, fx * fy };
            Colour a = { 0, 0, 0, 0 }, b = { 0, 0, 0, 0 };
            for (int k = 0; k < 4; ++k)
            {
                const Colour& ca = colourA[at[k]];
                const Colour& cb = colourB[at[k]];
                a = { a.r + ca.r * weights[k], a.g + ca.g * weights[k], a.b + ca.b * weights[k], a.a + ca.a * weights[k] };
                b = { b.r + cb.r * weights[k], b.g + cb.g * weights[k], b.b + cb.b * weights[k], b.a + cb.a * weights[k] };
            }
            const uint8_t entry = modulation[static_cast<size_t>(y) * imageWidth + static_cast<size_t>(x)];
            const int32_t m = entry & kWeightMask;
            auto blend = [m](int32_t ca, int32_t cb, int32_t max) { return static_cast<uint8_t>(((ca * (8 - m) + cb * m) * 255 + max / 2) / max); };
            out[0] = blend(a.r, b.r, columnMax);
            out[1] = blend(a.g, b.g, columnMax);
            out[2] = blend(a.b, b.b, columnMax);
            out[3] = (entry & kPunchThrough) ? 0 : blend(a.a, b.a, alphaMax);
        }
    }
    return true;
}
