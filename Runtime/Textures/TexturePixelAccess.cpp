#include "Runtime/Textures/TexturePixelAccess.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Images/TextureDecompression.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Memory/MemoryManager.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace texturepixelaccess_detail
{
const char* const kUnsupportedRead =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kUnsupportedWrite = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kCompressedRead =
    "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";
const char* const kNotPositive = "Width and height must be positive";

// The level as an image view: rows packed, width x bytes per pixel. The view is only read
// through when the caller passed const pixels.
ImageReference LevelView(const uint8_t* data, int32_t width, int32_t height, int32_t format)
{
    // Row bytes are 32-bit: a row that does not fit gives a view without pixels.
    const int64_t rowBytes = int64_t(width) * GetBytesFromTextureFormat(format);
    if (rowBytes > INT32_MAX)
        return ImageReference(0, 0, 0, format, nullptr);
    return ImageReference(width, height, int32_t(rowBytes), format, const_cast<uint8_t*>(data));
}

// The texel column (or row) below a sample position, and the weight of the next one. Scripts pass
// any float: NaN samples texel 0, and positions beyond the int range are held inside it (where
// addressing wraps or clamps them like any other), since converting them is undefined.
int32_t SampleTexel(float position, float& weight)
{
    weight = 0.0f;
    if (!(position == position))
        return 0;
    const float kLimit = 1073741824.0f; // 2^30: the next texel's index still fits
    if (position <= -kLimit)
        return -1073741824;
    if (position >= kLimit)
        return 1073741824;
    const float below = std::floor(position);
    weight = position - below;
    return int32_t(below);
}

// The refusal text of an out-of-bounds rectangle: each applicable test overwrites the last.
bool RectangleOutOfBounds(int32_t width, int32_t height, int32_t x, int32_t y, int32_t w, int32_t h, char* message, size_t size)
{
    const int64_t right = int64_t(x) + w, top = int64_t(y) + h;
    const bool out = x < 0 || y < 0 || right > width || top > height;
    if (!out)
        return false;
    if (x < 0)
        std::snprintf(message, size, "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, size, "Texture rectangle is out of bounds (%d < 0)", y);
    if (right > width)
        std::snprintf(message, size, "Texture rectangle is out of bounds (%d + %d > %d)", x, w, width);
    if (top > height)
        std::snprintf(message, size, "Texture rectangle is out of bounds (%d + %d > %d)", y, h, height);
    return true;
}

// Formats the rectangle reads convert.
bool IsRectangleReadable(int32_t f)
{
    switch (f)
    {
    case 1: case 3: case 4: case 5: case 7: case 14: case 17: case 20: case 22: return true;
    default: return false;
    }
}

// Formats the rectangle write converts.
bool IsRectangleWritable(int32_t f)
{
    switch (f)
    {
    case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: case 22: return true;
    default: return false;
    }
}

// A level the single-pixel reads can serve: pixels, a positive size and an unpacker.
bool IsPixelReadable(const uint8_t* data, int32_t width, int32_t height, int32_t format)
{
    return data != nullptr && width > 0 && height > 0 && !IsCompressedTextureFormat(format) && CanUnpackPixel(format);
}

// Compressed formats read through a decoded window of the blocks a rectangle touches (ETC, ETC2,
// ASTC), and those decoded only as a whole (PVRTC).
bool IsWindowDecodable(int32_t f) { return f == kTexFormatETC_RGB4 || (f >= kTexFormatETC2_RGB && f <= kTexFormatASTC_RGBA_12x12); }
bool IsWholeImageDecodable(int32_t f) { return f >= kTexFormatPVRTC_RGB2 && f <= kTexFormatPVRTC_RGBA4; }

// RGBA32 pixels decoded from a compressed level: the requested pixel (x + i, y + j) is at
// (originX + i, originY + j). The buffer is a temporary allocation, freed with the window.
class DecodedWindow
{
public:
    DecodedWindow() = default;
    DecodedWindow(const DecodedWindow&) = delete;
    DecodedWindow& operator=(const DecodedWindow&) = delete;
    ~DecodedWindow()
    {
        if (m_Pixels != nullptr)
            FreeMemory(m_Pixels, kMemTempAlloc);
    }

    // Decodes the blocks under the rectangle (inside the level, checked by the caller), or the
    // whole level for PVRTC. False when the level cannot be decoded.
    bool Decode(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h);
    const uint8_t* Pixel(int32_t i, int32_t j) const
    {
        return m_Pixels + (static_cast<size_t>(m_OriginY + j) * static_cast<size_t>(m_Width) + static_cast<size_t>(m_OriginX + i)) * 4;
    }

private:
    bool Allocate(int32_t w, int32_t h)
    {
        m_Width = w;
        m_Pixels = static_cast<uint8_t*>(AllocateMemory(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
        return m_Pixels != nullptr;
    }
    uint8_t* m_Pixels = nullptr;
    int32_t m_Width = 0, m_OriginX = 0, m_OriginY = 0;
};

bool DecodedWindow::Decode(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // The level holds exactly its size rule's bytes: every block read below is checked to lie in them.
    const uint64_t levelBytes = CalculateImageSize(width, height, format);
    if (IsWholeImageDecodable(format))
    {
        m_OriginX = x;
        m_OriginY = y;
        return Allocate(width, height) && DecompressNativeTextureFormat(format, width, height, data, width, height, m_Pixels, levelBytes);
    }
    // ASTC blocks are their footprint; the others are 4 x 4.
    const int32_t block = IsASTCTextureFormat(format) ? GetCompressedBlockWidth(format) : GetTextureBlockSize(format);
    const int32_t originX = x / block * block, originY = y / block * block;
    const int32_t windowWidth = (x + w - originX + block - 1) / block * block, windowHeight = (y + h - originY + block - 1) / block * block;
    m_OriginX = x - originX;
    m_OriginY = y - originY;
    if (!Allocate(windowWidth, windowHeight))
        return false;
    for (int32_t row = 0; row < windowHeight; row += block)
    {
        // The block row starts after originY + row rows of blocks, then originX columns of it.
        const uint64_t offset = CalculateImageSize(std::max(width, block), originY + row, format) + CalculateImageSize(originX, block, format);
        if (offset >= levelBytes ||
            !DecompressNativeTextureFormat(format, windowWidth, block, data + offset, windowWidth, block,
                                           m_Pixels + static_cast<size_t>(row) * static_cast<size_t>(windowWidth) * 4, levelBytes - offset))
            return false;
    }
    return true;
}

inline ColorRGBA ToColor(const uint8_t* p) { return ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f); }

// The checks the two rectangle reads share, then the copy: decoded or unpacked row by row.
template <class Colour, class Convert, class UnpackRow>
bool ReadRectangle(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                   Colour* destination, Convert convert, UnpackRow unpackRow)
{
    if (w <= 0 || h <= 0)
    {
        ErrorString(kNotPositive);
        return false;
    }
    char message[256];
    if (RectangleOutOfBounds(width, height, x, y, w, h, message, sizeof(message)))
    {
        ErrorString(message);
        return false;
    }
    if (data == nullptr || (!IsCompressedTextureFormat(format) && !IsRectangleReadable(format)))
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    if (!IsCompressedTextureFormat(format))
    {
        const size_t bpp = size_t(GetBytesFromTextureFormat(format));
        for (int32_t j = 0; j < h; ++j, destination += w)
            unpackRow(data + (size_t(y + j) * size_t(width) + size_t(x)) * bpp, format, w, destination);
        return true;
    }
    const bool whole = x == 0 && y == 0 && w == width && h == height;
    DecodedWindow window;
    if (!(IsWindowDecodable(format) || (whole && IsWholeImageDecodable(format))) || !window.Decode(data, width, height, format, x, y, w, h))
    {
        ErrorString(kCompressedRead);
        return false;
    }
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i)
            *destination++ = convert(window.Pixel(i, j));
    return true;
}

// One pixel of a window-decodable level, addressed already.
ColorRGBA ReadCompressedPixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y)
{
    DecodedWindow window;
    if (!window.Decode(data, width, height, format, x, y, 1, 1))
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    return ToColor(window.Pixel(0, 0));
}
} // namespace texturepixelaccess_detail

