#include "Runtime/Images/Image.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Memory/MemoryManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace image_detail
{
// The formats ImageReference converts through 8-bit colours; the rest (HDR) go through floats.
bool NeedsFloatPath(TextureFormat a, TextureFormat b) { return IsHDRTextureFormat(a) || IsHDRTextureFormat(b); }

// The blit kernels also read the two image-only layouts, which have no unpacker of their own.
ColorRGBA32 ReadColor32(const uint8_t* p, TextureFormat format)
{
    if (format == kTexFormatABGR32)
        return ColorRGBA32(p[3], p[2], p[1], p[0]);
    if (format == kTexFormatARGB1555)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        auto widen = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
        return ColorRGBA32(widen((v >> 10) & 31), widen((v >> 5) & 31), widen(v & 31), (v & 0x8000) ? 255 : 0);
    }
    return UnpackPixelToRGBA32(p, format);
}

ColorRGBA ReadColor(const uint8_t* p, TextureFormat format)
{
    if (format == kTexFormatABGR32 || format == kTexFormatARGB1555)
    {
        const ColorRGBA32 c = ReadColor32(p, format);
        return ColorRGBA(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
    return UnpackPixelToColor(p, format);
}

bool CanRead(TextureFormat f) { return CanUnpackPixel(f) || f == kTexFormatABGR32 || f == kTexFormatARGB1555; }

// Logs the converter's message once for a pair the kernels cannot convert.
bool CheckConvertible(TextureFormat from, TextureFormat to, bool floatPath)
{
    const bool packs = floatPath ? CanPackPixelFromColor(to) : CanPackPixelFromRGBA32(to);
    if ((from == to && !floatPath) || (CanRead(from) && packs))
        return true;
    uint8_t scratch[16] = {};
    if (!CanRead(from))
        UnpackPixelToColor(scratch, from);
    else
        PackPixelFromColor(scratch, ColorRGBA(0, 0, 0, 0), to);
    return false;
}

bool BothHavePixels(const ImageReference& a, const ImageReference& b) { return a.IsValidImage() && b.IsValidImage(); }

// One source row position per destination column for bilinear scaling.
struct BilinearTap
{
    int32_t i0, i1;
    float t;
};

std::vector<BilinearTap> BilinearTaps(int32_t source, int32_t destination)
{
    std::vector<BilinearTap> taps(static_cast<size_t>(destination));
    double step, start;
    if (destination < source)
    {
        // Shrinking: samples centred on each destination pixel's footprint, so 2:1 averages pairs.
        step = static_cast<double>(source) / destination;
        start = step * 0.5 - 0.5;
    }
    else
    {
        step = destination > 1 ? static_cast<double>(source - 1) / (destination - 1) : 0.0;
        start = 0.0;
    }
    for (int32_t i = 0; i < destination; ++i)
    {
        const double f = std::clamp(start + step * i, 0.0, static_cast<double>(source - 1));
        const int32_t i0 = static_cast<int32_t>(std::floor(f));
        taps[static_cast<size_t>(i)] = { i0, std::min(i0 + 1, source - 1), static_cast<float>(f - i0) };
    }
    return taps;
}

std::vector<int32_t> NearestTaps(int32_t source, int32_t destination)
{
    std::vector<int32_t> taps(static_cast<size_t>(destination));
    const uint64_t step = (static_cast<uint64_t>(source) << 16) / static_cast<uint64_t>(destination);
    uint64_t position = step / 2;
    for (int32_t i = 0; i < destination; ++i, position += step)
        taps[static_cast<size_t>(i)] = std::min(static_cast<int32_t>(position >> 16), source - 1);
    return taps;
}

// Formats whose every byte is one 8-bit channel.
bool HasByteChannels(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8: case kTexFormatRGB24: case kTexFormatRGBA32: case kTexFormatARGB32: case kTexFormatBGR24: case kTexFormatBGRA32:
    case kTexFormatABGR32: return true;
    default: return false;
    }
}

// One destination row of a bilinear halving of B-byte pixels: both axes 2:1 (s1 the second source
// row), or only x (s1 null).
template <int B>
void HalveRow(const uint8_t* s0, const uint8_t* s1, uint8_t* d, int32_t width)
{
    if (s1 != nullptr)
        for (int32_t p = 0; p < width; ++p, s0 += 2 * B, s1 += 2 * B, d += B)
            for (int c = 0; c < B; ++c)
                d[c] = static_cast<uint8_t>((s0[c] + s0[B + c] + s1[c] + s1[B + c] + 2u) >> 2);
    else
        for (int32_t p = 0; p < width; ++p, s0 += 2 * B, d += B)
            for (int c = 0; c < B; ++c)
                d[c] = static_cast<uint8_t>((s0[c] + s0[B + c] + 1u) >> 1);
}

// Bilinear halving between images of one byte-channel format, the step of every power-of-two mip
// chain: each axis is either 2:1 (the taps sit halfway between two pixels, weights one half) or
// 1:1 (weight 0), so the result is the rounded average of 4, 2 or 1 bytes. The float path would
// reach the same average but for its rounding, which misses the exact half in about 0.2% of
// byte combinations. False when the images are not such a step.
bool HalveByteImage(const ImageReference& source, ImageReference& destination)
{
    if (source.format != destination.format || !HasByteChannels(source.format))
        return false;
    const bool halveX = source.width == 2 * destination.width, halveY = source.height == 2 * destination.height;
    if ((!halveX && source.width != destination.width) || (!halveY && source.height != destination.height))
        return false;
    const int32_t bpp = GetBytesFromTextureFormat(source.format);
    const size_t rowBytes = static_cast<size_t>(destination.width) * static_cast<size_t>(bpp);
    for (int32_t y = 0; y < destination.height; ++y)
    {
        const uint8_t* s0 = source.GetRowPtr(halveY ? 2 * y : y);
        const uint8_t* s1 = halveY ? source.GetRowPtr(2 * y + 1) : nullptr;
        uint8_t* d = destination.GetRowPtr(y);
        if (!halveX)
        {
            if (s1 == nullptr)
                std::memmove(d, s0, rowBytes);
            else
                for (size_t i = 0; i < rowBytes; ++i)
                    d[i] = static_cast<uint8_t>((s0[i] + s1[i] + 1u) >> 1);
            continue;
        }
        switch (bpp)
        {
        case 1: HalveRow<1>(s0, s1, d, destination.width); break;
        case 3: HalveRow<3>(s0, s1, d, destination.width); break;
        default: HalveRow<4>(s0, s1, d, destination.width); break;
        }
    }
    return true;
}

inline ColorRGBA Lerp(const ColorRGBA& a, const ColorRGBA& b, float t)
{
    return ColorRGBA(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Copies pixel s (source format) into pixel d (destination format).
inline void ConvertPixel(const uint8_t* s, TextureFormat from, uint8_t* d, TextureFormat to, bool floatPath)
{
    if (floatPath)
        PackPixelFromColor(d, ReadColor(s, from), to);
    else
        PackPixelFromRGBA32(d, ReadColor32(s, from), to);
}
} // namespace image_detail

// --- ImageReference ------------------------------------------------------------------------------

ImageReference::ImageReference(int32_t inWidth, int32_t inHeight, int32_t inRowBytes, TextureFormat inFormat, void* inPixels)
    : format(inFormat), width(inWidth), height(inHeight), rowBytes(inRowBytes), pixels(static_cast<uint8_t*>(inPixels))
{
    if (!IsPlainImageFormat(format) || width <= 0 || height <= 0)
        pixels = nullptr;
}

bool ImageReference::IsValidImage() const
{
    return pixels != nullptr && width > 0 && height > 0 && IsPlainImageFormat(format);
}

ImageReference ImageReference::ClipImage(int32_t x, int32_t y, int32_t clipWidth, int32_t clipHeight) const
{
    if (pixels == nullptr)
        return ImageReference(0, 0, 0, format, nullptr);
    const int32_t x0 = std::clamp(x, 0, width), y0 = std::clamp(y, 0, height);
    // 64-bit sums: a huge requested size must not wrap around.
    int64_t w = std::min<int64_t>(static_cast<int64_t>(x0) + clipWidth, width) - x0;
    int64_t h = std::min<int64_t>(static_cast<int64_t>(y0) + clipHeight, height) - y0;
    if (w < 1)
        w = 0;
    if (h < 1)
        h = 0;
    uint8_t* p = pixels + static_cast<int64_t>(x0) * GetBytesFromTextureFormat(format) + static_cast<int64_t>(y0) * rowBytes;
    return ImageReference(static_cast<int32_t>(w), static_cast<int32_t>(h), rowBytes, format, p);
}

void ImageReference::FlipImageY()
{
    if (!IsValidImage())
        return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(GetBytesFromTextureFormat(format));
    std::vector<uint8_t> row(bytes);
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        std::memcpy(row.data(), GetRowPtr(top), bytes);
        std::memcpy(GetRowPtr(top), GetRowPtr(bottom), bytes);
        std::memcpy(GetRowPtr(bottom), row.data(), bytes);
    }
}

void ImageReference::ClearImage(const ColorRGBA32& color, uint32_t channelMask)
{
    using namespace image_detail;
    if (!IsValidImage())
        return;
    if (IsHDRTextureFormat(format))
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    if (!CanRead(format) || !CanPackPixelFromRGBA32(format))
    {
        CheckConvertible(format, format, true);
        return;
    }
    const int32_t bpp = GetBytesFromTextureFormat(format);
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = GetRowPtr(y);
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* p = row + static_cast<int64_t>(x) * bpp;
            ColorRGBA32 c = (channelMask & kClearAll) == kClearAll ? color : ReadColor32(p, format);
            if (channelMask & kClearRed)
                c.r = color.r;
            if (channelMask & kClearGreen)
                c.g = color.g;
            if (channelMask & kClearBlue)
                c.b = color.b;
            if (channelMask & kClearAlpha)
                c.a = color.a;
            PackPixelFromRGBA32(p, c, format);
        }
    }
}

