// ETC1 / ETC2 colour blocks and EAC blocks, as the Khronos ETC2 and EAC definitions give them.
#include "Runtime/Images/TextureDecompressionBlocks.h"

#include <algorithm>

namespace texturedecompressionetc_detail
{
// The row is the block's 3-bit table number and the column the pixel's 2-bit index: its high bit
// makes the modifier negative, its low bit picks the larger magnitude. Column order therefore has
// to match PixelIndex.
const int32_t kModifiers[8][4] = {
    { 2, 8, -2, -8 },     { 5, 17, -5, -17 },   { 9, 29, -9, -29 },    { 13, 42, -13, -42 },
    { 18, 60, -18, -60 }, { 24, 80, -24, -80 }, { 33, 106, -33, -106 }, { 47, 183, -47, -183 },
};
// T mode builds the whole 3-bit index from stored bits; H mode stores two bits and derives the
// lowest from the order of its two colours.
const int32_t kDistances[8] = { 3, 6, 11, 16, 23, 32, 41, 64 };
// Shared by the 8-bit alpha and the 11-bit channels. Columns 0-3 hold the negative modifiers, 4-7
// those of zero or more, matching the 3-bit index from EACIndex.
const int32_t kEACModifiers[16][8] = {
    { -3, -6, -9, -15, 2, 5, 8, 14 }, { -3, -7, -10, -13, 2, 6, 9, 12 }, { -2, -5, -8, -13, 1, 4, 7, 12 },
    { -2, -4, -6, -13, 1, 3, 5, 12 }, { -3, -6, -8, -12, 2, 5, 7, 11 },  { -3, -7, -9, -11, 2, 6, 8, 10 },
    { -4, -7, -8, -11, 3, 6, 7, 10 }, { -3, -5, -8, -11, 2, 4, 7, 10 },  { -2, -6, -8, -10, 1, 5, 7, 9 },
    { -2, -5, -8, -10, 1, 4, 7, 9 },  { -2, -4, -8, -10, 1, 3, 7, 9 },   { -2, -5, -7, -10, 1, 4, 6, 9 },
    { -3, -4, -7, -10, 2, 3, 6, 9 },  { -1, -2, -3, -10, 0, 1, 2, 9 },   { -4, -6, -8, -9, 3, 5, 7, 8 },
    { -3, -5, -7, -9, 2, 4, 6, 8 },
};

// Byte 0 lands in bits 56-63, and the bit positions used throughout the decoders rely on that.
// Reads exactly 8 bytes, with no alignment needed.
inline uint64_t LoadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}
// count must stay below 64, since shifting 1ull by 64 is undefined; low must be 0-63.
inline uint32_t Bits(uint64_t v, int low, int count) { return static_cast<uint32_t>((v >> low) & ((1ull << count) - 1)); }
inline int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }
// The Extend helpers refill the low bits from the top ones, so that the range ends map exactly to
// 0 and 255. Here 15 gives 240 | 15 = 255; a plain shift would stop at 240.
inline int32_t Extend4(uint32_t c) { return static_cast<int32_t>((c << 4) | c); }
// For example 16 gives 128 | 4 = 132, and 31 gives 248 | 7 = 255.
inline int32_t Extend5(uint32_t c) { return static_cast<int32_t>((c << 3) | (c >> 2)); }
inline int32_t Extend6(uint32_t c) { return static_cast<int32_t>((c << 2) | (c >> 4)); }
inline int32_t Extend7(uint32_t c) { return static_cast<int32_t>((c << 1) | (c >> 6)); }
// A 3-bit two's complement delta.
inline int32_t SignExtend3(uint32_t d) { return d >= 4 ? static_cast<int32_t>(d) - 8 : static_cast<int32_t>(d); }

// The output is 64 bytes of RGBA in row order, with 16 bytes to a row. The casts keep just the low
// 8 bits, so callers clamp first.
inline void Store(uint8_t* rgba, int x, int y, int32_t r, int32_t g, int32_t b, int32_t a)
{
    uint8_t* p = rgba + (y * 4 + x) * 4;
    p[0] = static_cast<uint8_t>(r), p[1] = static_cast<uint8_t>(g), p[2] = static_cast<uint8_t>(b), p[3] = static_cast<uint8_t>(a);
}

// The 2-bit index of pixel (x, y): its most significant bit in bits 16-31, the least in 0-15,
// pixels in column-major order.
inline uint32_t PixelIndex(uint64_t v, int x, int y)
{
    // Pixel (2, 1) is i = 9, so its low bit is bit 9 and its high bit is bit 25.
    const int i = x * 4 + y;
    return (Bits(v, i + 16, 1) << 1) | Bits(v, i, 1);
}

