// The CPU blitter of ImageReference: row functions chosen from tables by pixel format (converters,
// point scalers, bilinear blenders), ARGB32 as the pivot where no direct converter exists, the
// float path, the clear under a channel mask, and the dispatcher of modes 0-2 with its working
// format and two-row cache. Mode 3 (the high-quality resampler) is ImageResample.cpp's.
// Sections: formats and the luminance table; pixels; converters; scalers and blenders; the
// float path; the dispatcher; placement; the clear.
#include "Runtime/Images/Image.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/PixelBytes.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace imageblit_detail
{
// ---- Formats and the luminance table ---------------------------------------------------------------
// The integer formats in table order (index 0 matches no image).
constexpr TextureFormat kIntegerFormats[] = { -1, 1001, 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4 };
// Counts the -1 placeholder in slot 0 as well, so loops over the list start at 1.
constexpr int kIntegerFormatCount = 13;
// The float formats in table order.
constexpr TextureFormat kFloatFormats[] = { 18, 19, 23, 20, 6, 15, 16, 17 };
// Also sizes kFloatLayouts, whose entries must stay in the same order as kFloatFormats because one
// index serves both arrays.
constexpr int kFloatFormatCount = 8;

// Returns the slot in kIntegerFormats, or 0 when the format is not listed. Callers use 0 as "not
// an integer format", which works because the search skips slot 0.
int IntegerIndex(TextureFormat format)
{
    for (int i = 1; i < kIntegerFormatCount; ++i)
        if (kIntegerFormats[i] == format)
            return i;
    return 0;
}

// Returns an index into kFloatFormats and kFloatLayouts. Since 0 is a real entry here, a miss is
// -1, unlike IntegerIndex.
int FloatIndex(TextureFormat format)
{
    for (int i = 0; i < kFloatFormatCount; ++i)
        if (kFloatFormats[i] == format)
            return i;
    return -1;
}

bool IsFloatOrHalf(TextureFormat format) { return IsFloatTextureFormat(format) || IsHalfTextureFormat(format); }

// What one 8-bit channel value adds to the luminance when it is red, green or blue, each product
// already truncated to a byte.
struct LuminanceEntry
{
    uint8_t r, g, b;
};
// Luminance reads this without checking that it is filled, so an entry point has to call
// BuildLuminanceTable before a pixel is stored in format 1001 or a luminance clear value is
// computed.
LuminanceEntry g_Luminance[256];

// Built on first use by any operation; the static's initialisation is thread-safe.
void BuildLuminanceTable()
{
    static const bool built = [] {
        // The three products are cut separately, so 255 gives 76, 149 and 29. Their sum is 254,
        // which means the total cannot overflow a byte and white comes out one step below full.
        for (int i = 0; i < 256; ++i)
            g_Luminance[i] = { static_cast<uint8_t>(static_cast<float>(i) * 0.299f), static_cast<uint8_t>(static_cast<float>(i) * 0.587f),
                               static_cast<uint8_t>(static_cast<float>(i) * 0.114f) };
        return true;
    }();
    (void)built;
}

// Because of the separate truncations a grey does not map exactly to itself: 100 gives 29 + 58 +
// 11 = 98.
inline uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint8_t>(g_Luminance[r].r + g_Luminance[g].g + g_Luminance[b].b); }

// ---- Pixels ----------------------------------------------------------------------------------------
// An integer pixel on its way between two formats: 8-bit channels.
struct Argb
{
    uint8_t a, r, g, b;
};

using pixelbytes::Load16;
using pixelbytes::Store16;
// Repeats the top bits in the freed low bits so that both ends of the range are reached: 31
// becomes 255 and 16 becomes 132. The input must already be cut to 5 bits.
inline uint8_t Widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
// The same replication for 6 bits: 63 becomes 255 and 32 becomes 130.
inline uint8_t Widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
// Multiplying by 17 writes the nibble twice, so 15 becomes 255 and 8 becomes 136.
inline uint8_t Widen4(uint32_t v) { return static_cast<uint8_t>(v * 17); }

// Pixel size as a compile-time constant, used as the stride of the row converters. A format not
// named here counts as 4 bytes, so a new smaller format must be added to the list.
template<TextureFormat F>
constexpr int kBytes = F == 1001 || F == 1 ? 1 : (F == 7 || F == 1002 || F == 2 || F == 13) ? 2 : (F == 3 || F == 8) ? 3 : 4;

// Decodes one pixel to 8-bit channels. Formats without alpha read as opaque, and format 1, which
// holds alpha alone, reads as black with that alpha. The last branch serves format 4 and would
// also take an unlisted format, so a new format needs its own branch here and in Store.
template<TextureFormat F>
inline Argb Load(const uint8_t* s)
{
    if constexpr (F == 1001)
        return { 255, s[0], s[0], s[0] };
    else if constexpr (F == 1)
        return { s[0], 0, 0, 0 };
    else if constexpr (F == 7)
    {
        const uint32_t v = Load16(s);
        // The top field is not masked, which relies on the loaded value having no bits above the
        // sixteenth.
        return { 255, Widen5(v >> 11), Widen6((v >> 5) & 63), Widen5(v & 31) };
    }
    else if constexpr (F == 3)
        return { 255, s[0], s[1], s[2] };
    else if constexpr (F == 1002)
    {
        // The single alpha bit widens to 192, not 255.
        const uint32_t v = Load16(s);
        // 192 still has its top bit set, so Store<1002>, which keeps alpha >> 7, turns it back
        // into the same single bit.
        return { static_cast<uint8_t>((v & 0x8000) ? 0xC0 : 0), Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31) };
    }
    else if constexpr (F == 2)
    {
        const uint32_t v = Load16(s);
        // Alpha is the top nibble: 0xF840 reads as alpha 255, red 136, green 68, blue 0.
        return { Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15) };
    }
    else if constexpr (F == 5)
        return { s[0], s[1], s[2], s[3] };
    else if constexpr (F == 8)
        return { 255, s[2], s[1], s[0] };
    else if constexpr (F == 1000)
        return { s[0], s[3], s[2], s[1] };
    else if constexpr (F == 13)
    {
        const uint32_t v = Load16(s);
        // Alpha is the bottom nibble here: 0x840F gives the same colour as 0xF840 does in format
        // 2.
        return { Widen4(v & 15), Widen4(v >> 12), Widen4((v >> 8) & 15), Widen4((v >> 4) & 15) };
    }
    else if constexpr (F == 14)
        return { s[3], s[2], s[1], s[0] };
    else
        return { s[3], s[0], s[1], s[2] }; // 4
}

