/*
 * Compresses RGBA8 images, four bytes per pixel, into DXT, ETC1 and PVRTC 4 bpp texture data, and
 * computes how many bytes a level takes in each format. The encoders write straight into the
 * caller's buffer, so it has to hold the LevelSize result for the same format and dimensions. DXT
 * is handed to squish, while ETC1 searches each 4 x 4 block by itself for the smallest squared
 * error. PVRTC needs two passes over the whole image, because a decoded pixel blends the colours
 * of four neighbouring blocks. Calls share no mutable state.
 */
#include "Platform/SubstanceKit/SubstanceEncoders.h"

#include "Platform/SubstanceKit/SubstanceKit.h"

#include <squish.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace substancekit
{
// Sides are widened to 64 bits before multiplying, so large levels don't wrap. Block formats round
// partial blocks up: 10 x 6 gives 3 * 2 = 6 blocks, 48 bytes as DXT1. An unknown format yields 0.
uint64_t LevelSize(uint32_t pixelFormat, uint32_t width, uint32_t height)
{
    const uint64_t w = width, h = height;
    const uint64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (pixelFormat)
    {
    case kSubstancePixelRGBA8: return w * h * 4;
    case kSubstancePixelDXT1: return blocks * 8;
    case kSubstancePixelDXT5: return blocks * 16;
    case kSubstancePixelETC1: return blocks * 8;
    // PVRTC pads each side to at least 8 pixels, as EncodePVRTC4 does: a 4 x 4 level still takes 8
    // * 8 / 2 = 32 bytes, four blocks of 8.
    case kSubstancePixelPVRTC4: return std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) / 2;
    default: return 0;
    }
}

void EncodeDXT(const uint8_t* rgba, uint32_t width, uint32_t height, bool withAlpha, uint8_t* out)
{
    // Range fit: the generator's outputs are smooth, and cluster fit costs many times more.
    const int flags = (withAlpha ? squish::kDxt5 : squish::kDxt1) | squish::kColourRangeFit;
    // The flags also set the block size squish writes: 16 bytes with alpha, 8 without, matching
    // LevelSize.
    squish::CompressImage(rgba, int(width), int(height), out, flags);
}

// ---- ETC1 ---------------------------------------------------------------------------------------

