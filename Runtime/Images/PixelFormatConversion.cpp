/*
 * Converts single pixels, pixel rows and whole images between texture formats through one of two
 * intermediate colours: ColorRGBA32 with a byte per channel, or the float ColorRGBA. Packing
 * switches on the format for each pixel, while unpacking is a template instance per format that
 * VisitUnpackedFormat picks once per call. ConvertImagePixels joins the two sides, unpacking a row
 * into a temporary buffer and packing it from there. The sets differ: 1000 and 1002 can be packed
 * but not unpacked, and 6 and 22 are packed only from the float colour. A pixel call with a format
 * outside its set logs an error and leaves its output alone.
 */
#include "Runtime/Images/PixelFormatConversion.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/PixelBytes.h"
#include "Runtime/Math/Half.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// The formats with an unpacker.
#define ORVEX_UNPACKED_FORMATS(X) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) X(22) X(23)

namespace pixelformatconversion_detail
{
const char* const kPackError = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kUnpackError =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";

// Clamp to 0..1 (NaN gives 0), scale to n bits, round half up.
inline uint32_t ToBits(float v, uint32_t maxValue)
{
    // The test is !(v > 0) rather than v <= 0 because a comparison with NaN is false, which sends
    // NaN to the zero branch before the integer cast.
    const float c = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v);
    // With maxValue 255, 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which the cast cuts to
    // 255, so the result never exceeds maxValue.
    return static_cast<uint32_t>(c * static_cast<float>(maxValue) + 0.5f);
}

using pixelbytes::Load16;
using pixelbytes::Store16;
// The index counts floats, not bytes. The copy through memcpy lets p have any alignment.
inline float LoadFloat(const uint8_t* p, int i)
{
    float f;
    std::memcpy(&f, p + 4 * i, 4);
    return f;
}
inline void StoreFloat(uint8_t* p, int i, float f) { std::memcpy(p + 4 * i, &f, 4); }
inline float LoadHalf(const uint8_t* p, int i) { return HalfToFloat(Load16(p + 2 * i)); }
// Bits that a half cannot hold are dropped, not rounded: 1 + 1.5/1024 is stored as 1 + 1/1024.
inline void StoreHalf(uint8_t* p, int i, float f) { Store16(p + 2 * i, FloatToHalfTruncate(f)); }

// Calls visit.operator()<F>() for a format with an unpacker; false for any other.
template <class Visit>
bool VisitUnpackedFormat(TextureFormat format, Visit&& visit)
{
    // The cases are generated from the format list, so CanUnpackPixel and the unpack calls accept
    // exactly the same set. A number added to the list fails the static_assert in UnpackColorOf
    // until it gets a branch there.
    switch (format)
    {
#define ORVEX_UNPACK_CASE(F) \
    case F: visit.template operator()<F>(); return true;
        ORVEX_UNPACKED_FORMATS(ORVEX_UNPACK_CASE)
#undef ORVEX_UNPACK_CASE
    default: return false;
    }
}
} // namespace pixelformatconversion_detail

// Values outside 0..1 are lost here: 4.0 and 1.0 both become 255.
ColorRGBA32 ConvertColorToRGBA32(const ColorRGBA& c)
{
    using namespace pixelformatconversion_detail;
    return ColorRGBA32(static_cast<uint8_t>(ToBits(c.r, 255)), static_cast<uint8_t>(ToBits(c.g, 255)), static_cast<uint8_t>(ToBits(c.b, 255)),
                       static_cast<uint8_t>(ToBits(c.a, 255)));
}