// Encodes one pixel by keeping the top bits of each channel, without rounding. This undoes the
// widening in Load exactly: a 5-bit 16 widens to 132, and 132 >> 3 is 16 again. Channels the
// format lacks are dropped, and format 1001 folds the colour into its luminance.
template<TextureFormat F>
inline void Store(uint8_t* d, Argb c)
{
    if constexpr (F == 1001)
        d[0] = Luminance(c.r, c.g, c.b);
    else if constexpr (F == 1)
        d[0] = c.a;
    else if constexpr (F == 7)
        Store16(d, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    else if constexpr (F == 3)
        d[0] = c.r, d[1] = c.g, d[2] = c.b;
    else if constexpr (F == 1002)
        Store16(d, ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
    else if constexpr (F == 2)
        Store16(d, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
    else if constexpr (F == 5)
        d[0] = c.a, d[1] = c.r, d[2] = c.g, d[3] = c.b;
    else if constexpr (F == 8)
        d[0] = c.b, d[1] = c.g, d[2] = c.r;
    else if constexpr (F == 1000)
        d[0] = c.a, d[1] = c.b, d[2] = c.g, d[3] = c.r;
    else if constexpr (F == 13)
        Store16(d, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    else if constexpr (F == 14)
        d[0] = c.b, d[1] = c.g, d[2] = c.r, d[3] = c.a;
    else
        d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a; // 4
}

// ---- Converters ------------------------------------------------------------------------------------
typedef void (*RowConverter)(uint8_t* destination, const uint8_t* source, int32_t count);

// Each pixel is loaded whole before it is stored. Source and destination advance by their own
// pixel sizes, and a count of zero writes nothing.
template<TextureFormat S, TextureFormat D>
void ConvertRow(uint8_t* d, const uint8_t* s, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, s += kBytes<S>, d += kBytes<D>)
        Store<D>(d, Load<S>(s));
}

struct DirectPair
{
    TextureFormat source, destination;
    RowConverter convert;
};
// Builds the table entry and instantiates its function from the same two numbers, so the listed
// formats cannot disagree with the converter.
#define ORVEX_DIRECT(S, D) { S, D, &ConvertRow<S, D> }
// The direct converters; every other pair goes through ARGB32 (source to 5, then 5 to destination).
const DirectPair kDirectConverters[] = {
    ORVEX_DIRECT(1001, 7), ORVEX_DIRECT(1001, 3), ORVEX_DIRECT(1001, 2), ORVEX_DIRECT(1001, 5), ORVEX_DIRECT(1, 5),
    ORVEX_DIRECT(7, 1001), ORVEX_DIRECT(7, 3), ORVEX_DIRECT(7, 2), ORVEX_DIRECT(7, 5), ORVEX_DIRECT(7, 8),
    ORVEX_DIRECT(3, 1001), ORVEX_DIRECT(3, 7), ORVEX_DIRECT(3, 2), ORVEX_DIRECT(3, 5),
    ORVEX_DIRECT(1002, 5), ORVEX_DIRECT(1002, 4),
    ORVEX_DIRECT(2, 1001), ORVEX_DIRECT(2, 7), ORVEX_DIRECT(2, 3), ORVEX_DIRECT(2, 5), ORVEX_DIRECT(2, 1000),
    ORVEX_DIRECT(5, 1001), ORVEX_DIRECT(5, 1), ORVEX_DIRECT(5, 7), ORVEX_DIRECT(5, 3), ORVEX_DIRECT(5, 1002), ORVEX_DIRECT(5, 2),
    ORVEX_DIRECT(5, 8), ORVEX_DIRECT(5, 1000), ORVEX_DIRECT(5, 13), ORVEX_DIRECT(5, 14), ORVEX_DIRECT(5, 4),
    ORVEX_DIRECT(8, 5), ORVEX_DIRECT(1000, 5), ORVEX_DIRECT(14, 5), ORVEX_DIRECT(13, 5), ORVEX_DIRECT(13, 1000), ORVEX_DIRECT(14, 1000),
    ORVEX_DIRECT(4, 1002), ORVEX_DIRECT(4, 5), ORVEX_DIRECT(4, 1000),
};
#undef ORVEX_DIRECT

// Linear search, done once per blit setup rather than per row. No format is paired with itself in
// the table, so equal formats return null.
RowConverter FindDirectConverter(TextureFormat source, TextureFormat destination)
{
    for (const DirectPair& pair : kDirectConverters)
        if (pair.source == source && pair.destination == destination)
            return pair.convert;
    return nullptr;
}

// One converter, or two with a pivot row of ARGB32 between them (grown to the longest row, n + 1
// pixels, freed with the record).
class RowConversion
{
public:
    RowConversion() = default;
    // The pivot row is owned through a raw pointer, so a copy would free it twice.
    RowConversion(const RowConversion&) = delete;
    RowConversion& operator=(const RowConversion&) = delete;
    ~RowConversion()
    {
        if (m_Pivot != nullptr)
            FreeMemory(m_Pivot, kMemTempAlloc);
    }

    // False when the pair has no converter.
    bool Set(TextureFormat source, TextureFormat destination)
    {
        m_First = FindDirectConverter(source, destination);
        // Convert picks its path by this pointer, so it has to be cleared in case the object was
        // set up for a two-step pair before.
        m_Second = nullptr;
        if (m_First != nullptr)
            return true;
        // The pivot holds 8-bit channels, so float formats and unlisted ones are refused here.
        if (IntegerIndex(source) == 0 || IntegerIndex(destination) == 0)
            return false;
        // For example 7 to 14 has no direct entry and runs as 7 to 5, then 5 to 14. Each listed
        // integer format other than 5 has an entry in both directions with 5, which is what makes
        // this route work for them.
        m_First = FindDirectConverter(source, kTexFormatARGB32);
        m_Second = FindDirectConverter(kTexFormatARGB32, destination);
        // ARGB32 to ARGB32 ends up false, since 5 has no entry with itself. Callers that may meet
        // that pair test for it and skip the conversion.
        return m_First != nullptr && m_Second != nullptr;
    }
    // Requires a Set that returned true, as m_First is called unchecked.
    void Convert(uint8_t* destination, const uint8_t* source, int32_t count)
    {
        if (m_Second == nullptr)
        {
            m_First(destination, source, count);
            return;
        }
        // The pivot only grows, so an image whose rows have one width allocates on its first row
        // and reuses the buffer afterwards. Old contents are not kept, because each call refills
        // the pivot before reading it.
        if (count + 1 > m_PivotPixels)
        {
            if (m_Pivot != nullptr)
                FreeMemory(m_Pivot, kMemTempAlloc);
            m_PivotPixels = count + 1;
            m_Pivot = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(m_PivotPixels) * 4, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
        }
        m_First(m_Pivot, source, count);
        m_Second(destination, m_Pivot, count);
    }

private:
    RowConverter m_First = nullptr;
    RowConverter m_Second = nullptr;
    uint8_t* m_Pivot = nullptr;
    // Capacity in pixels, not bytes; each pivot pixel takes 4 bytes.
    int32_t m_PivotPixels = 0;
};

// ---- Scalers and blenders --------------------------------------------------------------------------
// x in 16.16; pixel i takes source pixel x >> 16, then x += step.
typedef void (*PointScaler)(uint8_t* destination, const uint8_t* source, int32_t count, uint32_t x, uint32_t step);
// Upper and lower source rows of sourceWidth pixels; f is the lower row's weight in 16 bits.
typedef void (*BilinearBlender)(uint8_t* destination, const uint8_t* upper, const uint8_t* lower, int32_t count, uint32_t x, uint32_t step, uint32_t f,
                                int32_t sourceWidth);

// Has no bounds check of its own: PointMapping keeps the positions inside the source row. Pixels
// are moved as opaque groups of B bytes, so any format of that size can use it.
template<int B>
void PointScale(uint8_t* d, const uint8_t* s, int32_t n, uint32_t x, uint32_t step)
{
    for (int32_t i = 0; i < n; ++i, x += step, d += B)
        std::memcpy(d, s + static_cast<size_t>(x >> 16) * B, B);
}

// Null for other sizes makes BlitScaled fall back to ARGB32.
PointScaler PointScalerFor(int32_t bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 1: return &PointScale<1>;
    case 2: return &PointScale<2>;
    case 3: return &PointScale<3>;
    case 4: return &PointScale<4>;
    default: return nullptr;
    }
}

// Byte channels, 8-bit weights, truncating at each step.
template<int B>
void BlendBytes(uint8_t* d, const uint8_t* u, const uint8_t* l, int32_t n, uint32_t x, uint32_t step, uint32_t f, int32_t w)
{
    // The top 8 bits of the weight, 0 to 255. The upper row gets 256 minus this, so the two
    // weights sum to 256 and a flat area keeps its exact value.
    const uint32_t fy = f >> 8;
    for (int32_t i = 0; i < n; ++i, x += step, d += B)
    {
        // At the last column the right neighbour is the column itself, which keeps the read inside
        // the row.
        const int32_t x0 = static_cast<int32_t>(x >> 16), x1 = x0 + 1 < w ? x0 + 1 : w - 1;
        const uint32_t fx = (x >> 8) & 0xFF;
        for (int c = 0; c < B; ++c)
        {
            // Worked example: neighbours 10 and 21 with fx 128 give 1280 + 2688 = 3968, and the
            // later shift by 8 leaves 15, the floor of 15.5.
            const uint32_t iu = u[x0 * B + c] * (256 - fx) + u[x1 * B + c] * fx;
            const uint32_t il = l[x0 * B + c] * (256 - fx) + l[x1 * B + c] * fx;
            // The horizontal results lose their fraction before the vertical blend. BlendBytes4
            // cuts at the same points, so changing the rounding here means changing it there.
            d[c] = static_cast<uint8_t>(((il >> 8) * fy + (iu >> 8) * (256 - fy)) >> 8);
        }
    }
}

// Four byte channels, two at a time in the 16-bit lanes of one 32-bit multiply; the same
// truncations as BlendBytes<4>, lane by lane.
void BlendBytes4(uint8_t* d, const uint8_t* u, const uint8_t* l, int32_t n, uint32_t x, uint32_t step, uint32_t f, int32_t w)
{
    // Weights sum to 256, so a weighted byte pair is at most 255 * 256 = 65280. That fits a 16-bit
    // lane, and no carry reaches the neighbouring channel.
    const uint32_t fy = f >> 8, gy = 256 - fy;
    // Reads through memcpy because a row pointer need not be aligned to 4 bytes.
    auto pixel = [](const uint8_t* row, int32_t index) {
        uint32_t v;
        std::memcpy(&v, row + static_cast<size_t>(index) * 4, 4);
        return v;
    };
    // Halving across (every mip step, half-size scales): each sample sits halfway between two
    // pixels, so the horizontal blend is the floor average of the pair, four bytes at once; the
    // same bytes as the general loop below.
    if (step == 0x20000u && (x & 0xFFFFu) == 0x8000u && static_cast<int64_t>(x >> 16) + 2 * static_cast<int64_t>(n) <= w)
    {
        // Shared bits plus half of the differing bits is the floor average without a ninth bit.
        // For 10 and 21 the shared part is 0 and the differing part 31, giving 15. The mask
        // removes bits that the shift moves in from the byte above.
        auto average = [](uint32_t a, uint32_t b) { return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu); };
        // BilinearMapping starts a halving at 0x8000, so the integer part is 0 and the pairs are
        // pixels 0 and 1, 2 and 3, and so on. The width test above ensures that the last pair lies
        // fully inside the row.
        const uint8_t* up = u + static_cast<size_t>(x >> 16) * 4;
        const uint8_t* lp = l + static_cast<size_t>(x >> 16) * 4;
        for (int32_t i = 0; i < n; ++i, d += 4)
        {
            const uint32_t hu = average(pixel(up, 2 * i), pixel(up, 2 * i + 1));
            const uint32_t hl = average(pixel(lp, 2 * i), pixel(lp, 2 * i + 1));
            uint32_t result;
            // With a vertical weight of 128 the blend is again a floor average, so the same trick
            // gives identical bytes. Other weights need the lane multiplies.
            if (fy == 128)
                result = average(hu, hl);
            else
                result = ((((hl & 0x00FF00FFu) * fy + (hu & 0x00FF00FFu) * gy) >> 8) & 0x00FF00FFu) |
                         ((((hl >> 8) & 0x00FF00FFu) * fy + ((hu >> 8) & 0x00FF00FFu) * gy) & 0xFF00FF00u);
            std::memcpy(d, &result, 4);
        }
        return;
    }
    // General case, one output pixel per step. The four bytes are split into two words of two
    // lanes, blended across, then down. Which channel a byte holds does not matter, so the formats
    // with four byte channels can share this.
    for (int32_t i = 0; i < n; ++i, x += step, d += 4)
    {
        const int32_t x0 = static_cast<int32_t>(x >> 16), x1 = x0 + 1 < w ? x0 + 1 : w - 1;
        const uint32_t fx = (x >> 8) & 0xFF, gx = 256 - fx;
        const uint32_t u0 = pixel(u, x0), u1 = pixel(u, x1), l0 = pixel(l, x0), l1 = pixel(l, x1);
        const uint32_t urb = (((u0 & 0x00FF00FFu) * gx + (u1 & 0x00FF00FFu) * fx) >> 8) & 0x00FF00FFu;
        // The odd bytes are shifted down first so that their products have room in the 16-bit
        // lanes.
        const uint32_t uag = ((((u0 >> 8) & 0x00FF00FFu) * gx + ((u1 >> 8) & 0x00FF00FFu) * fx) >> 8) & 0x00FF00FFu;
        const uint32_t lrb = (((l0 & 0x00FF00FFu) * gx + (l1 & 0x00FF00FFu) * fx) >> 8) & 0x00FF00FFu;
        const uint32_t lag = ((((l0 >> 8) & 0x00FF00FFu) * gx + ((l1 >> 8) & 0x00FF00FFu) * fx) >> 8) & 0x00FF00FFu;
        const uint32_t rb = ((lrb * fy + urb * gy) >> 8) & 0x00FF00FFu;
        // The products are not shifted back down: their high bytes already stand where bytes 1 and
        // 3 of the result belong, so masking is enough.
        const uint32_t ag = (lag * fy + uag * gy) & 0xFF00FF00u;
        const uint32_t result = rb | ag;
        std::memcpy(d, &result, 4);
    }
}

// Packed 16-bit channels: each channel blended with weights of `bits` bits.
struct PackedLayout
{
    // Entries at or past the channel count are padding that the blend loop does not visit.
    int shifts[4];
    uint32_t masks[4]; // after shifting
    int channels;
};
constexpr PackedLayout k565{ { 11, 5, 0, 0 }, { 31, 63, 31, 0 }, 3 };
constexpr PackedLayout k4444A{ { 12, 8, 4, 0 }, { 15, 15, 15, 15 }, 4 }; // format 2 and 13 alike

template<int Bits, const PackedLayout& L>
void BlendPacked(uint8_t* d, const uint8_t* u, const uint8_t* l, int32_t n, uint32_t x, uint32_t step, uint32_t f, int32_t w)
{
    // Weights run from 0 to kOne and sum to kOne, so with 5 bits a half weight is 16 of 32.
    constexpr uint32_t kOne = 1u << Bits;
    const uint32_t fy = f >> (16 - Bits), gy = kOne - fy;
    for (int32_t i = 0; i < n; ++i, x += step, d += 2)
    {
        const int32_t x0 = static_cast<int32_t>(x >> 16), x1 = x0 + 1 < w ? x0 + 1 : w - 1;
        // Takes the top Bits bits of the 16-bit fraction, the same precision that fy has.
        const uint32_t fx = (x >> (16 - Bits)) & (kOne - 1), gx = kOne - fx;
        const uint32_t u0 = Load16(u + x0 * 2), u1 = Load16(u + x1 * 2), l0 = Load16(l + x0 * 2), l1 = Load16(l + x1 * 2);
        uint32_t result = 0;
        for (int c = 0; c < L.channels; ++c)
        {
            const int s = L.shifts[c];
            const uint32_t m = L.masks[c];
            // The channel is isolated before it is multiplied, so channels cannot spill into each
            // other. With 5-bit weights, values 10 and 21 at fx 16 give 160 + 336 = 496, and 496
            // >> 5 is 15.
            const uint32_t iu = ((u0 >> s) & m) * gx + ((u1 >> s) & m) * fx;
            const uint32_t il = ((l0 >> s) & m) * gx + ((l1 >> s) & m) * fx;
            result |= ((((il >> Bits) * fy + (iu >> Bits) * gy) >> Bits) & m) << s;
        }
        Store16(d, result);
    }
}

// The byte formats share blenders because each byte is treated alike. Format 1002 has none, so
// BlitScaled blends it in ARGB32.
BilinearBlender BlenderFor(TextureFormat format)
{
    switch (format)
    {
    case 1001: case 1: return &BlendBytes<1>;
    case 3: case 8: return &BlendBytes<3>;
    case 5: case 1000: case 14: case 4: return &BlendBytes4;
    case 7: return &BlendPacked<5, k565>;
    case 2: case 13: return &BlendPacked<4, k4444A>;
    default: return nullptr;
    }
}

// 16.16 start and step along one axis.
struct AxisMapping
{
    uint32_t start, step;
};

// Samples at the centre of each destination pixel. Going from 4 to 2 pixels the step is 2.0 and
// the start 1.0, taking pixels 1 and 3; from 2 to 4 the positions are 0.25, 0.75, 1.25 and 1.75,
// taking 0, 0, 1 and 1. The step is rounded down, so the last position stays below the source
// size.
AxisMapping PointMapping(int32_t s, int32_t d)
{
    const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(s) << 16) / static_cast<uint64_t>(d));
    return { step / 2, step };
}

