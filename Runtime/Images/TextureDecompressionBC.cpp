// S3TC (DXT1, DXT3, DXT5) and RGTC (BC4, BC5) blocks: little-endian, pixels row-major.
#include "Runtime/Images/TextureDecompressionBlocks.h"

#include <cstring>

namespace texturedecompressionbc_detail
{
inline uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t Load32(const uint8_t* p) { return Load16(p) | (Load16(p + 2) << 16); }
inline uint64_t Load48(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 5; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct Rgb565
{
    uint32_t r, g, b;
};

inline Rgb565 Expand565(uint32_t c)
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return { (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2) };
}

// The colour half of a DXT block. Three-colour mode with transparent black applies only to DXT1
// blocks whose first colour is not above the second; DXT3 and DXT5 always interpolate four.
void DecodeColor(const uint8_t* block, uint8_t* rgba, bool allowThreeColor)
{
    const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
    const Rgb565 a = Expand565(c0), b = Expand565(c1);
    uint8_t palette[4][4];
    auto set = [&palette](int i, uint32_t r, uint32_t g, uint32_t bl, uint32_t al) {
        palette[i][0] = static_cast<uint8_t>(r), palette[i][1] = static_cast<uint8_t>(g), palette[i][2] = static_cast<uint8_t>(bl),
        palette[i][3] = static_cast<uint8_t>(al);
    };
    set(0, a.r, a.g, a.b, 255);
    set(1, b.r, b.g, b.b, 255);
    if (c0 > c1 || !allowThreeColor)
    {
        // Thirds, rounded to nearest.
        set(2, (2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3, 255);
        set(3, (a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3, 255);
    }
    else
    {
        set(2, (a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255);
        set(3, 0, 0, 0, 0);
    }
    const uint32_t indices = Load32(block + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(rgba + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}

// An interpolated 8-value channel (DXT5 alpha, BC4, BC5) into one byte of each pixel.
void DecodeChannel(const uint8_t* block, uint8_t* rgba, int channel)
{
    const uint32_t e0 = block[0], e1 = block[1];
    uint32_t values[8] = { e0, e1 };
    if (e0 > e1)
    {
        for (uint32_t k = 1; k <= 6; ++k)
            values[k + 1] = ((7 - k) * e0 + k * e1 + 3) / 7;
    }
    else
    {
        for (uint32_t k = 1; k <= 4; ++k)
            values[k + 1] = ((5 - k) * e0 + k * e1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    const uint64_t indices = Load48(block + 2);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + channel] = static_cast<uint8_t>(values[(indices >> (3 * i)) & 7]);
}
} // namespace texturedecompressionbc_detail

void DecodeBC1Block(const uint8_t* block, uint8_t* rgba) { texturedecompressionbc_detail::DecodeColor(block, rgba, true); }

void DecodeBC2Block(const uint8_t* block, uint8_t* rgba)
{
    texturedecompressionbc_detail::DecodeColor(block + 8, rgba, false);
    for (int i = 0; i < 16; ++i)
    {
        const uint32_t nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
        rgba[i * 4 + 3] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeBC3Block(const uint8_t* block, uint8_t* rgba)
{
    texturedecompressionbc_detail::DecodeColor(block + 8, rgba, false);
    texturedecompressionbc_detail::DecodeChannel(block, rgba, 3);
}

void DecodeBC4Block(const uint8_t* block, uint8_t* rgba)
{
    texturedecompressionbc_detail::DecodeChannel(block, rgba, 0);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + 1] = 0, rgba[i * 4 + 2] = 0, rgba[i * 4 + 3] = 255;
}

void DecodeBC5Block(const uint8_t* block, uint8_t* rgba)
{
    texturedecompressionbc_detail::DecodeChannel(block, rgba, 0);
    texturedecompressionbc_detail::DecodeChannel(block + 8, rgba, 1);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + 2] = 0, rgba[i * 4 + 3] = 255;
}