// Packs three 9-bit mantissas, red lowest, under one 5-bit exponent in the top bits. The largest
// channel sets the exponent, so much darker channels lose precision. For (1, 0.5, 0.25) the
// exponent is 0 and the step 1/256, which gives mantissas 256, 128 and 64 and a stored exponent of
// 16.
uint32_t PackRGB9e5(float r, float g, float b)
{
    // 511 x 2^7, the largest value the word holds; NaN, zero and negatives give 0.
    auto clampChannel = [](float v) { return v > 0.0f ? std::min(v, 65408.0f) : 0.0f; };
    const float rc = clampChannel(r), gc = clampChannel(g), bc = clampChannel(b);
    const float maxc = std::max({ rc, gc, bc });
    uint32_t bits;
    std::memcpy(&bits, &maxc, 4);
    // Reading the float's own exponent field gives the exact power of two at or below maxc, with
    // no logarithm to round wrongly. The lower bound of -16 keeps the stored exponent at 0 or
    // more; an all-zero colour has field 0, is raised from -127 to -16 and packs to 0.
    const int exponent = std::max(static_cast<int>((bits >> 23) & 0xFF) - 127, -16);
    // The step is the value of one mantissa unit. Above the lower exponent bound it puts maxc /
    // step in 256..512, using all nine bits.
    float step = std::ldexp(1.0f, exponent - 8);
    uint32_t stored = static_cast<uint32_t>(exponent + 16);
    // Rounding can carry the largest mantissa to 512, which needs a tenth bit and would spill into
    // the next field. For 1.9999 the quotient is about 511.97, so the step doubles to 1/128, the
    // mantissa becomes 256 and the stored exponent 17. The clamp to 65408 gives exactly 511 at
    // stored exponent 31, so the increment cannot overflow five bits.
    if (std::floor(maxc / step + 0.5f) == 512.0f)
    {
        step *= 2.0f;
        ++stored;
    }
    const uint32_t rs = static_cast<uint32_t>(std::floor(rc / step + 0.5f));
    const uint32_t gs = static_cast<uint32_t>(std::floor(gc / step + 0.5f));
    const uint32_t bs = static_cast<uint32_t>(std::floor(bc / step + 0.5f));
    return rs | (gs << 9) | (bs << 18) | (stored << 27);
}

void UnpackRGB9e5(uint32_t packed, float& r, float& g, float& b)
{
    const int exponent = static_cast<int>(packed >> 27);
    // 24 is the bias of 16 plus the 8 from the packer's step. The mantissas have no implied
    // leading one: 256 with a stored exponent of 16 is 256 / 256 = 1.
    const float scale = std::ldexp(1.0f, exponent - 24);
    r = static_cast<float>(packed & 511u) * scale;
    g = static_cast<float>((packed >> 9) & 511u) * scale;
    b = static_cast<float>((packed >> 18) & 511u) * scale;
}

// Must list the same formats as the switch in PackPixelFromRGBA32; ConvertImagePixels relies on it
// to avoid an error for each pixel.
bool CanPackPixelFromRGBA32(TextureFormat format)
{
    switch (format)
    {
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20:
    case 23: case 1000: case 1002: return true;
    default: return false;
    }
}

bool CanPackPixelFromColor(TextureFormat format)
{
    return CanPackPixelFromRGBA32(format) || format == 6 || format == 22;
}

bool CanUnpackPixel(TextureFormat format)
{
    // The visitor does nothing; only the lookup's return value is wanted.
    return pixelformatconversion_detail::VisitUnpackedFormat(format, []<TextureFormat>() {});
}

