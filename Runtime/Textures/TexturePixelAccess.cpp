#include "Runtime/Textures/TexturePixelAccess.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Images/TextureFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace texturepixelaccess_detail
{
const char* const kUnsupportedRead =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char* const kUnsupportedWrite = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kCompressedRead =
    "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";
const char* const kNotPositive = "Width and height must be positive";

uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float LoadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store16(uint8_t* p, uint32_t v)
{
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
void StoreFloat(uint8_t* p, float v) { std::memcpy(p, &v, 4); }

// Float to n-bit unsigned: clamp, scale, + 0.5, truncate.
uint32_t ToBits(float v, uint32_t maxValue)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint32_t(v * float(maxValue) + 0.5f);
}

// Shared-exponent packing of three non-negative floats (9-bit mantissas, 5-bit exponent, bias 15).
uint32_t PackRGB9e5(float r, float g, float b)
{
    const float maxValue = 65408.0f; // (511 / 512) * 2^16
    auto clampChannel = [maxValue](float c) { return c > 0.0f ? (c < maxValue ? c : maxValue) : 0.0f; };
    r = clampChannel(r);
    g = clampChannel(g);
    b = clampChannel(b);
    const float largest = r > g ? (r > b ? r : b) : (g > b ? g : b);
    int exponent = largest > 0.0f ? int(std::floor(std::log2(largest))) : -16;
    if (exponent < -16)
        exponent = -16;
    int shared = exponent + 1 + 15;
    float denominator = std::ldexp(1.0f, shared - 15 - 9);
    if (int(std::floor(largest / denominator + 0.5f)) == 512)
    {
        denominator *= 2.0f;
        ++shared;
    }
    const uint32_t mr = uint32_t(std::floor(r / denominator + 0.5f));
    const uint32_t mg = uint32_t(std::floor(g / denominator + 0.5f));
    const uint32_t mb = uint32_t(std::floor(b / denominator + 0.5f));
    return (mr & 511) | ((mg & 511) << 9) | ((mb & 511) << 18) | (uint32_t(shared) << 27);
}

int32_t Addressed(int32_t c, int32_t size, bool clamp)
{
    if (c >= 0 && c < size)
        return c;
    return AddressTextureCoordinate(c, size, clamp);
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
} // namespace texturepixelaccess_detail

int32_t AddressTextureCoordinate(int32_t c, int32_t size, bool clamp)
{
    if (clamp)
    {
        if (size < 1)
            return 0;
        return c < 0 ? 0 : (c > size - 1 ? size - 1 : c);
    }
    if (size <= 0)
        return 0;
    if (c < 0)
        c += (int32_t((-int64_t(c)) / size) + 1) * size;
    return c % size;
}

bool UnpackTexturePixelToColor(const uint8_t* p, int32_t f, ColorRGBA& out)
{
    using namespace texturepixelaccess_detail;
    switch (f)
    {
    case 1: out = ColorRGBA(1.0f, 1.0f, 1.0f, p[0] / 255.0f); return true;
    case 2:
    {
        const uint16_t v = Load16(p);
        out = ColorRGBA(((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f, ((v >> 12) & 15) / 15.0f);
        return true;
    }
    case 3: out = ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f); return true;
    case 4: out = ColorRGBA(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f); return true;
    case 5: out = ColorRGBA(p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f); return true;
    case 6: out = ColorRGBA(LoadFloat(p + 4), LoadFloat(p + 8), LoadFloat(p + 12), LoadFloat(p)); return true;
    case 7:
    {
        const uint16_t v = Load16(p);
        out = ColorRGBA(((v >> 11) & 31) / 31.0f, ((v >> 5) & 63) / 63.0f, (v & 31) / 31.0f, 1.0f);
        return true;
    }
    case 8: out = ColorRGBA(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1.0f); return true;
    case 13:
    {
        const uint16_t v = Load16(p);
        out = ColorRGBA(((v >> 12) & 15) / 15.0f, ((v >> 8) & 15) / 15.0f, ((v >> 4) & 15) / 15.0f, (v & 15) / 15.0f);
        return true;
    }
    case 14: out = ColorRGBA(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f); return true;
    case 15: out = ColorRGBA(HalfToFloat(Load16(p)), 1.0f, 1.0f, 1.0f); return true;
    case 16: out = ColorRGBA(HalfToFloat(Load16(p)), HalfToFloat(Load16(p + 2)), 1.0f, 1.0f); return true;
    case 17:
        out = ColorRGBA(HalfToFloat(Load16(p)), HalfToFloat(Load16(p + 2)), HalfToFloat(Load16(p + 4)), HalfToFloat(Load16(p + 6)));
        return true;
    case 18: out = ColorRGBA(LoadFloat(p), 1.0f, 1.0f, 1.0f); return true;
    case 19: out = ColorRGBA(LoadFloat(p), LoadFloat(p + 4), 1.0f, 1.0f); return true;
    case 20: out = ColorRGBA(LoadFloat(p), LoadFloat(p + 4), LoadFloat(p + 8), LoadFloat(p + 12)); return true;
    case 22:
    {
        const uint32_t v = Load32(p);
        const float scale = std::ldexp(1.0f, int(v >> 27) - 24);
        out = ColorRGBA(float(v & 511) * scale, float((v >> 9) & 511) * scale, float((v >> 18) & 511) * scale, 1.0f);
        return true;
    }
    case 23: out = ColorRGBA(LoadFloat(p), LoadFloat(p + 4), LoadFloat(p + 8), 1.0f); return true;
    default: return false;
    }
}

bool PackTexturePixelFromColor(uint8_t* p, const ColorRGBA& c, int32_t f)
{
    using namespace texturepixelaccess_detail;
    switch (f)
    {
    case 1: p[0] = uint8_t(ToBits(c.a, 255)); return true;
    case 2: Store16(p, ToBits(c.a, 15) << 12 | ToBits(c.r, 15) << 8 | ToBits(c.g, 15) << 4 | ToBits(c.b, 15)); return true;
    case 3: p[0] = uint8_t(ToBits(c.r, 255)); p[1] = uint8_t(ToBits(c.g, 255)); p[2] = uint8_t(ToBits(c.b, 255)); return true;
    case 4:
        p[0] = uint8_t(ToBits(c.r, 255)); p[1] = uint8_t(ToBits(c.g, 255)); p[2] = uint8_t(ToBits(c.b, 255)); p[3] = uint8_t(ToBits(c.a, 255));
        return true;
    case 5:
        p[0] = uint8_t(ToBits(c.a, 255)); p[1] = uint8_t(ToBits(c.r, 255)); p[2] = uint8_t(ToBits(c.g, 255)); p[3] = uint8_t(ToBits(c.b, 255));
        return true;
    case 6: StoreFloat(p, c.a); StoreFloat(p + 4, c.r); StoreFloat(p + 8, c.g); StoreFloat(p + 12, c.b); return true;
    case 7: Store16(p, ToBits(c.r, 31) << 11 | ToBits(c.g, 63) << 5 | ToBits(c.b, 31)); return true;
    case 8: p[0] = uint8_t(ToBits(c.b, 255)); p[1] = uint8_t(ToBits(c.g, 255)); p[2] = uint8_t(ToBits(c.r, 255)); return true;
    case 13: Store16(p, ToBits(c.r, 15) << 12 | ToBits(c.g, 15) << 8 | ToBits(c.b, 15) << 4 | ToBits(c.a, 15)); return true;
    case 14:
        p[0] = uint8_t(ToBits(c.b, 255)); p[1] = uint8_t(ToBits(c.g, 255)); p[2] = uint8_t(ToBits(c.r, 255)); p[3] = uint8_t(ToBits(c.a, 255));
        return true;
    case 15: Store16(p, FloatToHalfTruncate(c.r)); return true;
    case 16: Store16(p, FloatToHalfTruncate(c.r)); Store16(p + 2, FloatToHalfTruncate(c.g)); return true;
    case 17:
        Store16(p, FloatToHalfTruncate(c.r)); Store16(p + 2, FloatToHalfTruncate(c.g));
        Store16(p + 4, FloatToHalfTruncate(c.b)); Store16(p + 6, FloatToHalfTruncate(c.a));
        return true;
    case 18: StoreFloat(p, c.r); return true;
    case 19: StoreFloat(p, c.r); StoreFloat(p + 4, c.g); return true;
    case 20: StoreFloat(p, c.r); StoreFloat(p + 4, c.g); StoreFloat(p + 8, c.b); StoreFloat(p + 12, c.a); return true;
    case 22: Store32(p, PackRGB9e5(c.r, c.g, c.b)); return true;
    case 23: StoreFloat(p, c.r); StoreFloat(p + 4, c.g); StoreFloat(p + 8, c.b); return true;
    default: return false;
    }
}

ColorRGBA GetTexturePixel(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x, int32_t y)
{
    using namespace texturepixelaccess_detail;
    const ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    const int32_t bpp = GetBytesFromTextureFormat(format);
    ColorRGBA color = white;
    if (data == nullptr || bpp == 0 || width <= 0 || height <= 0 || IsCompressedTextureFormat(format))
    {
        ErrorString(kUnsupportedRead);
        return white;
    }
    x = Addressed(x, width, clamp);
    y = Addressed(y, height, clamp);
    if (!UnpackTexturePixelToColor(data + (size_t(y) * size_t(width) + size_t(x)) * size_t(bpp), format, color))
    {
        ErrorString(kUnsupportedRead);
        return white;
    }
    return color;
}

ColorRGBA GetTexturePixelBilinear(const uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, float u, float v)
{
    using namespace texturepixelaccess_detail;
    const int32_t bpp = GetBytesFromTextureFormat(format);
    ColorRGBA probe;
    if (data == nullptr || bpp == 0 || width <= 0 || height <= 0 || IsCompressedTextureFormat(format) ||
        !UnpackTexturePixelToColor(data, format, probe))
    {
        ErrorString(kUnsupportedRead);
        return ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    }
    const float fx = u * float(width), fy = v * float(height);
    const float floorX = std::floor(fx), floorY = std::floor(fy);
    const int32_t x0 = int32_t(floorX), y0 = int32_t(floorY);
    const float tx = fx - floorX, ty = fy - floorY;
    ColorRGBA s[4];
    const int32_t xs[2] = { Addressed(x0, width, clamp), Addressed(x0 + 1, width, clamp) };
    const int32_t ys[2] = { Addressed(y0, height, clamp), Addressed(y0 + 1, height, clamp) };
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            UnpackTexturePixelToColor(data + (size_t(ys[j]) * size_t(width) + size_t(xs[i])) * size_t(bpp), format, s[j * 2 + i]);
    auto mix = [&](float a00, float a10, float a01, float a11) {
        return (a00 * (1.0f - tx) + a10 * tx) * (1.0f - ty) + (a01 * (1.0f - tx) + a11 * tx) * ty;
    };
    return ColorRGBA(mix(s[0].r, s[1].r, s[2].r, s[3].r), mix(s[0].g, s[1].g, s[2].g, s[3].g), mix(s[0].b, s[1].b, s[2].b, s[3].b),
                     mix(s[0].a, s[1].a, s[2].a, s[3].a));
}

namespace texturepixelaccess_detail
{
// The checks the two rectangle reads share; true when the copy may go ahead.
bool CheckRectangleRead(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h)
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
    if (IsCompressedTextureFormat(format))
    {
        ErrorString(kCompressedRead);
        return false;
    }
    if (!IsRectangleReadable(format) || data == nullptr)
    {
        ErrorString(kUnsupportedRead);
        return false;
    }
    return true;
}
} // namespace texturepixelaccess_detail

bool GetTexturePixels(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                      ColorRGBA* destination)
{
    using namespace texturepixelaccess_detail;
    if (!CheckRectangleRead(data, width, height, format, x, y, w, h))
        return false;
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    for (int32_t j = 0; j < h; ++j)
    {
        const uint8_t* row = data + (size_t(y + j) * size_t(width) + size_t(x)) * bpp;
        for (int32_t i = 0; i < w; ++i)
            UnpackTexturePixelToColor(row + size_t(i) * bpp, format, *destination++);
    }
    return true;
}

bool GetTexturePixels32(const uint8_t* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w, int32_t h,
                        Color32* destination)
{
    using namespace texturepixelaccess_detail;
    if (!CheckRectangleRead(data, width, height, format, x, y, w, h))
        return false;
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    for (int32_t j = 0; j < h; ++j)
    {
        const uint8_t* row = data + (size_t(y + j) * size_t(width) + size_t(x)) * bpp;
        for (int32_t i = 0; i < w; ++i)
        {
            const uint8_t* p = row + size_t(i) * bpp;
            switch (format)
            {
            case 1: *destination = Color32(255, 255, 255, p[0]); break;
            case 3: *destination = Color32(p[0], p[1], p[2], 255); break;
            case 4: *destination = Color32(p[0], p[1], p[2], p[3]); break;
            case 5: *destination = Color32(p[1], p[2], p[3], p[0]); break;
            case 14: *destination = Color32(p[2], p[1], p[0], p[3]); break;
            case 7:
            {
                // 5- and 6-bit fields widened by bit replication.
                const uint16_t v = Load16(p);
                const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
                *destination = Color32(uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255);
                break;
            }
            default:
            {
                ColorRGBA c;
                UnpackTexturePixelToColor(p, format, c);
                *destination = ToColor32(c);
                break;
            }
            }
            ++destination;
        }
    }
    return true;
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
    bool writable = false;
    switch (format)
    {
    case 1: case 3: case 4: case 5: case 7: case 15: case 16: case 17: case 18: case 19: case 20: case 22: writable = true; break;
    default: break;
    }
    if (!writable || data == nullptr)
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    const size_t bpp = size_t(GetBytesFromTextureFormat(format));
    for (int32_t j = 0; j < h; ++j)
    {
        uint8_t* row = data + (size_t(y + j) * size_t(width) + size_t(x)) * bpp;
        for (int32_t i = 0; i < w; ++i)
            PackTexturePixelFromColor(row + size_t(i) * bpp, *source++, format);
    }
    return true;
}

bool SetTexturePixel(uint8_t* data, int32_t width, int32_t height, int32_t format, bool clamp, int32_t x, int32_t y, const ColorRGBA& color)
{
    using namespace texturepixelaccess_detail;
    const int32_t bpp = GetBytesFromTextureFormat(format);
    if (data == nullptr || bpp == 0 || width <= 0 || height <= 0)
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    x = Addressed(x, width, clamp);
    y = Addressed(y, height, clamp);
    if (!PackTexturePixelFromColor(data + (size_t(y) * size_t(width) + size_t(x)) * size_t(bpp), color, format))
    {
        ErrorString(kUnsupportedWrite);
        return false;
    }
    return true;
}