ImageReference FlippedView(const ImageReference& image)
{
    if (!image.IsValidImage())
        return image;
    ImageReference view = image;
    view.pixels = image.GetRowPtr(image.height - 1);
    view.rowBytes = -image.rowBytes;
    return view;
}

void ImageReference::BlitImage(int32_t x, int32_t y, const ImageReference& source, BlitMode mode, bool flip)
{
    if (!image_detail::BothHavePixels(*this, source))
        return;
    const ImageReference from = flip ? FlippedView(source) : source;
    if (x != 0 || y != 0)
    {
        ImageReference target = ClipImage(x, y, source.width, source.height);
        BlitCopy(from, target);
        return;
    }
    switch (mode)
    {
    case kBlitCopy: BlitCopy(from, *this); return;
    case kBlitNearest: BlitNearest(from, *this); return;
    case kBlitBilinear: BlitBilinear(from, *this); return;
    case kBlitHighQuality: break;
    default: return;
    }

    const TextureFormat work = ChooseResampleWorkingFormat(source.format, format);
    if (work == 0)
        return;
    if (source.width == width && source.height == height)
        BlitCopy(source, *this);
    else if (work != source.format && work != format)
    {
        Image converted(source.width, source.height, work);
        Image resampled(width, height, work);
        BlitCopy(source, converted);
        ResampleImage(converted, resampled);
        BlitCopy(resampled, *this);
    }
    else if (work == source.format && work != format)
    {
        Image resampled(width, height, work);
        ResampleImage(source, resampled);
        BlitCopy(resampled, *this);
    }
    else if (work != source.format)
    {
        Image converted(source.width, source.height, work);
        BlitCopy(source, converted);
        ResampleImage(converted, *this);
    }
    else
        ResampleImage(source, *this);
    if (flip)
        FlipImageY();
}