void PackPixelFromRGBA32(uint8_t* d, const ColorRGBA32& c, TextureFormat format)
{
    using namespace pixelformatconversion_detail;
    switch (format)
    {
    case 1: d[0] = c.a; break;
    // Shifts keep the high bits and drop the rest, so a byte of 15 becomes 0 here, while the float
    // route rounds 15/255 to 1. Bytes that came from a 4-bit channel survive exactly, since (n *
    // 17) >> 4 is n for 0..15.
    case 2: Store16(d, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)); break;
    case 3: d[0] = c.r, d[1] = c.g, d[2] = c.b; break;
    case 4: d[0] = c.r, d[1] = c.g, d[2] = c.b, d[3] = c.a; break;
    case 5: d[0] = c.a, d[1] = c.r, d[2] = c.g, d[3] = c.b; break;
    case 7: Store16(d, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); break;
    case 8: d[0] = c.b, d[1] = c.g, d[2] = c.r; break;
    case 13: Store16(d, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4)); break;
    case 14: d[0] = c.b, d[1] = c.g, d[2] = c.r, d[3] = c.a; break;
    case 15: StoreHalf(d, 0, c.r / 255.0f); break;
    case 16: StoreHalf(d, 0, c.r / 255.0f), StoreHalf(d, 1, c.g / 255.0f); break;
    case 17:
        StoreHalf(d, 0, c.r / 255.0f), StoreHalf(d, 1, c.g / 255.0f), StoreHalf(d, 2, c.b / 255.0f), StoreHalf(d, 3, c.a / 255.0f);
        break;
    case 18: StoreFloat(d, 0, c.r / 255.0f); break;
    case 19: StoreFloat(d, 0, c.r / 255.0f), StoreFloat(d, 1, c.g / 255.0f); break;
    case 20:
        StoreFloat(d, 0, c.r / 255.0f), StoreFloat(d, 1, c.g / 255.0f), StoreFloat(d, 2, c.b / 255.0f), StoreFloat(d, 3, c.a / 255.0f);
        break;
    case 23: StoreFloat(d, 0, c.r / 255.0f), StoreFloat(d, 1, c.g / 255.0f), StoreFloat(d, 2, c.b / 255.0f); break;
    case 1000: d[0] = c.a, d[1] = c.b, d[2] = c.g, d[3] = c.r; break;
    // The single alpha bit is set from 128 up, which agrees with the rounding of the float route:
    // 127/255 gives 0 and 128/255 gives 1.
    case 1002: Store16(d, ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3) | (c.a >= 128 ? 0x8000u : 0u)); break;
    default: ErrorString(kPackError); break;
    }
}

void PackPixelFromColor(uint8_t* d, const ColorRGBA& c, TextureFormat format)
{
    using namespace pixelformatconversion_detail;
    switch (format)
    {
    case 1: d[0] = static_cast<uint8_t>(ToBits(c.a, 255)); break;
    // Each channel is rounded straight from float to its final width. Going through bytes would
    // lose more: 0.06 gives 1 here, but as a byte it is 15, which shifts down to 0.
    case 2: Store16(d, (ToBits(c.a, 15) << 12) | (ToBits(c.r, 15) << 8) | (ToBits(c.g, 15) << 4) | ToBits(c.b, 15)); break;
    case 13: Store16(d, (ToBits(c.r, 15) << 12) | (ToBits(c.g, 15) << 8) | (ToBits(c.b, 15) << 4) | ToBits(c.a, 15)); break;
    // These formats store whole bytes, so the conversion to bytes is the only loss and the second
    // call merely orders the channels.
    case 3: case 4: case 5: case 8: case 14: case 1000: PackPixelFromRGBA32(d, ConvertColorToRGBA32(c), format); break;
    case 7: Store16(d, (ToBits(c.r, 31) << 11) | (ToBits(c.g, 63) << 5) | ToBits(c.b, 31)); break;
    case 1002: Store16(d, (ToBits(c.r, 31) << 10) | (ToBits(c.g, 31) << 5) | ToBits(c.b, 31) | (ToBits(c.a, 1) << 15)); break;
    // Float formats skip ToBits, so negative values and values above 1 are stored as they are.
    // This one puts alpha first.
    case 6: StoreFloat(d, 0, c.a), StoreFloat(d, 1, c.r), StoreFloat(d, 2, c.g), StoreFloat(d, 3, c.b); break;
    case 15: StoreHalf(d, 0, c.r); break;
    case 16: StoreHalf(d, 0, c.r), StoreHalf(d, 1, c.g); break;
    case 17: StoreHalf(d, 0, c.r), StoreHalf(d, 1, c.g), StoreHalf(d, 2, c.b), StoreHalf(d, 3, c.a); break;
    case 18: StoreFloat(d, 0, c.r); break;
    case 19: StoreFloat(d, 0, c.r), StoreFloat(d, 1, c.g); break;
    case 20: StoreFloat(d, 0, c.r), StoreFloat(d, 1, c.g), StoreFloat(d, 2, c.b), StoreFloat(d, 3, c.a); break;
    case 23: StoreFloat(d, 0, c.r), StoreFloat(d, 1, c.g), StoreFloat(d, 2, c.b); break;
    case 22:
    {
        const uint32_t v = PackRGB9e5(c.r, c.g, c.b);
        std::memcpy(d, &v, 4);
        break;
    }
    default: ErrorString(kPackError); break;
    }
}

