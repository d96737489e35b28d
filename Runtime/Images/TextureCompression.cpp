#include "Runtime/Images/TextureCompression.h"

#include "Runtime/Images/TextureDecompressionBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace texturecompression_detail
{
struct Vec3
{
    float r, g, b;
};

inline uint32_t Quantize(float value, uint32_t maxCode)
{
    const float v = std::min(255.0f, std::max(0.0f, value));
    return static_cast<uint32_t>((v * static_cast<float>(maxCode) + 127.5f) / 255.0f);
}

inline uint32_t Pack565(const Vec3& c) { return (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31); }

// One fitting attempt: the two codes, the index of every pixel and the summed squared error.
struct ColorFit
{
    uint32_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    int64_t error = INT64_MAX;
};

// Indices and error of the opaque pixels against the palette of (c0, c1); transparent pixels
// (only with threeColor) take index 3.
ColorFit Evaluate(const uint8_t* rgba, const bool* opaque, uint32_t c0, uint32_t c1, bool threeColor)
{
    // Fitted against the decoders' own palette, so what is chosen is what is drawn.
    uint8_t palette[4][4];
    BuildDXTColorPalette(c0, c1, threeColor, palette);
    const int32_t count = threeColor ? 3 : 4; // index 3 of three-colour mode is transparent
    ColorFit fit;
    fit.c0 = c0, fit.c1 = c1, fit.error = 0;
    for (int i = 0; i < 16; ++i)
    {
        uint32_t best = 3;
        if (opaque[i])
        {
            int64_t bestError = INT64_MAX;
            for (int32_t k = 0; k < count; ++k)
            {
                const int32_t dr = int32_t(palette[k][0]) - rgba[i * 4], dg = int32_t(palette[k][1]) - rgba[i * 4 + 1],
                              db = int32_t(palette[k][2]) - rgba[i * 4 + 2];
                const int64_t e = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
                if (e < bestError)
                    bestError = e, best = uint32_t(k);
            }
            fit.error += bestError;
        }
        fit.indices |= best << (2 * i);
    }
    return fit;
}

// Orders a code pair for its mode and evaluates it. Four-colour mode needs c0 > c1: swapping
// the codes swaps the meaning of indices, which Evaluate recomputes anyway. Equal codes can only
// be the first three-colour entry, which holds the colour exactly.
ColorFit FitCodes(const uint8_t* rgba, const bool* opaque, uint32_t a, uint32_t b, bool threeColor, bool dxt1)
{
    if (threeColor)
        return Evaluate(rgba, opaque, std::min(a, b), std::max(a, b), true);
    if (a == b)
        return dxt1 ? Evaluate(rgba, opaque, a, b, true) : Evaluate(rgba, opaque, a, b, false);
    return Evaluate(rgba, opaque, std::max(a, b), std::min(a, b), false);
}

// Least-squares endpoints for the indices of a fit: each pixel is w0 e0 + w1 e1 with the weights
// of its index. Returns false when the system is singular (every pixel on one index).
bool RefineEndpoints(const uint8_t* rgba, const bool* opaque, const ColorFit& fit, bool threeColor, Vec3& e0, Vec3& e1)
{
    static const float kFour[4][2] = { { 1, 0 }, { 0, 1 }, { 2.0f / 3, 1.0f / 3 }, { 1.0f / 3, 2.0f / 3 } };
    static const float kThree[4][2] = { { 1, 0 }, { 0, 1 }, { 0.5f, 0.5f }, { 0, 0 } };
    float aa = 0, ab = 0, bb = 0;
    Vec3 ax = { 0, 0, 0 }, bx = { 0, 0, 0 };
    for (int i = 0; i < 16; ++i)
    {
        if (!opaque[i])
            continue;
        const uint32_t index = (fit.indices >> (2 * i)) & 3;
        const float wa = threeColor ? kThree[index][0] : kFour[index][0];
        const float wb = threeColor ? kThree[index][1] : kFour[index][1];
        aa += wa * wa, ab += wa * wb, bb += wb * wb;
        ax.r += wa * rgba[i * 4], ax.g += wa * rgba[i * 4 + 1], ax.b += wa * rgba[i * 4 + 2];
        bx.r += wb * rgba[i * 4], bx.g += wb * rgba[i * 4 + 1], bx.b += wb * rgba[i * 4 + 2];
    }
    const float det = aa * bb - ab * ab;
    if (std::fabs(det) < 1e-6f)
        return false;
    const float inv = 1.0f / det;
    e0 = { (ax.r * bb - bx.r * ab) * inv, (ax.g * bb - bx.g * ab) * inv, (ax.b * bb - bx.b * ab) * inv };
    e1 = { (bx.r * aa - ax.r * ab) * inv, (bx.g * aa - ax.g * ab) * inv, (bx.b * aa - ax.b * ab) * inv };
    return true;
}

void EncodeColor(const uint8_t* rgba, bool dxt1, uint8_t* block)
{
    bool opaque[16];
    bool threeColor = false;
    int used = 0;
    Vec3 mean = { 0, 0, 0 };
    for (int i = 0; i < 16; ++i)
    {
        // Only DXT1 has a transparent entry; DXT5 carries alpha in its own half.
        opaque[i] = !dxt1 || rgba[i * 4 + 3] >= 128;
        threeColor |= !opaque[i];
        if (!opaque[i])
            continue;
        mean.r += rgba[i * 4], mean.g += rgba[i * 4 + 1], mean.b += rgba[i * 4 + 2];
        ++used;
    }
    ColorFit best;
    if (used == 0)
    {
        best = Evaluate(rgba, opaque, 0, 0, true);
    }
    else
    {
        mean = { mean.r / float(used), mean.g / float(used), mean.b / float(used) };
        // Covariance, then its principal axis by power iteration.
        float cov[6] = { 0, 0, 0, 0, 0, 0 }; // rr rg rb gg gb bb
        for (int i = 0; i < 16; ++i)
        {
            if (!opaque[i])
                continue;
            const float r = rgba[i * 4] - mean.r, g = rgba[i * 4 + 1] - mean.g, b = rgba[i * 4 + 2] - mean.b;
            cov[0] += r * r, cov[1] += r * g, cov[2] += r * b, cov[3] += g * g, cov[4] += g * b, cov[5] += b * b;
        }
        // Starting from the covariance column of the widest channel: a start along (1, 1, 1) is
        // orthogonal to ramps such as red down while green goes up, and would never leave it.
        Vec3 axis = { cov[0], cov[1], cov[2] };
        if (cov[3] >= cov[0] && cov[3] >= cov[5])
            axis = { cov[1], cov[3], cov[4] };
        else if (cov[5] >= cov[0] && cov[5] >= cov[3])
            axis = { cov[2], cov[4], cov[5] };
        if (std::fabs(axis.r) + std::fabs(axis.g) + std::fabs(axis.b) < 1e-6f)
            axis = { 1, 1, 1 };
        for (int iteration = 0; iteration < 8; ++iteration)
        {
            const Vec3 next = { cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b, cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                                cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b };
            const float length = std::max(std::fabs(next.r), std::max(std::fabs(next.g), std::fabs(next.b)));
            if (length < 1e-6f)
                break;
            axis = { next.r / length, next.g / length, next.b / length };
        }
        float lo = 1e30f, hi = -1e30f;
        int loIndex = 0, hiIndex = 0;
        for (int i = 0; i < 16; ++i)
        {
            if (!opaque[i])
                continue;
            const float t = rgba[i * 4] * axis.r + rgba[i * 4 + 1] * axis.g + rgba[i * 4 + 2] * axis.b;
            if (t < lo)
                lo = t, loIndex = i;
            if (t > hi)
                hi = t, hiIndex = i;
        }
        Vec3 e0 = { float(rgba[hiIndex * 4]), float(rgba[hiIndex * 4 + 1]), float(rgba[hiIndex * 4 + 2]) };
        Vec3 e1 = { float(rgba[loIndex * 4]), float(rgba[loIndex * 4 + 1]), float(rgba[loIndex * 4 + 2]) };
        best = FitCodes(rgba, opaque, Pack565(e0), Pack565(e1), threeColor, dxt1);
        // Two rounds of least-squares refinement; a round that does not lower the error ends it.
        for (int round = 0; round < 2 && best.error > 0; ++round)
        {
            if (!RefineEndpoints(rgba, opaque, best, threeColor, e0, e1))
                break;
            const ColorFit refined = FitCodes(rgba, opaque, Pack565(e0), Pack565(e1), threeColor, dxt1);
            if (refined.error >= best.error)
                break;
            best = refined;
        }
    }
    block[0] = uint8_t(best.c0), block[1] = uint8_t(best.c0 >> 8);
    block[2] = uint8_t(best.c1), block[3] = uint8_t(best.c1 >> 8);
    for (int i = 0; i < 4; ++i)
        block[4 + i] = uint8_t(best.indices >> (8 * i));
}

// The alpha half of a DXT5 block for endpoints (e0, e1): eight interpolated values when e0 > e1,
// else six with 0 and 255. Returns the squared error and fills the 48 index bits.
int64_t FitAlpha(const uint8_t* rgba, uint32_t e0, uint32_t e1, uint64_t& bits)
{
    uint32_t values[8];
    BuildDXTAlphaPalette(e0, e1, values);
    int64_t error = 0;
    bits = 0;
    for (int i = 0; i < 16; ++i)
    {
        const int32_t a = rgba[i * 4 + 3];
        uint32_t best = 0;
        int32_t bestError = INT32_MAX;
        for (uint32_t k = 0; k < 8; ++k)
        {
            const int32_t d = int32_t(values[k]) - a;
            if (d * d < bestError)
                bestError = d * d, best = k;
        }
        error += bestError;
        bits |= uint64_t(best) << (3 * i);
    }
    return error;
}

void EncodeAlpha(const uint8_t* rgba, uint8_t* block)
{
    uint32_t lo = 255, hi = 0, innerLo = 255, innerHi = 0;
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t a = rgba[i * 4 + 3];
        lo = std::min(lo, a), hi = std::max(hi, a);
        if (a != 0 && a != 255)
            innerLo = std::min(innerLo, a), innerHi = std::max(innerHi, a);
    }
    uint64_t bits = 0;
    uint32_t e0 = hi, e1 = lo;
    int64_t error = hi > lo ? FitAlpha(rgba, hi, lo, bits) : FitAlpha(rgba, hi, hi, bits);
    // Blocks that reach 0 or 255 may do better with those two exact and six steps between the rest.
    if (innerLo > innerHi)
        innerLo = innerHi = lo;
    uint64_t sixBits = 0;
    const int64_t sixError = FitAlpha(rgba, innerLo, innerHi, sixBits);
    if (sixError < error)
        e0 = innerLo, e1 = innerHi, bits = sixBits, error = sixError;
    if (hi == lo)
        e0 = e1 = hi;
    block[0] = uint8_t(e0);
    block[1] = uint8_t(e1);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(bits >> (8 * i));
}
} // namespace texturecompression_detail