// --- Image ---------------------------------------------------------------------------------------

int32_t Image::RowBytesOf(int32_t w, TextureFormat f)
{
    const int64_t bytes = static_cast<int64_t>(w) * GetBytesFromTextureFormat(f);
    return bytes > INT32_MAX || bytes < INT32_MIN ? 0 : static_cast<int32_t>(bytes);
}

uint8_t* Image::AllocateBuffer(int32_t w, int32_t h, TextureFormat f)
{
    if (!IsPlainImageFormat(f) || w < 1 || h < 1)
        return nullptr;
    // Row bytes are 32-bit: a row that does not fit gets no buffer rather than a wrapped size.
    if (static_cast<int64_t>(w) * GetBytesFromTextureFormat(f) > INT32_MAX)
        return nullptr;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(GetBytesFromTextureFormat(f)) * static_cast<size_t>(h);
    uint8_t* buffer = static_cast<uint8_t*>(AllocateMemory(bytes + 16, 16, kMemDefault, 0, __FILE__, __LINE__));
    // The 16 bytes past the pixels are zero so that vector kernels may read a little beyond the end.
    std::memset(buffer + bytes, 0, 16);
    return buffer;
}

void Image::FreeBuffer()
{
    if (pixels != nullptr)
        FreeMemory(pixels, kMemDefault);
    pixels = nullptr;
}

