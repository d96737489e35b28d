#include "Runtime/Images/ImageFileLoading.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Math/Half.h"

#include <algorithm>
#include <cstring>

#define W 255, 255, 255
#define R 255, 0, 0
const uint8_t kPlaceholderImageRGB24[kPlaceholderImageSize * kPlaceholderImageSize * 3] = {
    W, W, W, R, R, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, W, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, R, R, W, W, //
    W, R, R, W, W, R, R, W, //
    W, R, R, W, W, R, R, W, //
    W, W, R, R, R, R, W, W, //
};
#undef W
#undef R

bool TextureFormatHasAlpha(int32_t f)
{
    switch (f)
    {
    case 1: case 2: case 4: case 5: case 6: case 9: case 11: case 12: case 13: case 14: case 17: case 20: case 25: case 31: case 33:
    case 36: case 46: case 47: case 61:
        return true;
    default:
        return f >= 54 && f <= 59;
    }
}

namespace imagefileloading_detail
{
uint8_t FloatToByte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return uint8_t(v * 255.0f + 0.5f);
}
uint8_t Nibble(uint32_t v) { return uint8_t((v & 0xF) * 17); }

uint16_t Read16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
float ReadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Bytes per pixel of the formats the encoder converts from, 0 for the others.
int32_t SourcePixelSize(int32_t f)
{
    switch (f)
    {
    case 1: return 1;
    case 2: case 7: case 13: case 15: return 2;
    case 3: return 3;
    case 4: case 5: case 14: case 16: case 18: return 4;
    case 17: case 19: return 8;
    case 20: return 16;
    default: return 0;
    }
}

// One pixel as R, G, B, A bytes (missing channels: colour 0 or the value, alpha 255).
void ToRGBA32(const uint8_t* p, int32_t f, uint8_t out[4])
{
    out[0] = out[1] = out[2] = 0;
    out[3] = 255;
    switch (f)
    {
    case 1: out[0] = out[1] = out[2] = 255; out[3] = p[0]; break;
    case 2: { const uint16_t v = Read16(p); out[3] = Nibble(v >> 12); out[0] = Nibble(v >> 8); out[1] = Nibble(v >> 4); out[2] = Nibble(v); break; }
    case 3: out[0] = p[0]; out[1] = p[1]; out[2] = p[2]; break;
    case 4: std::memcpy(out, p, 4); break;
    case 5: out[3] = p[0]; out[0] = p[1]; out[1] = p[2]; out[2] = p[3]; break;
    case 7:
    {
        const uint16_t v = Read16(p);
        out[0] = uint8_t(((v >> 11) & 31) * 255 / 31);
        out[1] = uint8_t(((v >> 5) & 63) * 255 / 63);
        out[2] = uint8_t((v & 31) * 255 / 31);
        break;
    }
    case 13: { const uint16_t v = Read16(p); out[0] = Nibble(v >> 12); out[1] = Nibble(v >> 8); out[2] = Nibble(v >> 4); out[3] = Nibble(v); break; }
    case 14: out[2] = p[0]; out[1] = p[1]; out[0] = p[2]; out[3] = p[3]; break;
    case 15: out[0] = FloatToByte(HalfToFloat(Read16(p))); break;
    case 16: out[0] = FloatToByte(HalfToFloat(Read16(p))); out[1] = FloatToByte(HalfToFloat(Read16(p + 2))); break;
    case 17:
        for (int c = 0; c < 4; ++c)
            out[c] = FloatToByte(HalfToFloat(Read16(p + 2 * c)));
        break;
    case 18: out[0] = FloatToByte(ReadFloat(p)); break;
    case 19: out[0] = FloatToByte(ReadFloat(p)); out[1] = FloatToByte(ReadFloat(p + 4)); break;
    case 20:
        for (int c = 0; c < 4; ++c)
            out[c] = FloatToByte(ReadFloat(p + 4 * c));
        break;
    default: break;
    }
}
} // namespace imagefileloading_detail

bool EncodeImageToPNG(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, ImageByteBuffer& buffer)
{
    using namespace imagefileloading_detail;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return false;
    const int32_t target = TextureFormatHasAlpha(textureFormat) ? 4 : 3;
    const uint8_t* source = pixels;
    int32_t stride = rowStride;
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    if (textureFormat != target)
    {
        const int32_t pixelSize = SourcePixelSize(textureFormat);
        if (pixelSize == 0)
            return false;
        const int32_t channels = target == 4 ? 4 : 3;
        stride = width * channels;
        converted.resize_uninitialized(size_t(stride) * size_t(height));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                uint8_t rgba[4];
                ToRGBA32(pixels + ptrdiff_t(rowStride) * y + ptrdiff_t(pixelSize) * x, textureFormat, rgba);
                std::memcpy(converted.data() + ptrdiff_t(stride) * y + ptrdiff_t(channels) * x, rgba, size_t(channels));
            }
        source = converted.data();
    }
    buffer.reserve(4096);
    const bool encoded = EncodePNG(source, width, height, stride, target, buffer, &AppendBytes);
    return encoded && !buffer.empty();
}

bool EncodeImageToPNGFile(const uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride, int32_t textureFormat, const core::string& path)
{
    ImageByteBuffer buffer(kMemTempAlloc);
    if (!EncodeImageToPNG(pixels, width, height, rowStride, textureFormat, buffer))
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}
