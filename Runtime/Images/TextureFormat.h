// Texture format numbers and the arithmetic every texture class, upload path and device back end
// shares: bytes per pixel, block sizes, image, row and mip-chain sizes, and the block-grid copies
// of the compressed packing path. Pure functions over plain data; any thread may call them.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t TextureFormat; // the same numbering the graphics device uses

enum : TextureFormat
{
    kTexFormatNone = 0,
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatYUY2 = 21,
    kTexFormatRGB9e5Float = 22,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatETC_RGB4_3DS = 60,
    kTexFormatETC_RGBA8_3DS = 61,
    kTexFormatRG16 = 62,
    kTexFormatR8 = 63,
    kTexFormatTableCount = 64,
    // Image-only layouts beyond the texture table (never a texture's format).
    kTexFormatABGR32 = 1000,
    kTexFormatLuminance8 = 1001,
    kTexFormatARGB1555 = 1002,
};

// --- The format table ---------------------------------------------------------------------------
// Bytes per pixel; 0 for block formats and unknown codes.
int32_t GetBytesFromTextureFormat(TextureFormat format);
// One of the texture numbers a texture may hold (1-27, 30-36, 41-63).
bool IsValidTextureFormat(TextureFormat format);
// Block-compressed: 10-12, 24-36, 41-59.
bool IsCompressedTextureFormat(TextureFormat format);
// Formats an ImageReference may carry pixels for: 1-8, 13-23, 62, 63 and 1000-1002.
bool IsPlainImageFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);  // 15-17
bool IsFloatTextureFormat(TextureFormat format); // 6, 18-20, 23
bool IsHDRTextureFormat(TextureFormat format);   // 6, 15-20, 22-24
bool IsASTCTextureFormat(TextureFormat format);  // 48-59
// Block edge in texels as the texture classes count it: 4 for 10-12, 24-29, 34-36 and 41-47,
// else 1 (ASTC and PVRTC report 1 here; their footprints are GetCompressedBlockWidth's).
int32_t GetTextureBlockSize(TextureFormat format);
// The footprint edge of one compressed block (ASTC 4-12, 4 for other block formats, 1 for plain).
int32_t GetCompressedBlockWidth(TextureFormat format);
// The side a level is raised to before software decoding: 16 for PVRTC 2 bpp (30, 31), 8 for
// PVRTC 4 bpp (32, 33) and 60, 61, 4 for 10-12, 24-27, 34-36 and 41-47, 1 otherwise.
int32_t GetMinimumDecompressionBlockSize(TextureFormat format);

// --- Sizes ------------------------------------------------------------------------------------
// Bytes of one width x height image (0 for a zero or negative side).
uint64_t CalculateImageSize(int32_t width, int32_t height, TextureFormat format);
inline uint64_t GetTextureSize(int32_t width, int32_t height, TextureFormat format) { return CalculateImageSize(width, height, format); }
// Bytes per row of an uncompressed format (0 for block formats).
uint64_t GetTextureRowSize(int32_t width, TextureFormat format);
// 1 + the largest floor(log2 v) of the three sides, a zero side counting as -1.
int32_t CalculateMipMapCount3D(int32_t width, int32_t height, int32_t depth);
// Bytes of levels 0 .. levelCount-1 of a packed chain; also the byte offset of level levelCount.
uint64_t CalculateImageMipMapSize(int32_t width, int32_t height, TextureFormat format, int32_t levelCount);
uint64_t CalculateMipChainSize(int32_t width, int32_t height, TextureFormat format);
uint64_t CalculateMipLevelSize(int32_t width, int32_t height, TextureFormat format, int32_t level);

// --- Block copies -------------------------------------------------------------------------------
// Copies a block image into a larger block grid; with clear, the rest of the grid becomes zero.
// The destination must hold ceil(dw/block) x ceil(dh/block) blocks and dw >= sw, dh >= sh.
void CopyBlockImagePadded(TextureFormat format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight, uint8_t* destination,
                          int32_t destinationWidth, int32_t destinationHeight, bool clear);
// DXT1 blocks into DXT5 blocks with opaque alpha.
void ExpandDXT1ToDXT5Blocks(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination, int32_t destinationWidth);