Image::Image(int32_t inWidth, int32_t inHeight, TextureFormat inFormat)
{
    format = inFormat;
    width = inWidth;
    height = inHeight;
    rowBytes = RowBytesOf(inWidth, inFormat);
    pixels = AllocateBuffer(inWidth, inHeight, inFormat);
}

Image::~Image() { FreeBuffer(); }

void Image::SetImage(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, bool shrinkAllowed)
{
    const int64_t oldSize = static_cast<int64_t>(height) * rowBytes + GetBytesFromTextureFormat(format);
    format = newFormat;
    width = newWidth;
    height = newHeight;
    rowBytes = RowBytesOf(newWidth, newFormat);
    const int64_t newSize = static_cast<int64_t>(height) * rowBytes + GetBytesFromTextureFormat(format);
    const bool describable = IsPlainImageFormat(newFormat) && newWidth > 0 && newHeight > 0;
    // The old buffer is kept only when there is one and the new description may carry pixels:
    // keeping "nothing" for a plain image would leave it without the pixels it reports.
    const bool keep = pixels != nullptr && describable && ((!shrinkAllowed && oldSize >= newSize) || (shrinkAllowed && oldSize == newSize));
    if (keep)
        return;
    FreeBuffer();
    pixels = AllocateBuffer(newWidth, newHeight, newFormat);
}

void Image::SetImage(const ImageReference& source, bool shrinkAllowed)
{
    if (&source == static_cast<const ImageReference*>(this))
        return;
    // A view into this image's own pixels (a clip of it, say) would be read after a
    // reallocation freed them: build the new buffer first instead.
    if (pixels != nullptr && source.pixels != nullptr && source.pixels >= pixels &&
        source.pixels < pixels + static_cast<size_t>(height) * static_cast<size_t>(rowBytes) + 16)
    {
        ReformatImage(source, source.width, source.height, source.format, kBlitCopy);
        return;
    }
    SetImage(source.width, source.height, source.format, shrinkAllowed);
    if (IsValidImage() && source.IsValidImage())
        BlitImage(source, kBlitCopy);
}

void Image::ReformatImage(const ImageReference& source, int32_t newWidth, int32_t newHeight, TextureFormat newFormat, BlitMode mode)
{
    uint8_t* buffer = AllocateBuffer(newWidth, newHeight, newFormat);
    const int32_t newRowBytes = RowBytesOf(newWidth, newFormat);
    if (buffer != nullptr)
    {
        ImageReference target(newWidth, newHeight, newRowBytes, newFormat, buffer);
        target.BlitImage(0, 0, source, mode, false);
    }
    // Freed last, so the source may be this image.
    FreeBuffer();
    format = newFormat;
    width = newWidth;
    height = newHeight;
    rowBytes = newRowBytes;
    pixels = buffer;
}

void Image::ReformatImage(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, BlitMode mode)
{
    if (newWidth == width && newHeight == height && newFormat == format)
        return;
    ReformatImage(*this, newWidth, newHeight, newFormat, mode);
}

// --- Free functions ------------------------------------------------------------------------------

void FlipImageVertically(ImageReference& image) { image.FlipImageY(); }

void PadImageBorder(ImageReference& image, int32_t usedWidth, int32_t usedHeight)
{
    if (!image.IsValidImage() || usedWidth < 1 || usedHeight < 1)
        return;
    usedWidth = std::min(usedWidth, image.width);
    usedHeight = std::min(usedHeight, image.height);
    const int32_t bpp = GetBytesFromTextureFormat(image.format);
    for (int32_t y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* edge = row + static_cast<int64_t>(usedWidth - 1) * bpp;
        for (int32_t x = usedWidth; x < image.width; ++x)
            std::memcpy(row + static_cast<int64_t>(x) * bpp, edge, static_cast<size_t>(bpp));
    }
    const uint8_t* last = image.GetRowPtr(usedHeight - 1);
    const size_t rowBytes = static_cast<size_t>(image.width) * static_cast<size_t>(bpp);
    for (int32_t y = usedHeight; y < image.height; ++y)
        std::memcpy(image.GetRowPtr(y), last, rowBytes);
}