// Shrinking and enlarging align differently: shrinking matches pixel centres, enlarging matches
// the first and last pixels of both images.
AxisMapping BilinearMapping(int32_t s, int32_t d)
{
    if (d < s)
    {
        const uint32_t step = static_cast<uint32_t>((static_cast<uint64_t>(s) << 16) / static_cast<uint64_t>(d));
        // Half a pixel is subtracted because a blend position counts from the centre of pixel 0,
        // not from its edge. From 4 to 2 the positions are 0.5 and 2.5, which blend pixels 0 and
        // 1, then 2 and 3.
        return { step / 2 - 0x8000u, step };
    }
    // The distance between the first and last source pixels. From 2 to 4 it is 0x10000 and the
    // step 21845, so the positions run 0, 21845, 43690, 65535. For equal sizes above 1 the step is
    // exactly one pixel, and each pixel maps to itself.
    const uint64_t span = (static_cast<uint64_t>(s) << 16) - 0x10000u;
    // A single destination pixel would divide by zero; here that means a single source pixel too,
    // so the span and the step are 0.
    return { 0, static_cast<uint32_t>(span / static_cast<uint64_t>(d > 1 ? d - 1 : 1)) };
}

// ---- The float path --------------------------------------------------------------------------------
struct FloatLayout
{
    int channels;       // stored channels
    int order[4];       // stored channel k is colour channel order[k] (0 r, 1 g, 2 b, 3 a)
    bool half;
};
// Same order as kFloatFormats. The fifth entry, format 6, stores alpha first; the last three hold
// half floats.
const FloatLayout kFloatLayouts[kFloatFormatCount] = {
    { 1, { 0 }, false },          { 2, { 0, 1 }, false },          { 3, { 0, 1, 2 }, false },       { 4, { 0, 1, 2, 3 }, false },
    { 4, { 3, 0, 1, 2 }, false }, { 1, { 0 }, true },              { 2, { 0, 1 }, true },           { 4, { 0, 1, 2, 3 }, true },
};