namespace
{
// One row per table number, holding the small and the large brightness step; FitSubBlock adds the
// negative pair.
const int kEtcModifiers[8][2] = { { 2, 8 }, { 5, 17 }, { 9, 29 }, { 13, 42 }, { 18, 60 }, { 24, 80 }, { 33, 106 }, { 47, 183 } };

inline int Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

struct EtcSubBlock
{
    int table = 0;
    uint8_t indices[8] = {}; // the pixel index value 0-3 of each pixel of the sub-block
    // Starts at the maximum so that the first table tried always replaces it.
    int error = INT_MAX;
};

// The best table and indices for eight pixels around one base colour.
EtcSubBlock FitSubBlock(const int base[3], const uint8_t* const pixels[8])
{
    // Exhaustive search: for each of the 8 tables every pixel takes its nearest modifier, and the
    // table with the lowest summed error wins. The total is at most 8 * 3 * 255², about 1.56
    // million, so it fits an int.
    EtcSubBlock best;
    for (int t = 0; t < 8; ++t)
    {
        EtcSubBlock candidate;
        candidate.table = t;
        candidate.error = 0;
        // The order is the format's index encoding: 0 and 1 add the small and large step, 2 and 3
        // subtract them. Reordering it would make the stored indices select the wrong modifier.
        const int modifiers[4] = { kEtcModifiers[t][0], kEtcModifiers[t][1], -kEtcModifiers[t][0], -kEtcModifiers[t][1] };
        for (int p = 0; p < 8; ++p)
        {
            int bestError = INT_MAX;
            for (int m = 0; m < 4; ++m)
            {
                int e = 0;
                for (int c = 0; c < 3; ++c)
                {
                    // Clamped as the decoder does, so the error is measured against the colour
                    // that will really be shown. Alpha is ignored, as ETC1 has none.
                    const int d = Clamp255(base[c] + modifiers[m]) - pixels[p][c];
                    e += d * d;
                }
                if (e < bestError)
                {
                    bestError = e;
                    candidate.indices[p] = uint8_t(m);
                }
            }
            candidate.error += bestError;
        }
        if (candidate.error < best.error)
            best = candidate;
    }
    return best;
}

// Tries both flips, each with differential and individual base colours, and keeps the encoding
// with the least error. Individual mode is never skipped, so bestBytes is always filled.
void EncodeEtcBlock(const uint8_t block[16][4], uint8_t out[8])
{
    // Pixel (x, y) of the block is block[4 y + x]. Sub-block pixel lists for flip 0 (two 2 x 4
    // halves side by side) and flip 1 (two 4 x 2 halves stacked).
    int bestError = INT_MAX;
    uint8_t bestBytes[8] = {};
    for (int flip = 0; flip < 2; ++flip)
    {
        const uint8_t* pixels[2][8];
        int positions[2][8];
        int counts[2] = { 0, 0 };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Each half receives exactly 8 of the 16 pixels, so both lists end up full.
                const int sub = flip == 0 ? (x >= 2) : (y >= 2);
                pixels[sub][counts[sub]] = block[4 * y + x];
                // ETC1 numbers pixels down the columns, while block is stored by rows: pixel (2,
                // 1) is block[6] but index bit 9.
                positions[sub][counts[sub]] = x * 4 + y; // the index bit of pixel (x, y)
                ++counts[sub];
            }
        int average[2][3];
        for (int s = 0; s < 2; ++s)
            for (int c = 0; c < 3; ++c)
            {
                int sum = 0;
                for (int p = 0; p < 8; ++p)
                    sum += pixels[s][p][c];
                average[s][c] = (sum + 4) / 8;
            }
        // Differential goes first and a later candidate must be strictly better, so ties keep its
        // finer 5-bit colours.
        for (int differential = 1; differential >= 0; --differential)
        {
            int quantised[2][3], base[2][3];
            bool fits = true;
            for (int s = 0; s < 2; ++s)
                for (int c = 0; c < 3; ++c)
                {
                    if (differential)
                    {
                        quantised[s][c] = (average[s][c] * 31 + 127) / 255;
                        // The top bits are repeated below, as the decoder expands them. An average
                        // of 100 becomes 12 in 5 bits and decodes to 99; in 4 bits it becomes 6
                        // and decodes to 102.
                        base[s][c] = (quantised[s][c] << 3) | (quantised[s][c] >> 2);
                    }
                    else
                    {
                        quantised[s][c] = (average[s][c] * 15 + 127) / 255;
                        base[s][c] = (quantised[s][c] << 4) | quantised[s][c];
                    }
                }
            if (differential)
                for (int c = 0; c < 3; ++c)
                {
                    // The second colour is stored as a signed 3-bit difference from the first,
                    // hence -4 to 3. One channel outside that range rules out the mode for this
                    // flip.
                    const int d = quantised[1][c] - quantised[0][c];
                    fits = fits && d >= -4 && d <= 3;
                }
            if (!fits)
                continue;
            const EtcSubBlock first = FitSubBlock(base[0], pixels[0]);
            const EtcSubBlock second = FitSubBlock(base[1], pixels[1]);
            const int error = first.error + second.error;
            if (error >= bestError)
                continue;
            bestError = error;
            uint8_t bytes[8] = {};
            // Masking with 7 keeps the two's complement difference: 12 followed by 11 stores 12
            // and 7, giving the byte 0x67.
            for (int c = 0; c < 3; ++c)
                bytes[c] = differential ? uint8_t((quantised[0][c] << 3) | ((quantised[1][c] - quantised[0][c]) & 7))
                                        : uint8_t((quantised[0][c] << 4) | quantised[1][c]);
            bytes[3] = uint8_t((first.table << 5) | (second.table << 2) | (differential << 1) | flip);
            uint32_t low = 0;
            const EtcSubBlock* subs[2] = { &first, &second };
            for (int s = 0; s < 2; ++s)
                for (int p = 0; p < 8; ++p)
                {
                    const uint32_t index = subs[s]->indices[p];
                    const int bit = positions[s][p];
                    // The two bits of an index lie 16 apart: index 3 at position 9 sets bits 25
                    // and 9.
                    low |= ((index >> 1) & 1u) << (16 + bit);
                    low |= (index & 1u) << bit;
                }
            // Index bits go out most significant byte first, unlike the PVRTC words below.
            for (int i = 0; i < 4; ++i)
                bytes[4 + i] = uint8_t(low >> (24 - 8 * i));
            std::memcpy(bestBytes, bytes, 8);
        }
    }
    std::memcpy(out, bestBytes, 8);
}
} // namespace