void EncodeDXT1Block(const uint8_t* rgba, uint8_t* block) { texturecompression_detail::EncodeColor(rgba, true, block); }

void EncodeDXT5Block(const uint8_t* rgba, uint8_t* block)
{
    texturecompression_detail::EncodeAlpha(rgba, block);
    texturecompression_detail::EncodeColor(rgba, false, block + 8);
}

bool CompressImageDXT(TextureFormat format, const uint8_t* rgba, int32_t width, int32_t height, int32_t rowBytes, uint8_t* destination)
{
    if ((format != kTexFormatDXT1 && format != kTexFormatDXT5) || rgba == nullptr || destination == nullptr || width <= 0 || height <= 0)
        return false;
    const int32_t blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    uint8_t pixels[16 * 4];
    for (int32_t by = 0; by < blocksHigh; ++by)
    {
        for (int32_t bx = 0; bx < blocksWide; ++bx)
        {
            for (int32_t y = 0; y < 4; ++y)
            {
                const int32_t sy = std::min(by * 4 + y, height - 1);
                for (int32_t x = 0; x < 4; ++x)
                {
                    const int32_t sx = std::min(bx * 4 + x, width - 1);
                    std::memcpy(pixels + (y * 4 + x) * 4, rgba + size_t(sy) * size_t(rowBytes) + size_t(sx) * 4, 4);
                }
            }
            uint8_t* block = destination + (size_t(by) * size_t(blocksWide) + size_t(bx)) * size_t(blockBytes);
            if (format == kTexFormatDXT1)
                EncodeDXT1Block(pixels, block);
            else
                EncodeDXT5Block(pixels, block);
        }
    }
    return true;
}