// Signed and wider than a byte, because adding or subtracting a distance may leave 0-255 until the
// colour is clamped on storing.
struct Rgb
{
    int32_t r, g, b;
};

// The T and H modes paint each pixel with one of four colours by its index; without the
// opaque bit, index 2 is transparent black.
void StorePaintedBlock(uint8_t* rgba, uint64_t v, const Rgb (&paint)[4], bool opaque)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint32_t index = PixelIndex(v, x, y);
            if (!opaque && index == 2)
                Store(rgba, x, y, 0, 0, 0, 0);
            else
                Store(rgba, x, y, Clamp255(paint[index].r), Clamp255(paint[index].g), Clamp255(paint[index].b), 255);
        }
}

// Decodes the colour block; punchThrough selects the RGBA1 rules (bit 33 is the opaque bit).
void DecodeColorBlock(const uint8_t* block, uint8_t* rgba, bool punchThrough)
{
    const uint64_t v = LoadBigEndian64(block);
    // Bit 33 has two meanings. In plain RGB blocks it chooses differential over individual mode;
    // under punchThrough it is the opaque bit, so individual mode cannot occur there.
    const bool differential = punchThrough || Bits(v, 33, 1) != 0;
    const bool opaque = !punchThrough || Bits(v, 33, 1) != 0;
    // Set, the two halves are the top and bottom pair of rows; clear, the left and right pair of
    // columns.
    const bool flip = Bits(v, 32, 1) != 0;

    if (differential)
    {
        const int32_t r = static_cast<int32_t>(Bits(v, 59, 5)), g = static_cast<int32_t>(Bits(v, 51, 5)), b = static_cast<int32_t>(Bits(v, 43, 5));
        const int32_t r2 = r + SignExtend3(Bits(v, 56, 3)), g2 = g + SignExtend3(Bits(v, 48, 3)), b2 = b + SignExtend3(Bits(v, 40, 3));
        // A sum outside 0-31 is no colour but the signal for another mode: red 30 with delta 3
        // gives 33 and selects T mode. The tests run red, green, blue and the first overflow wins,
        // so their order must not change.
        if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31 || b2 < 0 || b2 > 31)
        {
            if (r2 < 0 || r2 > 31)
            {
                // T mode.
                const Rgb c1 = { Extend4((Bits(v, 59, 2) << 2) | Bits(v, 56, 2)), Extend4(Bits(v, 52, 4)), Extend4(Bits(v, 48, 4)) };
                // The second colour is contiguous in bits 36-47, while the first one's red skips
                // bit 58, which belongs to the delta that made red overflow.
                const Rgb c2 = { Extend4(Bits(v, 44, 4)), Extend4(Bits(v, 40, 4)), Extend4(Bits(v, 36, 4)) };
                // Bit 33 is skipped because it is the mode or opaque bit. Bits 34-35 holding 2
                // with bit 32 set give index 5, a distance of 32.
                const int32_t d = kDistances[(Bits(v, 34, 2) << 1) | Bits(v, 32, 1)];
                // The distance spreads the second colour alone; the first is used as it is, at
                // index 0.
                const Rgb paint[4] = { c1, { c2.r + d, c2.g + d, c2.b + d }, c2, { c2.r - d, c2.g - d, c2.b - d } };
                StorePaintedBlock(rgba, v, paint, opaque);
                return;
            }
            if (g2 < 0 || g2 > 31)
            {
                // H mode.
                const uint32_t r1 = Bits(v, 59, 4), g1 = (Bits(v, 56, 3) << 1) | Bits(v, 52, 1), b1 = (Bits(v, 51, 1) << 3) | Bits(v, 47, 3);
                const uint32_t r2h = Bits(v, 43, 4), g2h = Bits(v, 39, 4), b2h = Bits(v, 35, 4);
                // The missing distance bit is whether the first colour, packed as 12 bits, is at
                // least the second; equal colours give 1. The comparison uses the 4-bit channels
                // as stored.
                const uint32_t order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2h << 8) | (g2h << 4) | b2h) ? 1u : 0u;
                // Bit 34 set, bit 32 clear and order 1 make index 5, a distance of 32.
                const int32_t d = kDistances[(Bits(v, 34, 1) << 2) | (Bits(v, 32, 1) << 1) | order];
                const Rgb c1 = { Extend4(r1), Extend4(g1), Extend4(b1) }, c2 = { Extend4(r2h), Extend4(g2h), Extend4(b2h) };
                const Rgb paint[4] = { { c1.r + d, c1.g + d, c1.b + d },
                                       { c1.r - d, c1.g - d, c1.b - d },
                                       { c2.r + d, c2.g + d, c2.b + d },
                                       { c2.r - d, c2.g - d, c2.b - d } };
                StorePaintedBlock(rgba, v, paint, opaque);
                return;
            }
            // Planar mode: always opaque.
            const int32_t ro = Extend6(Bits(v, 57, 6)), go = Extend7((Bits(v, 56, 1) << 6) | Bits(v, 49, 6));
            // Blue is gathered from three places, stepping over bits 45-47 and 42, which take part
            // in the blue overflow test.
            const int32_t bo = Extend6((Bits(v, 48, 1) << 5) | (Bits(v, 43, 2) << 3) | Bits(v, 39, 3));
            // Red skips bit 33 here as well. Green has 7 bits in each of the three colours, red
            // and blue 6.
            const int32_t rh = Extend6((Bits(v, 34, 5) << 1) | Bits(v, 32, 1)), gh = Extend7(Bits(v, 25, 7)), bh = Extend6(Bits(v, 19, 6));
            const int32_t rv = Extend6(Bits(v, 13, 6)), gv = Extend7(Bits(v, 6, 7)), bv = Extend6(Bits(v, 0, 6));
            // The colours o, h and v belong to positions (0, 0), (4, 0) and (0, 4), the last two
            // just outside the block. With ro = 0, rh = 255 and rv = 0, x = 3 gives (765 + 2) >> 2
            // = 191. Steep slopes can pass either end of the byte range, hence the clamp.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    Store(rgba, x, y, Clamp255((x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2),
                          Clamp255((x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2),
                          Clamp255((x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2), 255);
            return;
        }
        // The overflow test has left r2, g2 and b2 within 0-31, so the unsigned casts and 5-bit
        // extension hold.
        const Rgb base[2] = { { Extend5(static_cast<uint32_t>(r)), Extend5(static_cast<uint32_t>(g)), Extend5(static_cast<uint32_t>(b)) },
                              { Extend5(static_cast<uint32_t>(r2)), Extend5(static_cast<uint32_t>(g2)), Extend5(static_cast<uint32_t>(b2)) } };
        // Half 0 takes its table from bits 37-39 and half 1 from bits 34-36.
        const uint32_t tables[2] = { Bits(v, 37, 3), Bits(v, 34, 3) };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Pixel (3, 0) is in half 0 when flip is set and in half 1 when it is clear.
                const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
                const uint32_t index = PixelIndex(v, x, y);
                if (!opaque && index == 2)
                {
                    Store(rgba, x, y, 0, 0, 0, 0);
                    continue;
                }
                // Without the opaque bit, the indices whose low bit is 0 keep the base colour.
                const int32_t m = (!opaque && (index & 1) == 0) ? 0 : kModifiers[tables[sub]][index];
                // One modifier is added to all three channels, so it shifts brightness; each
                // channel then clamps separately.
                Store(rgba, x, y, Clamp255(base[sub].r + m), Clamp255(base[sub].g + m), Clamp255(base[sub].b + m), 255);
            }
        return;
    }

    // Individual mode: two 4-bit base colours.
    const Rgb base[2] = { { Extend4(Bits(v, 60, 4)), Extend4(Bits(v, 52, 4)), Extend4(Bits(v, 44, 4)) },
                          { Extend4(Bits(v, 56, 4)), Extend4(Bits(v, 48, 4)), Extend4(Bits(v, 40, 4)) } };
    const uint32_t tables[2] = { Bits(v, 37, 3), Bits(v, 34, 3) };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            // No transparency test is needed: this mode is reached only without punchThrough,
            // where every block is opaque.
            const int32_t m = kModifiers[tables[sub]][PixelIndex(v, x, y)];
            Store(rgba, x, y, Clamp255(base[sub].r + m), Clamp255(base[sub].g + m), Clamp255(base[sub].b + m), 255);
        }
}