// Channels the format lacks read as 1.
inline void LoadFloat(const FloatLayout& layout, const uint8_t* p, float out[4])
{
    // Set before the stored channels are read, so that a one-channel source becomes red with
    // green, blue and alpha at 1.
    out[0] = out[1] = out[2] = out[3] = 1.0f;
    for (int k = 0; k < layout.channels; ++k)
    {
        if (layout.half)
            out[layout.order[k]] = HalfToFloat(static_cast<uint16_t>(Load16(p + 2 * k)));
        else
            std::memcpy(&out[layout.order[k]], p + 4 * k, 4);
    }
}

// The inverse of LoadFloat; colour channels that the format does not store are dropped.
inline void StoreFloat(const FloatLayout& layout, uint8_t* p, const float in[4])
{
    for (int k = 0; k < layout.channels; ++k)
    {
        if (layout.half)
            Store16(p + 2 * k, FloatToHalfRounded(in[layout.order[k]]));
        else
            std::memcpy(p + 4 * k, &in[layout.order[k]], 4);
    }
}

inline uint8_t FloatToByte(float v)
{
    // Written as a negated comparison so that NaN also lands on 0.
    const float c = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    // Rounds to nearest: 0.5 gives 127.5 + 0.5, stored as 128.
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// Converts rows between two images of equal size where at least one side is float; false when the
// pair has no converter.
bool ConvertFloatImage(const ImageReference& source, ImageReference& destination)
{
    // A -1 marks the integer side and selects one of the three routes below.
    const int sf = FloatIndex(source.format), df = FloatIndex(destination.format);
    // A mode 0 blit may arrive with differing sizes, so the work is limited to the overlap.
    const int32_t w = std::min(source.width, destination.width), h = std::min(source.height, destination.height);
    const int32_t sb = GetBytesFromTextureFormat(source.format), db = GetBytesFromTextureFormat(destination.format);
    float colour[4];
    // Float to float keeps full range: values above 1 or below 0 are not clamped on this route.
    if (sf >= 0 && df >= 0)
    {
        for (int32_t y = 0; y < h; ++y)
        {
            const uint8_t* s = source.GetRowPtr(y);
            uint8_t* d = destination.GetRowPtr(y);
            for (int32_t x = 0; x < w; ++x)
            {
                LoadFloat(kFloatLayouts[sf], s + x * sb, colour);
                StoreFloat(kFloatLayouts[df], d + x * db, colour);
            }
        }
        return true;
    }
    // Integer sides go through ARGB32 rows.
    if (df >= 0)
    {
        RowConversion toPivot;
        // ARGB32 rows can be read directly, and must be, because RowConversion refuses ARGB32 to
        // ARGB32.
        const bool pivotDirect = source.format == kTexFormatARGB32;
        if (!pivotDirect && !toPivot.Set(source.format, kTexFormatARGB32))
            return false;
        Image row(w, 1, kTexFormatARGB32);
        for (int32_t y = 0; y < h; ++y)
        {
            const uint8_t* argb = source.GetRowPtr(y);
            if (!pivotDirect)
            {
                toPivot.Convert(row.pixels, argb, w);
                argb = row.pixels;
            }
            uint8_t* d = destination.GetRowPtr(y);
            for (int32_t x = 0; x < w; ++x)
            {
                const uint8_t* p = argb + x * 4;
                // The factor is about 1/255, mapping 0..255 to 0..1. ARGB32 keeps alpha in byte 0,
                // hence colour[3] comes from p[0].
                colour[3] = p[0] * 0.003921569f;
                colour[0] = p[1] * 0.003921569f;
                colour[1] = p[2] * 0.003921569f;
                colour[2] = p[3] * 0.003921569f;
                StoreFloat(kFloatLayouts[df], d + x * db, colour);
            }
        }
        return true;
    }
    // Neither side is a float format in the table, so there is nothing to convert here.
    if (sf < 0)
        return false;
    RowConversion fromPivot;
    const bool pivotDirect = destination.format == kTexFormatARGB32;
    if (!pivotDirect && !fromPivot.Set(kTexFormatARGB32, destination.format))
        return false;
    Image row(w, 1, kTexFormatARGB32);
    for (int32_t y = 0; y < h; ++y)
    {
        const uint8_t* s = source.GetRowPtr(y);
        // An ARGB32 destination is written in place; other formats get their row from the scratch
        // image afterwards.
        uint8_t* argb = pivotDirect ? destination.GetRowPtr(y) : row.pixels;
        for (int32_t x = 0; x < w; ++x)
        {
            LoadFloat(kFloatLayouts[sf], s + x * sb, colour);
            uint8_t* p = argb + x * 4;
            // Bytes hold only 0 to 1, so a channel of 2.5 ends as 255.
            p[0] = FloatToByte(colour[3]);
            p[1] = FloatToByte(colour[0]);
            p[2] = FloatToByte(colour[1]);
            p[3] = FloatToByte(colour[2]);
        }
        if (!pivotDirect)
            fromPivot.Convert(destination.GetRowPtr(y), row.pixels, w);
    }
    return true;
}

// Unlike the byte blenders this keeps the full 16-bit fraction and does not truncate between the
// two directions. Both images must share one format.
void ScaleFloatBilinear(const ImageReference& source, ImageReference& destination)
{
    if (source.format != destination.format)
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    const int fi = FloatIndex(source.format);
    // Catches formats that the library calls float or half but that have no layout in this table.
    if (fi < 0)
        return;
    const FloatLayout& layout = kFloatLayouts[fi];
    const int32_t bpp = GetBytesFromTextureFormat(source.format);
    const AxisMapping mx = BilinearMapping(source.width, destination.width), my = BilinearMapping(source.height, destination.height);
    float u0[4], u1[4], l0[4], l1[4], out[4];
    for (int32_t j = 0; j < destination.height; ++j)
    {
        // The product is formed in 64 bits so that it cannot wrap for tall images.
        const uint64_t yPos = my.start + static_cast<uint64_t>(j) * my.step;
        const int32_t upper = std::min(static_cast<int32_t>(yPos >> 16), source.height - 1);
        const int32_t lower = std::min(upper + 1, source.height - 1);
        const float fy = static_cast<float>(yPos & 0xFFFF) / 65536.0f;
        const uint8_t* ur = source.GetRowPtr(upper);
        const uint8_t* lr = source.GetRowPtr(lower);
        uint8_t* d = destination.GetRowPtr(j);
        uint32_t x = mx.start;
        for (int32_t i = 0; i < destination.width; ++i, x += mx.step)
        {
            const int32_t x0 = std::min(static_cast<int32_t>(x >> 16), source.width - 1), x1 = std::min(x0 + 1, source.width - 1);
            const float fx = static_cast<float>(x & 0xFFFF) / 65536.0f;
            LoadFloat(layout, ur + x0 * bpp, u0);
            LoadFloat(layout, ur + x1 * bpp, u1);
            LoadFloat(layout, lr + x0 * bpp, l0);
            LoadFloat(layout, lr + x1 * bpp, l1);
            for (int c = 0; c < 4; ++c)
                out[c] = (1.0f - fy) * ((1.0f - fx) * u0[c] + fx * u1[c]) + fy * ((1.0f - fx) * l0[c] + fx * l1[c]);
            StoreFloat(layout, d + i * bpp, out);
        }
    }
}

// The scale flag carries no mode, so float images are scaled bilinearly even when nearest sampling
// was asked for. Scaling is done in the float format: an integer source is converted before it, an
// integer destination after it.
void BlitFloat(const ImageReference& source, ImageReference& destination, bool scale)
{
    const bool sourceFloat = IsFloatOrHalf(source.format), destinationFloat = IsFloatOrHalf(destination.format);
    if (!scale)
    {
        // The result is ignored, so a pair without a converter leaves the destination as it was.
        ConvertFloatImage(source, destination);
        return;
    }
    if (sourceFloat && destinationFloat)
    {
        // Two different float formats end in the error inside this call, with the destination
        // unchanged.
        ScaleFloatBilinear(source, destination);
        return;
    }
    if (destinationFloat)
    {
        Image converted(source.width, source.height, destination.format);
        if (converted.IsValidImage() && ConvertFloatImage(source, converted))
            ScaleFloatBilinear(converted, destination);
        return;
    }
    // A temporary at the destination size in the source's format, so that reduction to bytes
    // happens once, after the blend.
    Image scaled(destination.width, destination.height, source.format);
    if (!scaled.IsValidImage())
        return;
    ScaleFloatBilinear(source, scaled);
    ConvertFloatImage(scaled, destination);
}

// ---- The dispatcher --------------------------------------------------------------------------------
constexpr TextureFormat kBilinearWorkingOrder[] = { 5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 1001 };

// Picks the format in which sampling runs. When it is one of the two formats given, at most one
// side of the blit needs converting.
TextureFormat ChooseWorkingFormat(TextureFormat s, TextureFormat d, BlitMode mode)
{
    if (s == d)
        return s;
    // Nearest works in the larger pixel, and in the destination's format on a tie. Both 4 to 7 and
    // 7 to 4 sample in format 4, with the conversion after or before the scaling.
    if (mode == kBlitNearest)
        return GetBytesFromTextureFormat(d) < GetBytesFromTextureFormat(s) ? s : d;
    // The first listed format that matches either side wins, so 7 to 3 blends in format 3. Format
    // 1002 is left out because it has no blender.
    for (TextureFormat f : kBilinearWorkingOrder)
        if (f == s || f == d)
            return f;
    return -1;
}

// A scratch row of a working format, freed with the scope.
class ScratchRow
{
public:
    explicit ScratchRow(size_t bytes) : m_Bytes(static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__))) {}
    ~ScratchRow() { FreeMemory(m_Bytes, kMemTempAlloc); }
    ScratchRow(const ScratchRow&) = delete;
    ScratchRow& operator=(const ScratchRow&) = delete;
    uint8_t* Get() const { return m_Bytes; }