void BlitCopy(const ImageReference& source, ImageReference& destination)
{
    using namespace image_detail;
    if (!BothHavePixels(source, destination) ||
        !CheckConvertible(source.format, destination.format, NeedsFloatPath(source.format, destination.format)))
        return;
    const int32_t w = std::min(source.width, destination.width), h = std::min(source.height, destination.height);
    const int32_t sb = GetBytesFromTextureFormat(source.format), db = GetBytesFromTextureFormat(destination.format);
    const bool floatPath = NeedsFloatPath(source.format, destination.format);
    for (int32_t y = 0; y < h; ++y)
    {
        const uint8_t* s = source.GetRowPtr(y);
        uint8_t* d = destination.GetRowPtr(y);
        if (source.format == destination.format)
        {
            std::memmove(d, s, static_cast<size_t>(w) * static_cast<size_t>(sb));
            continue;
        }
        for (int32_t x = 0; x < w; ++x)
            ConvertPixel(s + static_cast<int64_t>(x) * sb, source.format, d + static_cast<int64_t>(x) * db, destination.format, floatPath);
    }
}

void BlitNearest(const ImageReference& source, ImageReference& destination)
{
    using namespace image_detail;
    if (!BothHavePixels(source, destination) ||
        !CheckConvertible(source.format, destination.format, NeedsFloatPath(source.format, destination.format)))
        return;
    const std::vector<int32_t> xs = NearestTaps(source.width, destination.width), ys = NearestTaps(source.height, destination.height);
    const int32_t sb = GetBytesFromTextureFormat(source.format), db = GetBytesFromTextureFormat(destination.format);
    const bool same = source.format == destination.format, floatPath = NeedsFloatPath(source.format, destination.format);
    for (int32_t y = 0; y < destination.height; ++y)
    {
        const uint8_t* s = source.GetRowPtr(ys[static_cast<size_t>(y)]);
        uint8_t* d = destination.GetRowPtr(y);
        for (int32_t x = 0; x < destination.width; ++x)
        {
            const uint8_t* sp = s + static_cast<int64_t>(xs[static_cast<size_t>(x)]) * sb;
            uint8_t* dp = d + static_cast<int64_t>(x) * db;
            if (same)
                std::memcpy(dp, sp, static_cast<size_t>(sb));
            else
                ConvertPixel(sp, source.format, dp, destination.format, floatPath);
        }
    }
}

void BlitBilinear(const ImageReference& source, ImageReference& destination)
{
    using namespace image_detail;
    if (!BothHavePixels(source, destination) || !CheckConvertible(source.format, destination.format, true))
        return;
    if (HalveByteImage(source, destination))
        return;
    const std::vector<BilinearTap> xs = BilinearTaps(source.width, destination.width), ys = BilinearTaps(source.height, destination.height);
    const int32_t sb = GetBytesFromTextureFormat(source.format), db = GetBytesFromTextureFormat(destination.format);
    std::vector<ColorRGBA> row0(static_cast<size_t>(destination.width)), row1(static_cast<size_t>(destination.width));
    auto filterRow = [&](int32_t sy, std::vector<ColorRGBA>& out) {
        const uint8_t* s = source.GetRowPtr(sy);
        for (int32_t x = 0; x < destination.width; ++x)
        {
            const BilinearTap& t = xs[static_cast<size_t>(x)];
            out[static_cast<size_t>(x)] = Lerp(ReadColor(s + static_cast<int64_t>(t.i0) * sb, source.format),
                                               ReadColor(s + static_cast<int64_t>(t.i1) * sb, source.format), t.t);
        }
    };
    for (int32_t y = 0; y < destination.height; ++y)
    {
        const BilinearTap& t = ys[static_cast<size_t>(y)];
        filterRow(t.i0, row0);
        filterRow(t.i1, row1);
        uint8_t* d = destination.GetRowPtr(y);
        for (int32_t x = 0; x < destination.width; ++x)
            PackPixelFromColor(d + static_cast<int64_t>(x) * db, Lerp(row0[static_cast<size_t>(x)], row1[static_cast<size_t>(x)], t.t),
                               destination.format);
    }
}

TextureFormat ChooseResampleWorkingFormat(TextureFormat source, TextureFormat destination)
{
    static const TextureFormat kCandidates[] = { 1, 3, 8, 4, 14, 5, 23, 6, 20 };
    const bool destinationAllowed = !HasAlphaTextureFormat(source) || HasAlphaTextureFormat(destination);
    for (TextureFormat f : kCandidates)
        if (f == source || (f == destination && destinationAllowed))
            return f;
    if (source == kTexFormatARGB4444 || destination == kTexFormatARGB4444)
        return kTexFormatARGB32;
    if (source == kTexFormatRGBA4444 || destination == kTexFormatRGBA4444)
        return kTexFormatRGBA32;
    if (source == kTexFormatRGB565 || destination == kTexFormatRGB565)
        return kTexFormatRGB24;
    return kTexFormatNone;
}