// The 3-bit index of pixel i (column-major) of an EAC block; the first index sits at bits 45-47.
inline uint32_t EACIndex(uint64_t v, int i) { return Bits(v, 45 - 3 * i, 3); }

// 11-bit values to bytes: unsigned 0..2047 and signed -1023..1023 onto 0..255, rounded.
inline uint8_t UnsignedEACToByte(int32_t v) { return static_cast<uint8_t>((v * 255 + 1023) / 2047); }
// Adding 1023 first keeps the dividend from going negative, where division would round the other
// way. -1023 gives 0, 0 gives 128 and 1023 gives 255.
inline uint8_t SignedEACToByte(int32_t v) { return static_cast<uint8_t>(((v + 1023) * 255 + 1023) / 2046); }

// Writes one byte of each pixel and leaves the other three to the caller.
void DecodeEAC11Channel(const uint8_t* block, uint8_t* rgba, int channel, bool isSigned)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int32_t value = DecodeEAC11Value(block, x * 4 + y, isSigned);
            rgba[(y * 4 + x) * 4 + channel] = isSigned ? SignedEACToByte(value) : UnsignedEACToByte(value);
        }
}

// Red is never touched, so the caller must have it decoded; keepGreen protects a second decoded
// channel.
void FillConstantChannels(uint8_t* rgba, bool keepGreen)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!keepGreen)
            rgba[i * 4 + 1] = 0;
        rgba[i * 4 + 2] = 0;
        rgba[i * 4 + 3] = 255;
    }
}
} // namespace texturedecompressionetc_detail