private:
    uint8_t* m_Bytes;
};

// Expects valid images without float formats. The setup picks a working format, a sampler and the
// conversions; then each destination row is sampled from one or two source rows.
void BlitScaled(const ImageReference& source, ImageReference& destination, BlitMode mode)
{
    TextureFormat work = ChooseWorkingFormat(source.format, destination.format, mode);
    const bool bilinear = mode == kBlitBilinear;
    BilinearBlender blend = nullptr;
    PointScaler point = nullptr;
    if (bilinear)
    {
        blend = work == -1 ? nullptr : BlenderFor(work);
        // Reached when no working format was found or when it has no blender, as for 1002 to 1002,
        // which is then converted on both sides.
        if (blend == nullptr)
        {
            work = kTexFormatARGB32;
            blend = BlenderFor(work);
        }
    }
    else
    {
        // Point sampling needs only the pixel size, so a format outside the integer table still
        // works while the source is already in it.
        point = IntegerIndex(work) != 0 || work == source.format ? PointScalerFor(GetBytesFromTextureFormat(work)) : nullptr;
        if (point == nullptr)
        {
            work = kTexFormatARGB32;
            point = PointScalerFor(4);
        }
    }
    // Both conversions are set up before memory is taken or a row is written, so an unsupported
    // pair leaves the destination untouched.
    RowConversion toWork, fromWork;
    const bool convertSource = work != source.format, convertResult = work != destination.format;
    if ((convertSource && !toWork.Set(source.format, work)) || (convertResult && !fromWork.Set(work, destination.format)))
        return;

    const size_t workBytes = static_cast<size_t>(GetBytesFromTextureFormat(work));
    // The scratch rows hold either source-width or destination-width pixels, so each is sized for
    // the wider of the two.
    const size_t rowPixels = static_cast<size_t>(std::max(source.width, destination.width)) + 1;
    // Two converted source rows (one for point sampling) and the scaled row.
    ScratchRow scratch(rowPixels * workBytes * 3);
    uint8_t* converted[2] = { scratch.Get(), scratch.Get() + rowPixels * workBytes };
    // The source row number held by each converted buffer; -1 matches no row, so the first request
    // converts.
    int32_t convertedRow[2] = { -1, -1 };
    uint8_t* scaled = scratch.Get() + 2 * rowPixels * workBytes;

    // Returns a row in the working format, with slot 0 for the upper row and slot 1 for the lower.
    // Without a source conversion it points straight into the image and the cache is unused.
    auto sourceRow = [&](int32_t row, int slot) -> const uint8_t* {
        if (!convertSource)
            return source.GetRowPtr(row);
        if (convertedRow[slot] == row)
            return converted[slot];
        // Moving down, the previous lower row often becomes the new upper one. After rows 0 and 1,
        // a request for 1 and 2 swaps the buffers and converts only row 2.
        if (slot == 0 && convertedRow[1] == row)
        {
            std::swap(converted[0], converted[1]);
            std::swap(convertedRow[0], convertedRow[1]);
            return converted[0];
        }
        toWork.Convert(converted[slot], source.GetRowPtr(row), source.width);
        convertedRow[slot] = row;
        return converted[slot];
    };

    const AxisMapping mx = bilinear ? BilinearMapping(source.width, destination.width) : PointMapping(source.width, destination.width);
    const AxisMapping my = bilinear ? BilinearMapping(source.height, destination.height) : PointMapping(source.height, destination.height);
    for (int32_t j = 0; j < destination.height; ++j)
    {
        const uint64_t y = my.start + static_cast<uint64_t>(j) * my.step;
        const int32_t upper = std::min(static_cast<int32_t>(y >> 16), source.height - 1);
        // The sampler writes straight into the destination when that already has the working
        // format.
        uint8_t* out = convertResult ? scaled : destination.GetRowPtr(j);
        if (bilinear)
        {
            const int32_t lower = upper + 1 < source.height ? upper + 1 : upper;
            // The upper row must be requested first: its request may swap the buffers, and the
            // lower one then overwrites only the other buffer.
            const uint8_t* u = sourceRow(upper, 0);
            const uint8_t* l = sourceRow(lower, 1);
            blend(out, u, l, destination.width, mx.start, mx.step, static_cast<uint32_t>(y & 0xFFFF), source.width);
        }
        else
            point(out, sourceRow(upper, 0), destination.width, mx.start, mx.step);
        if (convertResult)
            fromWork.Convert(destination.GetRowPtr(j), scaled, destination.width);
    }
}
} // namespace imageblit_detail