void EncodeETC1(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out)
{
    // A zero side gives no blocks, so the width - 1 and height - 1 below are never evaluated for
    // it.
    const uint32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
        {
            uint8_t block[16][4];
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    // Edge pixels repeat into the part of a block past the image.
                    const uint32_t sx = std::min(bx * 4 + x, width - 1), sy = std::min(by * 4 + y, height - 1);
                    std::memcpy(block[4 * y + x], rgba + (size_t(sy) * width + sx) * 4, 4);
                }
            EncodeEtcBlock(block, out + (size_t(by) * blocksX + bx) * 8);
        }
}

// ---- PVRTC 4 bpp ----------------------------------------------------------------------------------

namespace
{
struct Colour5
{
    int r, g, b, a; // channels out of 31, alpha out of 15, as the decoder widens them
};

// Rounds to the nearest level, with 255 mapping to the highest one: 128 in 4 bits gives (128 * 15
// + 127) / 255 = 8.
inline int Quantise(int v, int bits)
{
    const int max = (1 << bits) - 1;
    return (v * max + 127) / 255;
}
// Widening repeats the top bits so that full scale stays full scale: 15 becomes 31 here, and 7
// becomes 31 in Widen3.
inline int Widen4(int c) { return (c << 1) | (c >> 3); }
inline int Widen3(int c) { return (c << 2) | (c >> 1); }

// Packs colour B (upper half) or A (lower half, one blue bit short, bit 0 the mode flag) and
// gives back what the decoder will read from it.
uint32_t PackColour(const uint8_t c[4], bool isA, bool opaque, Colour5& decoded)
{
    uint32_t v;
    // Bit 15 marks an opaque colour, which spends the alpha bits on finer channels.
    if (opaque)
    {
        const int r = Quantise(c[0], 5), g = Quantise(c[1], 5);
        if (isA)
        {
            const int b = Quantise(c[2], 4);
            v = 0x8000u | uint32_t(r << 10) | uint32_t(g << 5) | uint32_t(b << 1);
            decoded = { r, g, Widen4(b), 15 };
        }
        else
        {
            const int b = Quantise(c[2], 5);
            v = 0x8000u | uint32_t(r << 10) | uint32_t(g << 5) | uint32_t(b);
            decoded = { r, g, b, 15 };
        }
        return v;
    }
    // Translucent colours keep 3 bits of alpha, decoded by doubling: 255 is stored as 7 and read
    // back as 14 of 15.
    const int a = Quantise(c[3], 3), r = Quantise(c[0], 4), g = Quantise(c[1], 4);
    if (isA)
    {
        const int b = Quantise(c[2], 3);
        v = uint32_t(a << 12) | uint32_t(r << 8) | uint32_t(g << 4) | uint32_t(b << 1);
        decoded = { Widen4(r), Widen4(g), Widen3(b), a << 1 };
    }
    else
    {
        const int b = Quantise(c[2], 4);
        v = uint32_t(a << 12) | uint32_t(r << 8) | uint32_t(g << 4) | uint32_t(b);
        decoded = { Widen4(r), Widen4(g), Widen4(b), a << 1 };
    }
    return v;
}

// Interleaves the block coordinates, y in the even bits and x in the odd ones, then puts the
// longer side's remaining bits on top. In a 4 x 2 grid, block (3, 1) gives 3 from the low bits
// plus 1 << 2, so 7. Indices fill the grid without gaps when both its sides are powers of two.
uint64_t Morton(uint32_t x, uint32_t y, uint32_t gridWidth, uint32_t gridHeight)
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
} // namespace