// pixelIndex counts down the columns and must be 0-15; 16 would make the shift in EACIndex
// negative. Results are 0-2047 unsigned or -1023 to 1023 signed.
int32_t DecodeEAC11Value(const uint8_t* block, int32_t pixelIndex, bool isSigned)
{
    using namespace texturedecompressionetc_detail;
    const uint64_t v = LoadBigEndian64(block);
    const int32_t multiplier = static_cast<int32_t>(Bits(v, 52, 4));
    const int32_t modifier = kEACModifiers[Bits(v, 48, 4)][EACIndex(v, pixelIndex)];
    // A multiplier of 0 takes the modifier unscaled.
    const int32_t step = multiplier != 0 ? modifier * multiplier * 8 : modifier;
    if (isSigned)
    {
        int32_t base = static_cast<int8_t>(Bits(v, 56, 8));
        // -128 is folded into -127 so that the signed range is symmetric about zero.
        if (base == -128)
            base = -127;
        return std::clamp(base * 8 + step, -1023, 1023);
    }
    // The 4 puts the base in the middle of its step of 8. Base 100, multiplier 2 and modifier 14
    // give 804 + 224 = 1028.
    return std::clamp(static_cast<int32_t>(Bits(v, 56, 8)) * 8 + 4 + step, 0, 2047);
}

void DecodeETC2RGBBlock(const uint8_t* block, uint8_t* rgba) { texturedecompressionetc_detail::DecodeColorBlock(block, rgba, false); }

void DecodeETC2RGBA1Block(const uint8_t* block, uint8_t* rgba) { texturedecompressionetc_detail::DecodeColorBlock(block, rgba, true); }

// Reads 16 bytes, the alpha block first and the colour block second.
void DecodeETC2RGBA8Block(const uint8_t* block, uint8_t* rgba)
{
    using namespace texturedecompressionetc_detail;
    // Colour goes first because it writes 255 into every alpha byte, which the loop below then
    // replaces.
    DecodeColorBlock(block + 8, rgba, false);
    const uint64_t v = LoadBigEndian64(block);
    // Unlike the 11-bit channels, a multiplier of 0 here cancels the modifier and leaves alpha at
    // base. Base 200, multiplier 3 and modifier 14 give 242.
    const int32_t base = static_cast<int32_t>(Bits(v, 56, 8)), multiplier = static_cast<int32_t>(Bits(v, 52, 4));
    const int32_t* modifiers = kEACModifiers[Bits(v, 48, 4)];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            rgba[(y * 4 + x) * 4 + 3] = static_cast<uint8_t>(Clamp255(base + modifiers[EACIndex(v, x * 4 + y)] * multiplier));
}

void DecodeEACR11Block(const uint8_t* block, uint8_t* rgba)
{
    texturedecompressionetc_detail::DecodeEAC11Channel(block, rgba, 0, false);
    texturedecompressionetc_detail::FillConstantChannels(rgba, false);
}

void DecodeEACR11SignedBlock(const uint8_t* block, uint8_t* rgba)
{
    // A signed zero comes out as byte 128, while the constant green and blue stay at 0.
    texturedecompressionetc_detail::DecodeEAC11Channel(block, rgba, 0, true);
    texturedecompressionetc_detail::FillConstantChannels(rgba, false);
}

void DecodeEACRG11Block(const uint8_t* block, uint8_t* rgba)
{
    texturedecompressionetc_detail::DecodeEAC11Channel(block, rgba, 0, false);
    // Green is a second, independent 8-byte block, so the source must hold 16 bytes.
    texturedecompressionetc_detail::DecodeEAC11Channel(block + 8, rgba, 1, false);
    // Passing false would erase the green just decoded.
    texturedecompressionetc_detail::FillConstantChannels(rgba, true);
}

void DecodeEACRG11SignedBlock(const uint8_t* block, uint8_t* rgba)
{
    texturedecompressionetc_detail::DecodeEAC11Channel(block, rgba, 0, true);
    texturedecompressionetc_detail::DecodeEAC11Channel(block + 8, rgba, 1, true);
    texturedecompressionetc_detail::FillConstantChannels(rgba, true);
}