// (The detail names are brought in per function: the jumbo batch shares file scope.)

bool IsBlitImageFormat(TextureFormat format) { return imageblit_detail::IntegerIndex(format) != 0 || imageblit_detail::FloatIndex(format) >= 0; }

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    using namespace imageblit_detail;
    // Needed before any path that may store to format 1001.
    BuildLuminanceTable();
    if (!source.IsValidImage() || !IsValidImage())
        return;
    ImageReference& destination = *this;
    if (mode == kBlitHighQuality)
    {
        BlitImageHighQuality(source, destination);
        return;
    }
    if (mode != kBlitCopy && mode != kBlitNearest && mode != kBlitBilinear)
        return;
    // With equal sizes modes 1 and 2 become a plain copy or conversion, so no sampling takes
    // place.
    const bool scale = (mode == kBlitNearest || mode == kBlitBilinear) && (source.width != destination.width || source.height != destination.height);
    // Tested before the float check, so equal formats, float or not, are copied as bytes and need
    // no entry in the tables here.
    if (!scale && source.format == destination.format)
    {
        const int32_t h = std::min(source.height, destination.height);
        const size_t bytes = static_cast<size_t>(std::min(source.width, destination.width)) * static_cast<size_t>(GetBytesFromTextureFormat(source.format));
        for (int32_t y = 0; y < h; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    if (IsFloatOrHalf(source.format) || IsFloatOrHalf(destination.format))
    {
        BlitFloat(source, destination, scale);
        return;
    }
    if (!scale)
    {
        RowConversion conversion;
        if (!conversion.Set(source.format, destination.format))
            return;
        const int32_t w = std::min(source.width, destination.width), h = std::min(source.height, destination.height);
        for (int32_t y = 0; y < h; ++y)
            conversion.Convert(destination.GetRowPtr(y), source.GetRowPtr(y), w);
        return;
    }
    // What is left is nearest or bilinear between images of different size, neither of them float.
    BlitScaled(source, destination, mode);
}

// ---- Placement -------------------------------------------------------------------------------------
void ImageReference::BlitImageAt(const ImageReference& source, int32_t x, int32_t y)
{
    if (!IsValidImage() || !source.IsValidImage())
        return;
    // The intersection of the placed source with this image, in this image's pixels.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    // Summed in 64 bits, since x plus the width could overflow 32.
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + source.width, width);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + source.height, height);
    if (right <= left || bottom <= top)
        return;
    const int32_t w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(bottom - top);
    ImageReference target = ClipImage(static_cast<int32_t>(left), static_cast<int32_t>(top), w, h);
    // A negative position skips source pixels instead. With x = -3, a source 10 wide and an image
    // 8 wide, left is 0 and right is 7, so 7 columns are copied starting at source column 3.
    const ImageReference from = source.ClipImage(static_cast<int32_t>(left - x), static_cast<int32_t>(top - y), w, h);
    target.BlitImage(from, kBlitCopy);
}

