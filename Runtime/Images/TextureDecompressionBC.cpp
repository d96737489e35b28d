// S3TC (DXT1, DXT3, DXT5) and RGTC (BC4, BC5) blocks: little-endian, pixels row-major.
#include "Runtime/Images/TextureDecompressionBlocks.h"

#include <cstring>

namespace texturedecompressionbc_detail
{
// Built byte by byte, so neither the host's byte order nor alignment matters: bytes 00 F8 give
// 0xF800, full red in 565.
inline uint32_t Load16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t Load32(const uint8_t* p) { return Load16(p) | (Load16(p + 2) << 16); }
// Reads exactly six bytes, the last becoming the highest. An 8-byte load at block + 2 would run
// past the end of the block.
inline uint64_t Load48(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 5; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The colour half of a DXT block. Three-colour mode with transparent black applies only to DXT1
// blocks whose first colour is not above the second; DXT3 and DXT5 always interpolate four.
void DecodeColor(const uint8_t* block, uint8_t* rgba, bool allowThreeColor)
{
    const uint32_t c0 = Load16(block), c1 = Load16(block + 2);
    uint8_t palette[4][4];
    // In DXT1 the order of the two codes is itself the mode flag, and equal codes select three
    // colours. Swapping them therefore changes the meaning of the indices.
    BuildDXTColorPalette(c0, c1, allowThreeColor && c0 <= c1, palette);
    const uint32_t indices = Load32(block + 4);
    // Pixel i takes bits 2 i and 2 i + 1, so pixel 5 uses bits 10 and 11. All four bytes are
    // copied, alpha included, which is why separate alpha must be written afterwards.
    for (int i = 0; i < 16; ++i)
        std::memcpy(rgba + i * 4, palette[(indices >> (2 * i)) & 3], 4);
}

// An interpolated 8-value channel (DXT5 alpha, BC4, BC5) into one byte of each pixel.
void DecodeChannel(const uint8_t* block, uint8_t* rgba, int channel)
{
    uint32_t values[8];
    BuildDXTAlphaPalette(block[0], block[1], values);
    // Sixteen 3-bit indices share one 48-bit number because they cross byte borders: pixel 5 uses
    // bits 15 to 17. Only the chosen channel's byte is written.
    const uint64_t indices = Load48(block + 2);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + channel] = static_cast<uint8_t>(values[(indices >> (3 * i)) & 7]);
}
} // namespace texturedecompressionbc_detail

void ExpandRGB565(uint32_t c, uint32_t rgb[3])
{
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Repeating the top bits in the low ones stretches the range to its ends: 31 becomes 248 | 7 =
    // 255, while a plain shift would stop at 248.
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// For channel values 255 and 0, four-colour mode gives 170 and 85 in entries 2 and 3; three-colour
// mode gives 127 and 0. The encoder fits against this same table, so a change in rounding here
// affects both sides.
void BuildDXTColorPalette(uint32_t c0, uint32_t c1, bool threeColor, uint8_t palette[4][4])
{
    uint32_t a[3], b[3];
    ExpandRGB565(c0, a);
    ExpandRGB565(c1, b);
    for (int ch = 0; ch < 3; ++ch)
    {
        palette[0][ch] = static_cast<uint8_t>(a[ch]);
        palette[1][ch] = static_cast<uint8_t>(b[ch]);
        // Thirds rounded to nearest, or the midpoint and transparent black.
        palette[2][ch] = static_cast<uint8_t>(threeColor ? (a[ch] + b[ch]) / 2 : (2 * a[ch] + b[ch] + 1) / 3);
        palette[3][ch] = static_cast<uint8_t>(threeColor ? 0 : (a[ch] + 2 * b[ch] + 1) / 3);
    }
    palette[0][3] = palette[1][3] = palette[2][3] = 255;
    palette[3][3] = threeColor ? 0 : 255;
}

void BuildDXTAlphaPalette(uint32_t e0, uint32_t e1, uint32_t values[8])
{
    values[0] = e0;
    values[1] = e1;
    // Endpoint order picks the mode. 255 and 0 give six steps between them, from 219 down to 36;
    // 100 and 200 give 120, 140, 160 and 180 plus fixed 0 and 255. Equal endpoints take the second
    // branch.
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
}

void DecodeBC1Block(const uint8_t* block, uint8_t* rgba) { texturedecompressionbc_detail::DecodeColor(block, rgba, true); }

void DecodeBC2Block(const uint8_t* block, uint8_t* rgba)
{
    // Colour goes first because it sets alpha to 255; in the other order it would overwrite the
    // explicit alpha.
    texturedecompressionbc_detail::DecodeColor(block + 8, rgba, false);
    for (int i = 0; i < 16; ++i)
    {
        // The low nibble belongs to the even pixel: pixel 5 is the high half of block[2].
        // Multiplying by 17 maps 15 to 255 and 8 to 136.
        const uint32_t nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
        rgba[i * 4 + 3] = static_cast<uint8_t>(nibble * 17);
    }
}

void DecodeBC3Block(const uint8_t* block, uint8_t* rgba)
{
    // Same order as in DecodeBC2Block: the interpolated alpha has to replace the 255 left by the
    // colour half.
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
    // The second 8 bytes are a complete channel block with endpoints of their own, so red and
    // green may be in different modes.
    texturedecompressionbc_detail::DecodeChannel(block + 8, rgba, 1);
    for (int i = 0; i < 16; ++i)
        rgba[i * 4 + 2] = 0, rgba[i * 4 + 3] = 255;
}