ColorRGBA GetTexturePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x, int32_t y)
{
    using namespace texturepixelaccess_detail;
    if (data != nullptr && width > 0 && height > 0 && IsWindowDecodable(format))
        return ReadCompressedPixel(data, width, height, format, AddressImageCoordinate(x, width, clamp), AddressImageCoordinate(y, height, clamp));
    if (!IsPixelReadable(data, width, height, format))
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    const ImageReference level = LevelView(data, width, height, format);
    return GetImagePixel(level, AddressImageCoordinate(x, width, clamp), AddressImageCoordinate(y, height, clamp));
}

ColorRGBA GetTexturePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, float u, float v)
{
    using namespace texturepixelaccess_detail;
    const bool compressed = data != nullptr && width > 0 && height > 0 && IsWindowDecodable(format);
    if (!compressed && !IsPixelReadable(data, width, height, format))
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    float tx, ty;
    const int32_t x0 = SampleTexel(u * float(width), tx), y0 = SampleTexel(v * float(height), ty);
    ColorRGBA s[4];
    if (compressed && x0 >= 0 && y0 >= 0 && x0 + 1 < width && y0 + 1 < height)
    {
        // The four samples inside the level: one window of 2 x 2.
        if (!GetTexturePixels(data, width, height, format, x0, y0, 2, 2, s))
            return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    else if (compressed)
    {
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                s[j * 2 + i] = GetTexturePixel(data, width, height, format, clamp, x0 + i, y0 + j);
    }
    else
    {
        const ImageReference level = LevelView(data, width, height, format);
        const int32_t xs[2] = { AddressImageCoordinate(x0, width, clamp), AddressImageCoordinate(x0 + 1, width, clamp) };
        const int32_t ys[2] = { AddressImageCoordinate(y0, height, clamp), AddressImageCoordinate(y0 + 1, height, clamp) };
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                s[j * 2 + i] = GetImagePixel(level, xs[i], ys[j]);
    }
    auto mix = [&](float a00, float a10, float a01, float a11) {
        return (a00 * (1.0f - tx) + a10 * tx) * (1.0f - ty) + (a01 * (1.0f - tx) + a11 * tx) * ty;
    };
    return ColorRGBA(mix(s[0].r, s[1].r, s[2].r, s[3].r), mix(s[0].g, s[1].g, s[2].g, s[3].g), mix(s[0].b, s[1].b, s[2].b, s[3].b),
                     mix(s[0].a, s[1].a, s[2].a, s[3].a));
}

bool GetTexturePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                      ColorRGBA* destination)
{
    using namespace texturepixelaccess_detail;
    return ReadRectangle(data, width, height, format, x, y, w, h, destination, &ToColor, &UnpackPixelRowToColor);
}