void ImageReference::BlitImageFlipped(const ImageReference& source, BlitMode mode) { BlitImage(FlippedView(source), mode); }

// The flip comes before the clipping, so rows cut off at the top of this image are the source's
// bottom rows.
void ImageReference::BlitImageAtFlipped(const ImageReference& source, int32_t x, int32_t y) { BlitImageAt(FlippedView(source), x, y); }

// ---- The clear -------------------------------------------------------------------------------------
namespace imageblit_detail
{
// Masks over a pixel's bytes loaded into the low end of a little-endian word, so byte 0 of the
// pixel is 0xFF. A channel that the format lacks has mask 0.
struct ChannelMasks
{
    uint32_t r, g, b, a;
    bool luminance; // r holds the colour mask
};

bool MasksOf(TextureFormat format, ChannelMasks& out)
{
    switch (format)
    {
    case 1001: out = { 0xFF, 0, 0, 0, true }; return true;
    case 1: out = { 0, 0, 0, 0xFF, false }; return true;
    case 7: out = { 0xF800, 0x07E0, 0x001F, 0, false }; return true;
    case 3: out = { 0xFF, 0xFF00, 0xFF0000, 0, false }; return true;
    case 1002: out = { 0x7C00, 0x03E0, 0x001F, 0x8000, false }; return true;
    case 2: out = { 0x0F00, 0x00F0, 0x000F, 0xF000, false }; return true;
    case 5: out = { 0xFF00, 0xFF0000, 0xFF000000u, 0xFF, false }; return true;
    case 8: out = { 0xFF0000, 0xFF00, 0xFF, 0, false }; return true;
    case 1000: out = { 0xFF000000u, 0xFF0000, 0xFF00, 0xFF, false }; return true;
    case 13: out = { 0xF000, 0x0F00, 0x00F0, 0x000F, false }; return true;
    case 14: out = { 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, false }; return true;
    case 4: out = { 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, false }; return true;
    default: return false;
    }
}

// The 8-bit value's top bit on the mask's top bit; lower bits dropped.
uint32_t FitIntoMask(uint32_t value, uint32_t mask)
{
    // The bit-scan builtins below are undefined for 0, and a missing channel contributes nothing
    // anyway.
    if (mask == 0)
        return 0;
    const int low = __builtin_ctz(mask), high = 31 - __builtin_clz(mask);
    const int bits = high - low + 1;
    // Narrow channels lose low bits: for mask 0x07E0, 6 bits wide starting at bit 5, 255 >> 2 is
    // 63 and the result is 0x07E0. Channels of 8 bits or more are only shifted into place.
    const uint32_t fitted = bits >= 8 ? value << (high - 7) : (value >> (8 - bits)) << low;
    return fitted & mask;
}

template<int B>
void ClearRows(ImageReference& image, uint32_t value, uint32_t writeMask)
{
    for (int32_t y = 0; y < image.height; ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int32_t x = 0; x < image.width; ++x, p += B)
        {
            // Starts at zero because pixels shorter than 4 bytes fill only part of it.
            uint32_t old = 0;
            std::memcpy(&old, p, B);
            // Bits outside the write mask keep their old value, which is how one channel group is
            // cleared without disturbing the other.
            const uint32_t next = (value & writeMask) | (old & ~writeMask);
            std::memcpy(p, &next, B);
        }
    }
}
} // namespace imageblit_detail