namespace pixelformatconversion_detail
{
// The unpackers, one instance per format, so that the single-pixel calls and the row loops share
// one definition and a row pays for its format's dispatch once.

template <TextureFormat F>
ColorRGBA UnpackColorOf(const uint8_t* s);

// The byte and float unpackers call each other, hence the declaration above. The calls end because
// the formats each one hands over are handled directly by the other.
template <TextureFormat F>
inline ColorRGBA32 UnpackRGBA32Of(const uint8_t* s)
{
    // Channels a format lacks read as full: colour is white here, and alpha is 255 for the formats
    // without it.
    if constexpr (F == 1)
        return ColorRGBA32(255, 255, 255, s[0]);
    else if constexpr (F == 2)
    {
        const uint16_t v = Load16(s);
        // 17 is 255 / 15, so 0..15 spreads evenly over 0..255: 8 becomes 136 and 15 becomes 255.
        return ColorRGBA32(static_cast<uint8_t>(((v >> 8) & 15) * 17), static_cast<uint8_t>(((v >> 4) & 15) * 17), static_cast<uint8_t>((v & 15) * 17),
                           static_cast<uint8_t>(((v >> 12) & 15) * 17));
    }
    else if constexpr (F == 13)
    {
        const uint16_t v = Load16(s);
        return ColorRGBA32(static_cast<uint8_t>(((v >> 12) & 15) * 17), static_cast<uint8_t>(((v >> 8) & 15) * 17),
                           static_cast<uint8_t>(((v >> 4) & 15) * 17), static_cast<uint8_t>((v & 15) * 17));
    }
    else if constexpr (F == 3)
        return ColorRGBA32(s[0], s[1], s[2], 255);
    else if constexpr (F == 4)
        return ColorRGBA32(s[0], s[1], s[2], s[3]);
    else if constexpr (F == 5)
        return ColorRGBA32(s[1], s[2], s[3], s[0]);
    else if constexpr (F == 7)
    {
        const uint16_t v = Load16(s);
        const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // The top bits are repeated in the freed low bits so that full scale stays full: a red of
        // 31 gives 248 | 7 = 255, where the shift alone would stop at 248.
        return ColorRGBA32(static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)), static_cast<uint8_t>((b << 3) | (b >> 2)),
                           255);
    }
    else if constexpr (F == 8)
        return ColorRGBA32(s[2], s[1], s[0], 255);
    else if constexpr (F == 14)
        return ColorRGBA32(s[2], s[1], s[0], s[3]);
    else // half, float and shared-exponent formats go through the float colour
        return ConvertColorToRGBA32(UnpackColorOf<F>(s));
}