bool GetTexturePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                        Color32* destination)
{
    using namespace texturepixelaccess_detail;
    return ReadRectangle(
        data, width, height, format, x, y, w, h, destination, [](const uint8_t* p) { return Color32(p[0], p[1], p[2], p[3]); }, &UnpackPixelRowToRGBA32);
}

bool SetTexturePixels(uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                      size_t arrayLength, const ColorRGBA* source)
{
    using namespace texturepixelaccess_detail;
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    if (w <= 0 || h <= 0)
    {
        ErrorString(kNotPositive);
        return false;
    }
    if (arrayLength < size_t(w) * size_t(h))
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + w > width || int64_t(y) + h > height)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    if (!IsRectangleWritable(format) || data == nullptr)
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    for (int32_t j = 0; j < h; ++j)
    {
        uint8_t* row = data + (size_t(y + j) * size_t(width) + size_t(x)) * bpp;
        for (int32_t i = 0; i < w; ++i)
            PackPixelFromColor(row + size_t(i) * bpp, *source++, format);
    }
    return true;
}

bool SetTexturePixel(uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x, int32_t y, const ColorRGBA& color)
{
    using namespace texturepixelaccess_detail;
    // The image-only layouts (1000, 1002) have packers but are never a texture's format.
    if (data == nullptr || width <= 0 || height <= 0 || !IsValidTextureFormat(format) || !CanPackPixelFromColor(format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    ImageReference level = LevelView(data, width, height, format);
    SetImagePixel(level, x, y, clamp, color);
    return true;
}