void EncodePVRTC4(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out)
{
    const uint32_t w = std::max<uint32_t>(width, 8), h = std::max<uint32_t>(height, 8);
    const uint32_t gw = w / 4, gh = h / 4;
    // Coordinates wrap, so an image narrower than 8 pixels repeats to fill the padded grid: at
    // width 4, x = 5 reads column 1. Both sides must be non-zero for the modulo.
    auto pixel = [&](uint32_t x, uint32_t y) { return rgba + (size_t(y % height) * width + (x % width)) * 4; };

    // Colours A and B of each block: the low and high corners of the block's colour box.
    std::vector<Colour5> colourA(size_t(gw) * gh), colourB(size_t(gw) * gh);
    // The first pass must finish for the whole grid before any weight is chosen, since the second
    // reads the decoded colours of neighbouring blocks.
    std::vector<uint32_t> colourWords(size_t(gw) * gh);
    for (uint32_t by = 0; by < gh; ++by)
        for (uint32_t bx = 0; bx < gw; ++bx)
        {
            uint8_t low[4] = { 255, 255, 255, 255 }, high[4] = { 0, 0, 0, 0 };
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    const uint8_t* p = pixel(bx * 4 + x, by * 4 + y);
                    for (int c = 0; c < 4; ++c)
                    {
                        // Channels are bounded separately, so a corner may be a colour that no
                        // pixel has.
                        low[c] = std::min(low[c], p[c]);
                        high[c] = std::max(high[c], p[c]);
                    }
                }
            // A single pixel below 255 alpha makes both colours of the block translucent.
            const bool opaque = low[3] == 255;
            const size_t at = size_t(by) * gw + bx;
            const uint32_t a = PackColour(low, true, opaque, colourA[at]);
            const uint32_t b = PackColour(high, false, opaque, colourB[at]);
            colourWords[at] = a | (b << 16); // mode flag 0: the four standard weights
        }

    // Each pixel takes the weight whose blend of the decoder's bilinear A and B comes nearest.
    static const int kWeights[4] = { 0, 3, 5, 8 };
    for (uint32_t by = 0; by < gh; ++by)
        for (uint32_t bx = 0; bx < gw; ++bx)
        {
            uint32_t modulation = 0;
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    const int px = int(bx * 4 + x), py = int(by * 4 + y);
                    // A block's colours sit at its pixel (2, 2), so the blend is measured from
                    // there. Adding 4 before dividing keeps the numerator positive, as integer
                    // division rounds towards zero: px = 0 gives ux = -2, i0 = -1 and fx = 2.
                    const int ux = px - 2, uy = py - 2;
                    const int i0 = (ux + 4) / 4 - 1, fx = ux - 4 * i0;
                    const int j0 = (uy + 4) / 4 - 1, fy = uy - 4 * j0;
                    // Neighbours wrap round the grid edges, so column -1 is the last one.
                    const size_t c0 = size_t((i0 + int(gw)) % int(gw)), c1 = (c0 + 1) % gw;
                    const size_t r0 = size_t((j0 + int(gh)) % int(gh)), r1 = (r0 + 1) % gh;
                    const size_t at[4] = { r0 * gw + c0, r0 * gw + c1, r1 * gw + c0, r1 * gw + c1 };
                    // The four weights sum to 16, so a and b hold 16 times the channel value.
                    const int weights[4] = { (4 - fx) * (4 - fy), fx * (4 - fy), (4 - fx) * fy, fx * fy };
                    int a[4] = {}, b[4] = {};
                    for (int k = 0; k < 4; ++k)
                    {
                        const Colour5& ca = colourA[at[k]];
                        const Colour5& cb = colourB[at[k]];
                        a[0] += ca.r * weights[k], a[1] += ca.g * weights[k], a[2] += ca.b * weights[k], a[3] += ca.a * weights[k];
                        b[0] += cb.r * weights[k], b[1] += cb.g * weights[k], b[2] += cb.b * weights[k], b[3] += cb.a * weights[k];
                    }
                    const uint8_t* p = pixel(uint32_t(px), uint32_t(py));
                    int bestIndex = 0, bestError = INT_MAX;
                    for (int m = 0; m < 4; ++m)
                    {
                        const int weight = kWeights[m];
                        int error = 0;
                        for (int c = 0; c < 4; ++c)
                        {
                            // Full scale includes the 16 of the bilinear weights and the 8 of the
                            // modulation, so one division brings v to 0-255 with rounding. With A
                            // = 0, B = 31 and weight 3, v is 96.
                            const int max = (c == 3 ? 15 : 31) * 16 * 8;
                            const int v = ((a[c] * (8 - weight) + b[c] * weight) * 255 + max / 2) / max;
                            error += (v - p[c]) * (v - p[c]);
                        }
                        if (error < bestError)
                        {
                            bestError = error;
                            bestIndex = m;
                        }
                    }
                    // Two bits per pixel by rows, with the block's first pixel in the lowest bits.
                    modulation |= uint32_t(bestIndex) << (2 * (4 * y + x));
                }
            uint8_t* block = out + Morton(bx, by, gw, gh) * 8;
            // Modulation comes first, then the colours, each word least significant byte first.
            const uint32_t words[2] = { modulation, colourWords[size_t(by) * gw + bx] };
            for (int wIndex = 0; wIndex < 2; ++wIndex)
                for (int i = 0; i < 4; ++i)
                    block[4 * wIndex + i] = uint8_t(words[wIndex] >> (8 * i));
        }
}
} // namespace substancekit