void ImageReference::ClearImage(const ColorRGBA32& color, uint32_t channelMask)
{
    using namespace imageblit_detail;
    BuildLuminanceTable();
    if (!IsValidImage())
        return;
    if (IsFloatOrHalf(format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    ChannelMasks masks;
    if (!MasksOf(format, masks))
        return;
    uint32_t value, writeMask = 0;
    if (masks.luminance)
    {
        // Format 1001 has an alpha mask of 0, so asking for alpha alone leaves its pixels as they
        // were.
        value = FitIntoMask(Luminance(color.r, color.g, color.b), masks.r) | FitIntoMask(color.a, masks.a);
        writeMask = ((channelMask & kClearColor) ? masks.r : 0u) | ((channelMask & kClearAlpha) ? masks.a : 0u);
    }
    else
    {
        // In format 7 the colour (255, 128, 0) gives 0xF800 for red and 32 << 5 = 0x0400 for
        // green, together 0xFC00.
        value = FitIntoMask(color.r, masks.r) | FitIntoMask(color.g, masks.g) | FitIntoMask(color.b, masks.b) | FitIntoMask(color.a, masks.a);
        writeMask = ((channelMask & kClearColor) ? (masks.r | masks.g | masks.b) : 0u) | ((channelMask & kClearAlpha) ? masks.a : 0u);
    }
    switch (GetBytesFromTextureFormat(format))
    {
    case 1: ClearRows<1>(*this, value, writeMask); break;
    case 2: ClearRows<2>(*this, value, writeMask); break;
    case 3: ClearRows<3>(*this, value, writeMask); break;
    case 4: ClearRows<4>(*this, value, writeMask); break;
    default: break;
    }
}