template <TextureFormat F>
inline ColorRGBA UnpackColorOf(const uint8_t* s)
{
    if constexpr (F == 1 || F == 3 || F == 4 || F == 5 || F == 8 || F == 14)
    {
        const ColorRGBA32 c = UnpackRGBA32Of<F>(s);
        return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
    else if constexpr (F == 2)
    {
        const uint16_t v = Load16(s);
        return ColorRGBA(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, ((v >> 12) & 15) / 15.0f);
    }
    else if constexpr (F == 13)
    {
        const uint16_t v = Load16(s);
        return ColorRGBA(((v >> 12) & 15) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
    }
    else if constexpr (F == 7)
    {
        const uint16_t v = Load16(s);
        // Divides by each field's own maximum instead of going through the byte form, which is
        // slightly off: 16/31 is about 0.5161, but its byte 132 / 255 is about 0.5176.
        return ColorRGBA(((v >> 11) & 31) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
    }
    else if constexpr (F == 6)
        return ColorRGBA(LoadFloat(s, 1), LoadFloat(s, 2), LoadFloat(s, 3), LoadFloat(s, 0));
    else if constexpr (F == 15)
        return ColorRGBA(LoadHalf(s, 0), 1.0f, 1.0f, 1.0f);
    else if constexpr (F == 16)
        return ColorRGBA(LoadHalf(s, 0), LoadHalf(s, 1), 1.0f, 1.0f);
    else if constexpr (F == 17)
        return ColorRGBA(LoadHalf(s, 0), LoadHalf(s, 1), LoadHalf(s, 2), LoadHalf(s, 3));
    else if constexpr (F == 18)
        return ColorRGBA(LoadFloat(s, 0), 1.0f, 1.0f, 1.0f);
    else if constexpr (F == 19)
        return ColorRGBA(LoadFloat(s, 0), LoadFloat(s, 1), 1.0f, 1.0f);
    else if constexpr (F == 20)
        return ColorRGBA(LoadFloat(s, 0), LoadFloat(s, 1), LoadFloat(s, 2), LoadFloat(s, 3));
    else if constexpr (F == 23)
        return ColorRGBA(LoadFloat(s, 0), LoadFloat(s, 1), LoadFloat(s, 2), 1.0f);
    else
    {
        // The condition depends on F, so it is checked only when this branch is instantiated.
        static_assert(F == 22, "a format without an unpacker");
        uint32_t v;
        std::memcpy(&v, s, 4);
        ColorRGBA c;
        UnpackRGB9e5(v, c.r, c.g, c.b);
        // UnpackRGB9e5 fills only the three colour channels.
        c.a = 1.0f;
        return c;
    }
}

// Unpack is a template argument rather than a runtime pointer, so the compiler can inline it into
// the loop. The source must hold count tightly packed pixels and out must have room for count
// colours; a count of zero or less does nothing.
template <TextureFormat F, class Out, Out (*Unpack)(const uint8_t*)>
void UnpackRow(const uint8_t* s, int32_t count, Out* out)
{
    const size_t bpp = static_cast<size_t>(GetBytesFromTextureFormat(F));
    for (int32_t i = 0; i < count; ++i, s += bpp)
        out[i] = Unpack(s);
}
} // namespace pixelformatconversion_detail

void UnpackPixelToColor(const uint8_t* s, TextureFormat format, ColorRGBA& out)
{
    using namespace pixelformatconversion_detail;
    if (!VisitUnpackedFormat(format, [&]<TextureFormat F>() { out = UnpackColorOf<F>(s); }))
        ErrorString(kUnpackError);
}

void UnpackPixelToRGBA32(const uint8_t* s, TextureFormat format, ColorRGBA32& out)
{
    using namespace pixelformatconversion_detail;
    if (!VisitUnpackedFormat(format, [&]<TextureFormat F>() { out = UnpackRGBA32Of<F>(s); }))
        ErrorString(kUnpackError);
}

void UnpackPixelRowToColor(const uint8_t* source, TextureFormat format, int32_t count, ColorRGBA* out)
{
    using namespace pixelformatconversion_detail;
    if (!VisitUnpackedFormat(format, [&]<TextureFormat F>() { UnpackRow<F, ColorRGBA, &UnpackColorOf<F>>(source, count, out); }))
        ErrorString(kUnpackError);
}

void UnpackPixelRowToRGBA32(const uint8_t* source, TextureFormat format, int32_t count, ColorRGBA32* out)
{
    using namespace pixelformatconversion_detail;
    if (!VisitUnpackedFormat(format, [&]<TextureFormat F>() { UnpackRow<F, ColorRGBA32, &UnpackRGBA32Of<F>>(source, count, out); }))
        ErrorString(kUnpackError);
}

ColorRGBA32 UnpackPixelToRGBA32(const uint8_t* source, TextureFormat format)
{
    // An unsupported format leaves this value in place, so the caller gets transparent black along
    // with the logged error.
    ColorRGBA32 c(0, 0, 0, 0);
    UnpackPixelToRGBA32(source, format, c);
    return c;
}

ColorRGBA UnpackPixelToColor(const uint8_t* source, TextureFormat format)
{
    ColorRGBA c(0, 0, 0, 0);
    UnpackPixelToColor(source, format, c);
    return c;
}

int32_t AddressImageCoordinate(int32_t c, int32_t size, bool clamp)
{
    if (c >= 0 && c < size)
        return c;
    // An empty axis has to leave before the code below, where a size of 0 would give std::clamp a
    // high bound under its low one or divide by zero.
    if (size < 1)
        return 0;
    if (clamp)
        return std::clamp(c, 0, size - 1);
    const int32_t r = c % size;
    // The remainder takes the sign of the dividend, so negatives are shifted up: with size 4, -1
    // gives -1 and then 3, while -4 gives 0 and stays.
    return r < 0 ? r + size : r;
}

// Coordinates outside the image are clamped to the edge or wrapped around, so with a valid image
// the write always lands on a pixel.
void SetImagePixel(ImageReference& image, int32_t x, int32_t y, bool clamp, const ColorRGBA& color)
{
    if (!image.IsValidImage())
        return;
    x = AddressImageCoordinate(x, image.width, clamp);
    y = AddressImageCoordinate(y, image.height, clamp);
    PackPixelFromColor(image.GetRowPtr(y) + static_cast<int64_t>(x) * GetBytesFromTextureFormat(image.format), color, image.format);
}

// Unlike SetImagePixel, x and y are used as given, so the caller must keep them inside the image.
ColorRGBA GetImagePixel(const ImageReference& image, int32_t x, int32_t y)
{
    if (image.pixels == nullptr)
        return ColorRGBA(0, 0, 0, 0);
    return UnpackPixelToColor(image.GetRowPtr(y) + static_cast<int64_t>(x) * GetBytesFromTextureFormat(image.format), image.format);
}

#undef ORVEX_UNPACKED_FORMATS

// Copies without scaling: pixel (x, y) goes to (x, y) over the area both images share, and the
// rest of a larger destination keeps its contents.
bool ConvertImagePixels(const ImageReference& source, ImageReference& destination)
{
    // One HDR side is enough to choose floats, since the byte route would clip and quantise values
    // before they were packed.
    const bool floatPath = IsHDRTextureFormat(source.format) || IsHDRTextureFormat(destination.format);
    // Every check comes before the first write, so a false result means the destination is
    // unchanged.
    if (!source.IsValidImage() || !destination.IsValidImage() || !CanUnpackPixel(source.format) ||
        !(floatPath ? CanPackPixelFromColor(destination.format) : CanPackPixelFromRGBA32(destination.format)))
        return false;
    const int32_t w = std::min(source.width, destination.width), h = std::min(source.height, destination.height);
    const int32_t bpp = GetBytesFromTextureFormat(destination.format);
    // Only the buffer of the chosen route gets a size; the other stays empty. It holds one row and
    // is reused for each.
    std::vector<ColorRGBA> colours(floatPath ? static_cast<size_t>(w) : 0);
    std::vector<ColorRGBA32> bytes(floatPath ? 0 : static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y)
    {
        uint8_t* row = destination.GetRowPtr(y);
        if (floatPath)
        {
            UnpackPixelRowToColor(source.GetRowPtr(y), source.format, w, colours.data());
            for (int32_t x = 0; x < w; ++x)
                PackPixelFromColor(row + x * bpp, colours[static_cast<size_t>(x)], destination.format);
        }
        else
        {
            UnpackPixelRowToRGBA32(source.GetRowPtr(y), source.format, w, bytes.data());
            for (int32_t x = 0; x < w; ++x)
                PackPixelFromRGBA32(row + x * bpp, bytes[static_cast<size_t>(x)], destination.format);
        }
    }
    return true;
}
